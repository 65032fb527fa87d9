#include "util/loader.h"

#include "support/asset_bytes.h"
#include "support/glob_bytes.h"
#include "support/temp_folder.h"
#include "support/working_dir.h"
#include "util/log.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

using testing::HasSubstr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// Writes an archive of name -> content pairs into the folder.
void write_glob(const temp_folder& dir, const std::string& file,
                const std::vector<std::pair<std::string, std::string>>& files) {
    glob_bytes::archive a;
    for (const auto& [name, content] : files) a.add(name, content);
    dir.write(file, a.finish());
}

}  // namespace

TEST(Loader, SearchesArchivesInTheOrderTheyWereAdded) {
    temp_folder dir;
    write_glob(dir, "data.glob", {{"both", "from data"}, {"data_only", "d"}});
    write_glob(dir, "world.glob", {{"both", "from world"}, {"world_only", "w"}});
    loader_t l;
    l.init(false);
    CaptureStdout();
    EXPECT_EQ(l.add_glob(dir.file("missing.glob")), -1);
    EXPECT_THAT(GetCapturedStdout(), HasSubstr("* loader add glob fatal: couldn't open glob ``" +
                                               dir.file("missing.glob") + "''"));
    ASSERT_EQ(l.add_glob(dir.file("data.glob")), 0);
    ASSERT_EQ(l.add_glob(dir.file("world.glob")), 0);
    byte_vector out;
    EXPECT_EQ(l.read(out, "both"), 0);
    EXPECT_EQ(glob_bytes::text(out), "from data");
    EXPECT_EQ(l.read(out, "world_only"), 0);
    EXPECT_EQ(glob_bytes::text(out), "w");
    EXPECT_TRUE(l.file_exists("world_only"));
    EXPECT_FALSE(l.file_exists("nowhere"));
    out = {7};
    CaptureStdout();
    EXPECT_EQ(l.read(out, "nowhere"), -1);
    EXPECT_EQ(GetCapturedStdout(), "* loader read fatal: couldn't find ``nowhere'' in any glob\n");
    EXPECT_EQ(out, byte_vector{7});
    l.close();
    EXPECT_FALSE(l.file_exists("both"));
}

// A damaged archive raises the process-wide failure state; later tests of the same run
// must not find it raised.
struct LoaderFailureState : testing::Test {
    void TearDown() override {
        io_failure_flag = false;
        set_io_failure_message("");
    }
};

TEST_F(LoaderFailureState, AFailedReadIsNotRetriedInALaterArchive) {
    temp_folder dir;
    glob_bytes::archive a;
    std::string stored = glob_bytes::stored("good");
    a.add_entry({"x", a.add_raw(glob_bytes::block(stored)), glob_bytes::checksum(stored) + 1});
    dir.write("data.glob", a.finish());
    write_glob(dir, "world.glob", {{"x", "from world"}});
    loader_t l;
    l.init(false);
    ASSERT_EQ(l.add_glob(dir.file("data.glob")), 0);
    ASSERT_EQ(l.add_glob(dir.file("world.glob")), 0);
    byte_vector out;
    CaptureStdout();
    EXPECT_EQ(l.read(out, "x"), -1);
    EXPECT_THAT(GetCapturedStdout(), HasSubstr("& unable to read/uncompress block for x"));
    EXPECT_TRUE(io_failure_flag);
}

TEST(Loader, SplitsTextFilesIntoLines) {
    struct lines_case {
        std::string bytes;
        std::vector<std::string> lines;
    };
    std::vector<lines_case> cases = {
        {"a\r\nb\n\nc", {"a\r", "b", "", "c"}},
        {"one\ntwo\n", {"one", "two"}},
        {"", {}},
        {"\n\n", {"", ""}},
        {"no line feed", {"no line feed"}},
    };
    temp_folder dir;
    std::vector<std::pair<std::string, std::string>> files;
    for (size_t i = 0; i < cases.size(); ++i)
        files.push_back({"f" + std::to_string(i), cases[i].bytes});
    write_glob(dir, "data.glob", files);
    loader_t l;
    l.init(false);
    ASSERT_EQ(l.add_glob(dir.file("data.glob")), 0);
    for (size_t i = 0; i < cases.size(); ++i) {
        std::vector<std::string> lines{"kept"};
        l.load_textfile_lines("f" + std::to_string(i), lines);
        std::vector<std::string> expected{"kept"};
        expected.insert(expected.end(), cases[i].lines.begin(), cases[i].lines.end());
        EXPECT_EQ(lines, expected) << "case " << i;
    }
    std::vector<std::string> lines{"kept"};
    CaptureStdout();
    l.load_textfile_lines("missing.txt", lines);
    EXPECT_THAT(GetCapturedStdout(),
                HasSubstr("* load textfile lines fatal: couldn't load block for ``missing.txt''"));
    EXPECT_EQ(lines, std::vector<std::string>{"kept"});
}

TEST(Loader, GuaranteeDirMakesFoldersOnlyInLooseFileMode) {
    temp_folder dir;
    working_dir inside(dir.path());
    write_glob(dir, "data.glob", {});
    loader_t packed;
    packed.init(false);
    ASSERT_EQ(packed.add_glob("data.glob"), 0);
    CaptureStdout();
    packed.guarantee_dir("world/a");
    EXPECT_EQ(GetCapturedStdout(), "");
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "world"));

    loader_t loose;
    loose.init(true);
    CaptureStdout();
    ASSERT_EQ(loose.add_glob("data.glob"), 0);
    loose.guarantee_dir("world/a");
    loose.guarantee_dir("world/a");
    loose.guarantee_dir("../escape");
    loose.guarantee_dir("/tmp/escape");
    std::string out = GetCapturedStdout();
    EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "world/a"));
    EXPECT_EQ(out,
              "- fileglob open (transparent): data.glob\n"
              "- loader guarantee dir: making area dir: world/a\n"
              "* loader guarantee dir fatal: refusing folder name ``../escape''\n"
              "* loader guarantee dir fatal: refusing folder name ``/tmp/escape''\n");
    EXPECT_FALSE(std::filesystem::exists(dir.path().parent_path() / "escape"));

    // Loose files are found relative to the working directory, by every archive.
    dir.write("data/a.txt", "loose");
    byte_vector bytes;
    EXPECT_EQ(loose.read(bytes, "data/a.txt"), 0);
    EXPECT_EQ(glob_bytes::text(bytes), "loose");
}

TEST(Loader, ImagesAreDecodedOnceAndCachedByName) {
    // Width 3: SDL pads each 24-bit row to 12 bytes, so rows must be read by pitch.
    std::vector<uint8_t> rgb = {255, 0, 51, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 255};
    std::vector<uint8_t> rgba = {0, 0, 0, 128, 255, 255, 255, 255};
    temp_folder dir;
    write_glob(dir, "data.glob",
               {{"rgb.png", asset_bytes::png(3, 2, 2, rgb)},
                {"rgba.png", asset_bytes::png(2, 1, 6, rgba)},
                {"grey.png", asset_bytes::png(1, 1, 0, {9})},
                {"broken.png", "not a picture"}});
    loader_t l;
    l.init(false);
    ASSERT_EQ(l.add_glob(dir.file("data.glob")), 0);
    ref<image> img = l.load_image("rgb.png");
    ASSERT_TRUE(img);
    EXPECT_EQ(img->w, 3);
    EXPECT_EQ(img->h, 2);
    EXPECT_EQ(img->get_pixel({0, 0}), (vecco<float, 4>(1.0f, 0.0f, 0.2f, 1.0f)));
    EXPECT_EQ(img->get_pixel({2, 1}), (vecco<float, 4>(13 / 255.0f, 14 / 255.0f, 1.0f, 1.0f)));
    for (vecco<int, 2> outside : {vecco<int, 2>(3, 0), vecco<int, 2>(0, -1), vecco<int, 2>(0, 2)})
        EXPECT_EQ(img->get_pixel(outside), (vecco<float, 4>(1, 1, 1, 1)));
    EXPECT_EQ(image().get_pixel({0, 0}), (vecco<float, 4>(1, 1, 1, 1)));

    ref<image> alpha = l.load_image("rgba.png");
    ASSERT_TRUE(alpha);
    EXPECT_FLOAT_EQ(alpha->get_pixel({0, 0})[3], 128 / 255.0f);

    EXPECT_EQ(l.load_image("rgb.png").get(), img.get());
    l.clearcache();
    ref<image> again = l.load_image("rgb.png");
    EXPECT_NE(again.get(), img.get());
    EXPECT_EQ(img->w, 3);  // the handle held here kept the first image alive

    CaptureStdout();
    EXPECT_FALSE(l.load_image("grey.png"));
    EXPECT_FALSE(l.load_image("broken.png"));
    EXPECT_FALSE(l.load_image("missing.png"));
    std::string out = GetCapturedStdout();
    EXPECT_THAT(
        out, HasSubstr("* image load fatal: unsupported BPP 8\n"
                       "* load image fatal: couldn't create image from SDL surface ``grey.png''"));
    EXPECT_THAT(
        out,
        HasSubstr(
            "* loader load image fatal: couldn't load surface from block ``broken.png''\n--- "));
    EXPECT_THAT(out, HasSubstr("* loader read fatal: couldn't find ``missing.png'' in any glob\n"
                               "* loader load image fatal: couldn't load block ``missing.png''"));
}

TEST(Loader, SamplesAreHeldAsMono16BitAt44100) {
    using asset_bytes::s16;
    using asset_bytes::wav;
    struct sample_case {
        const char* label;
        std::string file;
        std::vector<int16_t> expected;  // empty: only the length is checked
        size_t length;
    };
    std::vector<sample_case> cases = {
        {"16-bit mono 44100",
         wav(1, 44100, 16, s16({0, 1000, -1000, 32767})),
         {0, 1000, -1000, 32767},
         4},
        {"odd last byte", wav(1, 44100, 16, s16({5, 6}) + "\x01"), {5, 6}, 2},
        {"16-bit stereo 44100", wav(2, 44100, 16, s16({100, 300, -200, -400})), {}, 2},
        {"8-bit mono 44100", wav(1, 44100, 8, std::string("\x80\x80\x80\x80", 4)), {0, 0, 0, 0}, 4},
    };
    temp_folder dir;
    std::vector<std::pair<std::string, std::string>> files;
    for (const sample_case& c : cases) files.push_back({c.label, c.file});
    files.push_back({"broken.wav", "RIFF...."});
    write_glob(dir, "data.glob", files);
    loader_t l;
    l.init(false);
    ASSERT_EQ(l.add_glob(dir.file("data.glob")), 0);
    for (const sample_case& c : cases) {
        SCOPED_TRACE(c.label);
        ref<sample> s = l.load_sample(c.label);
        ASSERT_TRUE(s);
        EXPECT_EQ(s->data.size(), c.length);
        if (!c.expected.empty()) {
            EXPECT_EQ(s->data, c.expected);
        }
        EXPECT_EQ(s->base_rate, 1.0);
        EXPECT_FALSE(s->loop_flag);
        EXPECT_EQ(s->loop_start, 0);
        EXPECT_EQ(s->loop_end, 0);
        EXPECT_EQ(l.load_sample(c.label).get(), s.get());
    }
    for (int round = 0; round < 2; ++round) {
        CaptureStdout();
        EXPECT_FALSE(l.load_sample("missing.wav"));
        EXPECT_EQ(GetCapturedStdout(),
                  "* loader read fatal: couldn't find ``missing.wav'' in any glob\n"
                  "* load sample fatal: couldn't load block for ``missing.wav''\n");
    }
    CaptureStdout();
    EXPECT_FALSE(l.load_sample("broken.wav"));
    EXPECT_THAT(
        GetCapturedStdout(),
        HasSubstr("* load sample fatal: SDL_LoadWAV_RW failed loading ``broken.wav''\n--- "));
}

namespace {

// One second of a 440 Hz tone at the given rate, as 16-bit values per channel.
std::string one_second_s16(int rate, int channels) {
    std::vector<int16_t> values;
    for (int i = 0; i < rate; ++i)
        for (int c = 0; c < channels; ++c)
            values.push_back(static_cast<int16_t>(8000 * std::sin(i * 2 * M_PI * 440 / rate)));
    return asset_bytes::s16(values);
}

std::string one_second_float(int rate) {
    std::string out;
    for (int i = 0; i < rate; ++i) {
        float v = static_cast<float>(0.25 * std::sin(i * 2 * M_PI * 440 / rate));
        out.append(reinterpret_cast<const char*>(&v), 4);
    }
    return out;
}

}  // namespace

// Whatever a sound file's header claims, the sample either holds one second as 44100
// values (within one) or is refused with its report; nothing crashes or allocates from an
// unchecked length (this test also runs under the sanitizers).
TEST(Loader, SoundFilesOfAnyRateAndShapeLoadToTheirLengthOrAreRefused) {
    using asset_bytes::le32;
    using asset_bytes::s16;
    using asset_bytes::wav;
    const std::string refused_rate = "* sample create fatal: can't convert audio";
    const std::string undecodable = "* load sample fatal: SDL_LoadWAV_RW failed loading";
    const std::string few = s16({1, 2, 3, 4, 5, 6, 7, 8});
    const std::string good = wav(1, 8000, 16, few);
    struct sound_case {
        const char* name;
        std::string file;
        std::string refusal;  // empty: one second is expected
    };
    const std::vector<sound_case> cases = {
        // Rates so low or high that SDL's converter overran its filter table.
        {"rate 1", wav(1, 1, 16, few), refused_rate},
        {"rate 7", wav(1, 7, 16, few), refused_rate},
        {"rate 20", wav(1, 20, 16, few), refused_rate},
        {"rate 2e9", wav(1, 2000000000, 16, few), refused_rate},
        // Just outside the accepted range on either side.
        {"rate 3999", wav(1, 3999, 16, few), refused_rate},
        {"rate 384001", wav(1, 384001, 16, few), refused_rate},
        // Ordinary rates that are not 44100 times a power of two came out the wrong length.
        {"rate 8000", wav(1, 8000, 16, one_second_s16(8000, 1)), ""},
        {"rate 22050", wav(1, 22050, 16, one_second_s16(22050, 1)), ""},
        {"rate 48000", wav(1, 48000, 16, one_second_s16(48000, 1)), ""},
        {"rate 96000", wav(1, 96000, 16, one_second_s16(96000, 1)), ""},
        {"rate 4000", wav(1, 4000, 16, one_second_s16(4000, 1)), ""},
        {"rate 384000", wav(1, 384000, 16, one_second_s16(384000, 1)), ""},
        // Channels, sample size and float format are converted by SDL before the rate.
        {"stereo 48000", wav(2, 48000, 16, one_second_s16(48000, 2)), ""},
        {"8-bit 11025", wav(1, 11025, 8, std::string(11025, '\x80')), ""},
        {"float 32000", wav(1, 32000, 32, one_second_float(32000), 3), ""},
        // A data chunk claiming more than the file holds.
        {"data past end", good.substr(0, good.size() - 4), undecodable},
        // A format chunk claiming all of memory.
        {"fmt past end", "RIFF" + le32(100) + "WAVEfmt " + le32(0xFFFFFFF0) + good.substr(20),
         undecodable},
        // The 12 bytes that once made the decoder ask for 4 GB.
        {"12 bytes", std::string("\x52\xff\x00\x00\x57\x41\x56\x45\x05\x40\xbf\xf0", 12),
         undecodable},
        // A chunk before the format chunk whose length runs off the end.
        {"list past end", "RIFF" + le32(100) + "WAVELIST" + le32(1000) + "abcd", undecodable},
        // Unknown chunks, an odd length with its pad byte and a RIFF length of all ones are
        // fine: only the chunks themselves are trusted, once checked.
        {"extra chunks",
         "RIFF" + le32(0xFFFFFFFF) + "WAVEjunk" + le32(3) + "abc" + std::string(1, '\0') +
             good.substr(12, 24) + "data" + le32(8000 * 2) + one_second_s16(8000, 1),
         ""},
        // No data chunk at all.
        {"no data", good.substr(0, 36), undecodable},
    };
    temp_folder dir;
    std::vector<std::pair<std::string, std::string>> files;
    for (const sound_case& c : cases) files.push_back({c.name, c.file});
    write_glob(dir, "data.glob", files);
    loader_t l;
    l.init(false);
    ASSERT_EQ(l.add_glob(dir.file("data.glob")), 0);
    for (const sound_case& c : cases) {
        SCOPED_TRACE(c.name);
        CaptureStdout();
        ref<sample> s = l.load_sample(c.name);
        const std::string out = GetCapturedStdout();
        if (c.refusal.empty()) {
            ASSERT_TRUE(s) << out;
            EXPECT_NEAR(double(s->data.size()), 44100.0, 1.0);
            EXPECT_EQ(out, "");
        } else {
            EXPECT_FALSE(s);
            EXPECT_THAT(out, HasSubstr(c.refusal));
        }
    }
}

TEST(Sample, CreateTakesWholeValuesAndRefusesWhatItCannotConvert) {
    SDL_AudioSpec spec{};
    spec.format = AUDIO_S16LSB;
    spec.channels = 1;
    spec.freq = 44100;
    const unsigned char bytes[] = {1, 0, 0xFF, 0xFF, 9};
    EXPECT_EQ(sample_create(spec, 4, bytes)->data, (std::vector<int16_t>{1, -1}));
    EXPECT_EQ(sample_create(spec, 5, bytes)->data, (std::vector<int16_t>{1, -1}));
    spec.channels = 0;
    CaptureStdout();
    EXPECT_FALSE(sample_create(spec, 4, bytes));
    EXPECT_THAT(GetCapturedStdout(), HasSubstr("* sample create fatal: can't convert audio"));
}

TEST(Sample, AudioLongerThanASampleHoldsIsRefusedBeforeItIsConverted) {
    SDL_AudioSpec spec{};
    spec.format = AUDIO_U8;
    spec.channels = 1;
    spec.freq = 4000;
    // 96 s at 4000 Hz would become more values at 44100 Hz than a sample holds.
    const std::vector<unsigned char> quiet(96 * 4000, 0x80);
    CaptureStdout();
    EXPECT_FALSE(sample_create(spec, unsigned(quiet.size()), quiet.data()));
    EXPECT_EQ(GetCapturedStdout(),
              "* sample create fatal: 384000 frames at 4000 Hz last longer than the 95 s a "
              "sample may hold\n");
    spec.format = AUDIO_S16LSB;
    spec.freq = 44100;
    const std::vector<unsigned char> longest(2 * max_sample_values + 2, 0);
    EXPECT_EQ(sample_create(spec, unsigned(longest.size() - 2), longest.data())->data.size(),
              max_sample_values);
    CaptureStdout();
    EXPECT_FALSE(sample_create(spec, unsigned(longest.size()), longest.data()));
    EXPECT_THAT(GetCapturedStdout(), HasSubstr("4194305 frames at 44100 Hz"));
}

// Resampling costs about the same for each frame read and each value written, so a sound at
// another rate than 44100 Hz is bounded by both: every sound of 8,000 to 96,000 Hz that a
// sample may hold (95 s) is taken, where a flat bound of 2,097,152 frames refused a 60 s loop
// at 48,000 Hz; at the highest rates the work refuses the longest sounds. A file is refused by
// the chunk walk before it is copied; audio handed to the sample directly is refused there. At
// 44100 Hz nothing is resampled and only the sample's own length counts.
TEST(Sample, SoundAtAnotherRateIsBoundedByTheResamplingWork) {
    // The most frames at a rate that become no more values than a sample holds.
    const auto longest = [](int rate) {
        return size_t(double(max_sample_values) * rate / sample_rate);
    };
    const struct {
        int rate;
        size_t frames;
        size_t work;  // frames read and values written
        bool taken;
    } bounds[] = {
        {8000, longest(8000), 760871 + 4194302, true},
        {22050, longest(22050), 2097152 + 4194304, true},
        {48000, 60 * 48000, 2880000 + 2646000, true},
        {48000, longest(48000), 4565228 + 4194304, true},
        {96000, longest(96000), 9130457 + 4194304, true},
        // The most the work allows at the highest rates, and one frame more.
        {192000, 10978398, 10978398 + 2521601, true},
        {192000, 10978399, 10978399 + 2521602, false},
        {384000, 12109320, 12109320 + 1390680, true},
        {384000, 12109321, 12109321 + 1390680, false},
        {44100, max_sample_values, 0, true},
    };
    for (const auto& b : bounds) {
        SCOPED_TRACE(std::to_string(b.frames) + " frames at " + std::to_string(b.rate));
        EXPECT_EQ(resampling_work(b.frames, b.rate), b.work);
        EXPECT_EQ(sample_frames_refusal(b.frames, b.rate).empty(), b.taken);
    }

    using asset_bytes::wav;
    const size_t most = 12109320;
    const std::string over = std::to_string(most + 1) +
                             " frames at 384000 Hz take 13500001 frames of resampling (read and "
                             "written), more than the 13500000 a sample may take";
    const struct {
        const char* name;
        int channels, rate;
        size_t frames;
        std::string log;  // empty: the sample is made, of frames x 44100 / rate values
    } cases[] = {
        {"loop.wav", 2, 48000, 60 * 48000, ""},
        {"over.wav", 1, 384000, most + 1,
         "* load sample fatal: SDL_LoadWAV_RW failed loading ``over.wav''\n--- " + over + "\n"},
        {"unresampled.wav", 2, 44100, 4 * 44100, ""},
    };
    temp_folder dir;
    working_dir inside(dir.path());
    loader_t l;
    l.init(true);
    l.add_glob("data.glob");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dir.write(c.name, wav(c.channels, c.rate, 8, std::string(c.frames * c.channels, '\x80')));
        CaptureStdout();
        const ref<sample> s = l.load_sample(c.name);
        EXPECT_EQ(GetCapturedStdout(), c.log);
        ASSERT_EQ(bool(s), c.log.empty());
        if (s) {
            EXPECT_NEAR(double(s->data.size()), double(c.frames) * sample_rate / c.rate, 1.0);
        }
        l.clearcache();
    }
    SDL_AudioSpec spec{};
    spec.format = AUDIO_U8;
    spec.channels = 1;
    spec.freq = 384000;
    const std::vector<unsigned char> quiet(most + 1, 0x80);
    CaptureStdout();
    EXPECT_FALSE(sample_create(spec, unsigned(quiet.size()), quiet.data()));
    EXPECT_EQ(GetCapturedStdout(), "* sample create fatal: " + over + "\n");
}
