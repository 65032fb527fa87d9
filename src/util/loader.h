// The one place through which game data is read by name: an ordered list of archives
// searched first to last, and the textures, images and samples decoded from them, each
// cached by name until clearcache. Main thread only (textures need the GL context).
// The one instance is the global `loader`, made and deleted by start-up and shut-down.
#pragma once

#include "util/fileglob.h"
#include "util/image.h"
#include "util/ref.h"
#include "util/sample.h"
#include "util/texture.h"

#include <map>
#include <string>
#include <vector>

class loader_t {
  public:
    int init(bool transparent);
    // Opens the archive (in the loose-file mode given to init) and appends it to the
    // search order; -1 after a report when it does not open.
    int add_glob(const std::string& path);
    // The bytes of the first archive that has the name; later archives are not tried
    // when that read fails.
    int read(byte_vector& out, const std::string& name);
    bool file_exists(const std::string& name);
    // Appends the file's lines (split at line feeds; carriage returns stay); a file that
    // cannot be read adds nothing.
    void load_textfile_lines(const std::string& name, std::vector<std::string>& lines);
    // In loose-file mode makes the folder (with its parents) when it is missing.
    void guarantee_dir(const std::string& dir);
    ref<texture> load_texture(const std::string& name, bool nearest);
    ref<image> load_image(const std::string& name);
    ref<sample> load_sample(const std::string& name);
    // Width and height of textures loaded afterwards are divided by d (at least 1).
    void set_texture_downscaler(int d);
    int get_texture_downscaler() const { return texture_downscaler; }
    void clearcache();
    void close();

  private:
    template <class T, class Build>
    ref<T> load_cached(std::map<std::string, ref<T>>& cache, const std::string& name,
                       const char* read_failure, Build build);

    bool transparent_flag = false;
    int texture_downscaler = 1;
    std::vector<ref<fileglob>> globs;
    std::map<std::string, ref<texture>> texture_cache;
    std::map<std::string, ref<sample>> sample_cache;
    std::map<std::string, ref<image>> image_cache;
};

// Null until start-up makes the loader.
extern loader_t* loader;
