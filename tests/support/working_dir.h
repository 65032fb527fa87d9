// Moves the working directory into a folder for the lifetime of the object, for code
// that reads paths relative to it (loose files, the archive writer).
#pragma once

#include <filesystem>

class working_dir {
  public:
    explicit working_dir(const std::filesystem::path& p) : old(std::filesystem::current_path()) {
        std::filesystem::current_path(p);
    }
    ~working_dir() { std::filesystem::current_path(old); }
    working_dir(const working_dir&) = delete;
    working_dir& operator=(const working_dir&) = delete;

  private:
    std::filesystem::path old;
};
