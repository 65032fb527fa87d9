// A temporary working folder with the one loader over it in loose-file mode, for tests
// that load fonts' textures and sounds' samples by name. Restores both afterwards.
#pragma once

#include <filesystem>
#include <string>

#include "support/temp_folder.h"

class asset_folder {
  public:
    asset_folder();
    ~asset_folder();
    asset_folder(const asset_folder&) = delete;
    asset_folder& operator=(const asset_folder&) = delete;

    void write(const std::string& name, const std::string& bytes) { folder.write(name, bytes); }
    // A w x h PNG of one RGBA colour.
    void write_png(const std::string& name, int w, int h, uint8_t r, uint8_t g, uint8_t b,
                   uint8_t a);
    // A mono 16-bit WAV at 44100 Hz of `frames` frames of one value.
    void write_wav(const std::string& name, int frames, int16_t value);

  private:
    temp_folder folder;
    std::filesystem::path old_working_folder;
};
