// Damaged and hostile assets of up to 1 KB through the readers the game uses: pictures
// through the bounded decoder and the image builder, sounds through the loader's sample
// path, songs through the music player's open and its first device buffers. Each file is
// one of the costliest its kind accepts (a picture declaring all the pixels its bytes allow,
// a sound at the lowest rate, a song cut short) or a damaged copy of it. The counter
// "worst_ms" is the slowest file of the run; the goal is under 50 ms.
// BM_LargestPicture times the largest pictures accepted (16,777,216 pixels) through the
// loader's image path, as `get_color_swatch` loads them, in CPU time; the goal is under a
// second.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <iostream>
#include <string>
#include <vector>

#include "audio/ogg_fixture.h"
#include "audio/ridaz_music.h"
#include "support/asset_bytes.h"
#include "support/glob_bytes.h"
#include "support/temp_folder.h"
#include "support/working_dir.h"
#include "util/image.h"
#include "util/loader.h"
#include "util/picture_decode.h"
#include "util/sample.h"

namespace {

// The file itself, and copies cut short and with a byte inverted every 97 bytes.
std::vector<std::string> damaged_copies(const std::string& file) {
    std::vector<std::string> out = {file};
    for (size_t cut = 16; cut < file.size(); cut += 97) out.push_back(file.substr(0, cut));
    for (size_t at = 0; at < file.size(); at += 97) {
        std::string flipped = file;
        flipped[at] = char(~flipped[at]);
        out.push_back(flipped);
    }
    return out;
}

// Each file is read once before the timing: the first reads load the decoders' libraries.
template <class Read>
void time_each(benchmark::State& state, const std::vector<std::string>& files, Read read) {
    for (const std::string& file : files) read(file);
    double worst = 0;
    for (auto _ : state) {
        for (const std::string& file : files) {
            const auto start = std::chrono::steady_clock::now();
            read(file);
            const std::chrono::duration<double, std::milli> took =
                std::chrono::steady_clock::now() - start;
            worst = std::max(worst, took.count());
        }
    }
    state.counters["worst_ms"] = worst;
    state.counters["files"] = double(files.size());
}

void BM_HostilePictures(benchmark::State& state) {
    std::vector<std::string> files;
    // About 300 bytes: the most pixels such a file may declare, and far more.
    for (const std::string& f :
         {asset_bytes::jpeg_declaring(600, 600), asset_bytes::jpeg_declaring(256, 63524),
          asset_bytes::jpeg_declaring(4096, 4096), asset_bytes::gif(300, 300)})
        for (const std::string& copy : damaged_copies(f)) files.push_back(copy);
    time_each(state, files, [](const std::string& file) {
        std::string problem;
        pixel_rows pixels;
        if (decode_picture_pixels({file.begin(), file.end()}, pixels, problem))
            benchmark::DoNotOptimize(image_create(std::move(pixels)));
    });
}
BENCHMARK(BM_HostilePictures)->Unit(benchmark::kMillisecond)->Iterations(3);

// The largest pictures the bound accepts, each of the kinds that cost the decoder most.
void BM_LargestPicture(benchmark::State& state) {
    temp_folder dir;
    working_dir inside(dir.path());
    const int kind = int(state.range(0));
    if (kind == 0) {
        state.SetLabel("PNG 4096 x 4096 RGBA, flat");
        dir.write("input.png",
                  asset_bytes::png(4096, 4096, 6, std::vector<uint8_t>(4096 * 4096 * 4, 90)));
    } else if (kind == 1) {
        state.SetLabel("PNG 8192 x 2048 RGB, flat");
        dir.write("input.png",
                  asset_bytes::png(8192, 2048, 2, std::vector<uint8_t>(8192 * 2048 * 3, 90)));
    } else if (kind == 2) {
        state.SetLabel("PNG 4096 x 4096, 16-bit RGBA, interlaced, Paeth rows");
        dir.write("input.png", asset_bytes::png_costliest(4096, 4096));
    } else {
        state.SetLabel("JPEG 4096 x 4096, a gradient at quality 90");
        std::vector<uint8_t> rgb(size_t(4096) * 4096 * 3);
        for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = uint8_t(i * 7 / 3 + i / 12288);
        dir.write("input.png", asset_bytes::jpeg(4096, 4096, rgb));
    }
    state.counters["file_kb"] = double(dir.read("input.png").size()) / 1024;
    loader_t l;
    l.init(true);
    l.add_glob("data.glob");
    for (auto _ : state) {
        ref<image> picture = l.load_image("input.png");
        if (!picture) state.SkipWithError("the picture was refused");
        l.clearcache();
    }
}
BENCHMARK(BM_LargestPicture)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_HostileSounds(benchmark::State& state) {
    temp_folder dir;
    working_dir inside(dir.path());
    // 1 KB of 8-bit sound at the lowest rate becomes the longest sample its bytes allow.
    const std::string lowest = asset_bytes::wav(1, 4000, 8, std::string(980, '\x80'));
    const std::string stereo = asset_bytes::wav(2, 384000, 16, std::string(980, '\x10'));
    std::vector<std::string> files = damaged_copies(lowest);
    for (const std::string& copy : damaged_copies(stereo)) files.push_back(copy);
    loader_t l;
    l.init(true);
    l.add_glob("data.glob");
    std::cout.setstate(std::ios::failbit);  // the refusals' report lines
    time_each(state, files, [&](const std::string& file) {
        dir.write("input.wav", file);
        benchmark::DoNotOptimize(l.load_sample("input.wav"));
        l.clearcache();
    });
    std::cout.clear();
}
BENCHMARK(BM_HostileSounds)->Unit(benchmark::kMillisecond)->Iterations(3);

// The costliest sounds at each bound, through the loader as play_sound reads them: the most
// resampling work at the highest rate, 95 s (the longest sample) at the common rates, the
// 60 s ambient loop at 48,000 Hz, the costliest sound through the medium filter (95 s at
// 22,050 Hz), the longest sample the lowest rate makes, the longest not resampled, and files
// past the work bound, the largest a loose file or an archive holds.
// Processor time of the whole process, as a script's os.clock sees it; the counter
// "worst_ms" is the slowest repetition. Goal: about a second.
struct sound_case {
    const char* what;
    int channels, rate, bits;
    size_t bytes;       // of sound data
    bool from_archive;  // packed into a glob, as the game's data is
};

// The frames of the longest sample a rate makes.
constexpr size_t longest_frames(int rate) {
    return size_t(double(max_sample_values) * rate / sample_rate);
}

void BM_LargestSounds(benchmark::State& state) {
    static const sound_case cases[] = {
        {"8-bit mono 384000 Hz, the most work", 1, 384000, 8, 12109320, false},
        {"16-bit mono 96000 Hz, 95 s", 1, 96000, 16, 2 * longest_frames(96000), false},
        {"16-bit stereo 96000 Hz, 95 s, from an archive", 2, 96000, 16, 4 * longest_frames(96000),
         true},
        {"16-bit stereo 48000 Hz, 95 s, from an archive", 2, 48000, 16, 4 * longest_frames(48000),
         true},
        {"16-bit stereo 48000 Hz, a 60 s loop", 2, 48000, 16, 4 * 60 * 48000, false},
        {"16-bit mono 22050 Hz, 95 s (the medium filter's most)", 1, 22050, 16,
         2 * longest_frames(22050), false},
        {"16-bit mono 8000 Hz, 95 s", 1, 8000, 16, 2 * longest_frames(8000), false},
        {"8-bit mono 4000 Hz, the longest sample", 1, 4000, 8, longest_frames(4000), false},
        {"16-bit stereo 44100 Hz, the longest sample (not resampled)", 2, 44100, 16,
         4 * max_sample_values, false},
        {"8-bit mono 384000 Hz, a loose file of 20,000,000 bytes (refused)", 1, 384000, 8,
         fileglob::max_loose_file_size - 44, false},
        {"8-bit mono 384000 Hz, 64,000,000 bytes from an archive (refused)", 1, 384000, 8,
         fileglob::max_uncompressed_size - 44, true},
    };
    const sound_case& c = cases[state.range(0)];
    state.SetLabel(c.what);
    temp_folder dir;
    working_dir inside(dir.path());
    std::string data(c.bytes, '\0');
    for (size_t i = 0; i < data.size(); ++i) data[i] = char(64 * std::sin(double(i) * 0.05));
    const std::string file = asset_bytes::wav(c.channels, c.rate, c.bits, data);
    data.clear();
    if (c.from_archive) {
        glob_bytes::archive a;
        a.add("input.wav", file);
        dir.write("data.glob", a.finish());
    } else {
        dir.write("input.wav", file);
    }
    loader_t l;
    l.init(!c.from_archive);
    l.add_glob("data.glob");
    std::cout.setstate(std::ios::failbit);  // the refusals' report lines
    double worst = 0;
    size_t values = 0;
    for (auto _ : state) {
        const std::clock_t start = std::clock();
        const ref<sample> s = l.load_sample("input.wav");
        worst = std::max(worst, 1000.0 * double(std::clock() - start) / CLOCKS_PER_SEC);
        values = s ? s->data.size() : 0;
        l.clearcache();
    }
    std::cout.clear();
    state.counters["worst_ms"] = worst;
    state.counters["file_bytes"] = double(file.size());
    state.counters["values"] = double(values);
}
BENCHMARK(BM_LargestSounds)->DenseRange(0, 10)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_HostileSongs(benchmark::State& state) {
    temp_folder dir;
    working_dir inside(dir.path());
    if (!make_ogg("song.ogg", 44100, 2, 44100)) {
        state.SkipWithError("oggenc failed");
        return;
    }
    const std::string song = dir.read("song.ogg").substr(0, 1024);
    fileglob glob;
    glob.open("music.glob", true);
    ridaz_music_fileglob = &glob;
    std::cout.setstate(std::ios::failbit);
    std::vector<short> buffer(2 * 1024);
    time_each(state, damaged_copies(song), [&](const std::string& file) {
        dir.write("input.ogg", file);
        ridaz_music player;
        player.init();
        if (player.open({"input.ogg", 0, 0}) == 0) {
            for (int i = 0; i < 4; ++i) player.fill_buffer(buffer.data(), 1024);
            player.close();
        }
    });
    std::cout.clear();
    ridaz_music_fileglob = nullptr;
}
BENCHMARK(BM_HostileSongs)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
