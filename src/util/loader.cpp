/*
 * Reads named files from an ordered list of archives and turns them into textures, images and
 * samples, each cached by name. Every asset load goes through load_cached. It returns the cached
 * handle if there is one; otherwise it reads the bytes and passes them to a build lambda for that
 * type, and stores a non-empty result. init must set the loose-file mode before add_glob opens
 * archives, because each archive takes the mode when it is opened. Textures are point-sampled by
 * the current downscaler before they are created, and textures and samples get their file name
 * recorded for the tracer.
 */
#include "util/loader.h"

#include "util/dirhelp.h"
#include "util/filehelp.h"
#include "util/log.h"
#include "util/picture_decode.h"
#include "util/safe_name.h"
#include "util/wav_chunks.h"

#include "SDL.h"

#include <algorithm>
#include <cstring>

loader_t* loader = nullptr;

namespace {

SDL_RWops* memory_stream(const byte_vector& bytes) {
    return SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
}

// Interface, book, font and environment pictures always keep their full size.
bool exempt_from_downscaling(const std::string& name) {
    // This is a substring match anywhere in the name, so "mods/ui/x.png" is exempt too.
    for (const char* folder : {"ui/", "book/", "font/", "environment/"})
        if (name.find(folder) != std::string::npos) return true;
    return false;
}

// Shrinks (or, below 32 pixels, enlarges) the picture by point sampling, with no filtering
// and no conversion.
pixel_rows downscale(pixel_rows source, const std::string& name, int divisor) {
    int w = source.w, h = source.h;
    if (w <= 0 || h <= 0 || !source.has_pixels() || exempt_from_downscaling(name)) return source;
    // Each side is divided but kept at 32 or more: with divisor 4, a 512x64 picture becomes
    // 128x32, and a 16x16 picture becomes 32x32, which is larger.
    int nw = std::max(w / divisor, 32), nh = std::max(h / divisor, 32);
    // Returns without a copy when the size does not change, for example divisor 1 on a picture at
    // least 32 pixels wide and high.
    if (nw == w && nh == h) return source;
    const int b = source.bytes_per_pixel();
    pixel_rows target;
    target.w = nw;
    target.h = nh;
    target.depth = source.depth;
    target.bytes.resize(static_cast<size_t>(nw) * nh * b);
    // These are source pixels per target pixel; from 512 down to 128 the ratio is 4, so target
    // column 3 samples source column 12.
    double sx = double(w) / nw, sy = double(h) / nh;
    unsigned char* to = target.bytes.data();
    for (int y = 0; y < nh; ++y) {
        int fy = std::min(static_cast<int>(y * sy), h - 1);
        for (int x = 0; x < nw; ++x, to += b) {
            int fx = std::min(static_cast<int>(x * sx), w - 1);
            std::memcpy(to, source.at(fx, fy), b);
        }
    }
    return target;
}

// Gives the traced member the file name, so the tracer's report names live assets.
template <class T>
void tag_for_tracer(T& object, const char* class_name, const std::string& name) {
    // The tracer's entry for the old debug name is cleared before the file name replaces it and is
    // registered.
    tracer_cleardebug(class_name, object.tracer_struct.debug);
    object.tracer_struct.debug = name;
    tracer_setdebug(class_name, name);
}

}  // namespace

int loader_t::init(bool transparent) {
    transparent_flag = transparent;
    return 0;
}

int loader_t::add_glob(const std::string& path) {
    ref<fileglob> glob = mkref(new fileglob);
    if (glob->open(path, transparent_flag) != 0) {
        log_report('*', "loader add glob fatal: couldn't open glob ``", path, "''");
        return -1;
    }
    globs.push_back(glob);
    return 0;
}

int loader_t::read(byte_vector& out, const std::string& name) {
    for (ref<fileglob>& glob : globs)
        if (glob->exists(name)) return glob->read(out, name);
    log_report('*', "loader read fatal: couldn't find ``", name, "'' in any glob");
    return -1;
}

bool loader_t::file_exists(const std::string& name) {
    for (ref<fileglob>& glob : globs)
        if (glob->exists(name)) return true;
    return false;
}

void loader_t::load_textfile_lines(const std::string& name, std::vector<std::string>& lines) {
    byte_vector bytes;
    if (read(bytes, name) != 0) {
        log_report('*', "load textfile lines fatal: couldn't load block for ``", name, "''");
        return;
    }
    std::string line;
    for (unsigned char c : bytes) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += static_cast<char>(c);
        }
    }
    // A final line without a line feed is kept, and a trailing line feed adds no empty line, so
    // "a\nb\n" and "a\nb" both give two lines.
    if (!line.empty()) lines.push_back(line);
}

void loader_t::guarantee_dir(const std::string& dir) {
    // Unless init was given transparent as true, no folder is made.
    if (!transparent_flag) return;
    if (!is_safe_relative_name(dir)) {
        log_report('*', "loader guarantee dir fatal: refusing folder name ``", dir, "''");
        return;
    }
    if (fexist(dir)) return;
    log_report('-', "loader guarantee dir: making area dir: ", dir);
    mkdir_recurse(dir);
}

// The shared course of the three asset loads: the cached object, or the file read and
// handed to build, whose result enters the cache when it is not empty.
template <class T, class Build>
ref<T> loader_t::load_cached(std::map<std::string, ref<T>>& cache, const std::string& name,
                             const char* read_failure, Build build) {
    auto cached = cache.find(name);
    // A cached entry is returned even if the file has changed since; only clearcache or close make
    // it read again.
    if (cached != cache.end()) return cached->second;
    byte_vector bytes;
    if (read(bytes, name) != 0) {
        log_report('*', read_failure, name, "''");
        return ref<T>();
    }
    ref<T> made = build(bytes);
    // A failed build is not cached, so a later call with the same name reads, decodes and reports
    // again.
    if (made) cache[name] = made;
    return made;
}

ref<texture> loader_t::load_texture(const std::string& name, bool nearest) {
    return load_cached(
        texture_cache, name, "loader load texture fatal: couldn't load block ``",
        [&](const byte_vector& bytes) {
            std::string problem;
            pixel_rows pixels;
            if (!decode_picture_pixels(bytes, pixels, problem)) {
                log_report('*', "loader load texture fatal: couldn't load surface from block ``",
                           name, "''");
                log_continuation(problem);
                return ref<texture>();
            }
            // The size is taken before downscale moves the rows away, so set_orig_size_in_pixels
            // records the undivided size.
            int w = pixels.w, h = pixels.h;
            ref<texture> tex =
                texture_create(downscale(std::move(pixels), name, texture_downscaler), nearest);
            if (!tex) {
                log_report('*', "load texture fatal: couldn't create texture from surface ``", name,
                           "''");
                return tex;
            }
            tex->set_orig_size_in_pixels(w, h);
            tag_for_tracer(*tex, "texture", name);
            return tex;
        });
}

ref<image> loader_t::load_image(const std::string& name) {
    return load_cached(
        image_cache, name, "loader load image fatal: couldn't load block ``",
        [&](const byte_vector& bytes) {
            std::string problem;
            pixel_rows pixels;
            if (!decode_picture_pixels(bytes, pixels, problem)) {
                log_report('*', "loader load image fatal: couldn't load surface from block ``",
                           name, "''");
                log_continuation(problem);
                return ref<image>();
            }
            ref<image> img = image_create(std::move(pixels));
            if (!img)
                log_report('*', "load image fatal: couldn't create image from SDL surface ``", name,
                           "''");
            return img;
        });
}

ref<sample> loader_t::load_sample(const std::string& name) {
    return load_cached(
        sample_cache, name, "load sample fatal: couldn't load block for ``",
        [&](const byte_vector& bytes) {
            SDL_AudioSpec spec;
            Uint8* wav = nullptr;
            Uint32 length = 0;
            byte_vector checked;
            std::string problem;
            // wav_chunks_rebuild writes a checked copy for SDL to parse; freesrc 1 makes SDL close
            // the memory stream whether the load succeeds or not.
            if (!wav_chunks_rebuild(bytes, checked, problem) ||
                !SDL_LoadWAV_RW(memory_stream(checked), 1, &spec, &wav, &length)) {
                log_report('*', "load sample fatal: SDL_LoadWAV_RW failed loading ``", name, "''");
                // Only the chunk check fills problem, so an empty problem means SDL failed, and
                // SDL's own error text is shown instead.
                log_continuation(problem.empty() ? SDL_GetError() : problem);
                return ref<sample>();
            }
            // Given back before the conversion takes its memory, which may then reuse it.
            byte_vector().swap(checked);
            // The SDL buffer is freed right after sample_create returns, so the sample cannot keep
            // pointing into it.
            ref<sample> s = sample_create(spec, length, wav);
            SDL_FreeWAV(wav);
            if (!s) {
                log_report('*', "load sample fatal: couldn't create sample from ``", name, "''");
                return s;
            }
            tag_for_tracer(*s, "sample", name);
            return s;
        });
}

void loader_t::set_texture_downscaler(int d) {
    // A divisor of 0 would divide by zero in downscale, so any value below 1 is logged and raised
    // to 1.
    if (d < 1) {
        log_report('!', "loader set texture downscaler: ", d, " raised to 1");
        d = 1;
    }
    texture_downscaler = d;
}

void loader_t::clearcache() {
    texture_cache.clear();
    sample_cache.clear();
    image_cache.clear();
}

void loader_t::close() {
    // The archives are dropped along with the caches, so every read fails until add_glob is called
    // again.
    globs.clear();
    clearcache();
}
