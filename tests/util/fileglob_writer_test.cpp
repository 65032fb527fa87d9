#include "util/fileglob.h"

#include "support/file_size_limit.h"
#include "support/glob_bytes.h"
#include "support/temp_folder.h"
#include "support/working_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <zlib.h>

#include <filesystem>
#include <random>

using testing::HasSubstr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

std::string binary_content(int n) {
    std::string s;
    for (unsigned i = 0; i < unsigned(n); ++i) s += static_cast<char>((i * 7919u) >> 3);
    return s;
}

// A stop check that answers true once it has been asked `checks_before_stop` times.
int checks_before_stop = 0;
bool stop_when_counted_down() {
    return checks_before_stop-- <= 0;
}

}  // namespace

TEST(FileglobWriter, RoundTripsATreeByteForByte) {
    temp_folder dir;
    working_dir inside(dir.path());
    dir.write("data/empty.txt", "");
    dir.write("data/b.bin", binary_content(300000));
    dir.write("Zeta.txt", "upper case sorts first");
    dir.write("alpha.txt", "first version");
    std::vector<std::string> names = {"data/empty.txt", "data/b.bin", "alpha.txt", "missing.txt",
                                      "Zeta.txt",       "data",       "alpha.txt"};
    CaptureStdout();
    EXPECT_EQ(fileglob::create("temp.glob", names), 0);
    std::string out = GetCapturedStdout();
    EXPECT_THAT(out, HasSubstr("- fileglob create: creating temp.glob\n"
                               "- fileglob create: writing 7 files\n"
                               "- fileglob create: adding data/empty.txt\n"
                               "- --- size 0 offset 8\n"));
    EXPECT_THAT(
        out, HasSubstr("* fileglob read transparent block fatal: couldn't stat file missing.txt\n"
                       "! couldn't read file missing.txt; skipping\n"));
    EXPECT_THAT(out, HasSubstr("! couldn't read file data; skipping\n"));
    EXPECT_THAT(out, HasSubstr("- fileglob create: OK!\n"));

    fileglob glob;
    ASSERT_EQ(glob.open("temp.glob", false), 0);
    const std::vector<std::string> indexed = glob.names();
    ASSERT_EQ(indexed,
              (std::vector<std::string>{"Zeta.txt", "alpha.txt", "data/b.bin", "data/empty.txt"}));
    for (const std::string& name : indexed) {
        byte_vector bytes;
        ASSERT_EQ(glob.read(bytes, name), 0) << name;
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), dir.read(name)) << name;
    }
    EXPECT_EQ(glob.find("data/empty.txt")->offset, 8);
    EXPECT_EQ(glob.find("data/b.bin")->offset, 12);
    EXPECT_EQ(glob.find("data/empty.txt")->checksum, 0);
    // The later copy of alpha.txt is the indexed one; the earlier block stays unreferenced.
    EXPECT_GT(glob.find("alpha.txt")->offset, glob.find("Zeta.txt")->offset);
    CaptureStdout();
    EXPECT_EQ(glob.validate(), 0);
    std::string checks = GetCapturedStdout();
    EXPECT_EQ(std::count(checks.begin(), checks.end(), '\n'), 4);
}

TEST(FileglobWriter, EmptyListGivesHeaderAndIndexOfCountZero) {
    temp_folder dir;
    CaptureStdout();
    EXPECT_EQ(fileglob::create(dir.file("e.glob"), {}), 0);
    GetCapturedStdout();
    std::string stored = glob_bytes::stored(glob_bytes::le32(0));
    EXPECT_EQ(dir.read("e.glob"), glob_bytes::le32(8) +
                                      glob_bytes::le32(glob_bytes::checksum(stored)) +
                                      glob_bytes::block(stored));
}

// What stands at the path stays, and no part is left: a folder, which takes no file's name, a
// path in a folder that does not exist, and a device, which is refused before anything is
// written.
TEST(FileglobWriter, ReportsAnOutputItCannotWrite) {
    temp_folder dir;
    std::filesystem::create_directory(dir.path() / "taken.glob");
    struct Case {
        std::string path;
        std::string line;
    };
    std::vector<Case> cases = {
        {dir.file("taken.glob"), "* ofstream atomic close fatal: couldn't write ``" +
                                     dir.file("taken.glob") + "'': couldn't rename ``" +
                                     dir.file("taken.glob.part") + "'' to ``" +
                                     dir.file("taken.glob") + "'' (Is a directory)\n"},
        {dir.file("none/x.glob"), "* ofstream atomic close fatal: couldn't write ``" +
                                      dir.file("none/x.glob") + "'': couldn't make ``" +
                                      dir.file("none/x.glob.part") +
                                      "'' (No such file or directory)\n"},
    };
    if (std::filesystem::exists("/dev/full"))
        cases.push_back({"/dev/full",
                         "* ofstream atomic close fatal: couldn't write ``/dev/full'': "
                         "``/dev/full'' is not a regular file, and it stays as it is\n"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        CaptureStdout();
        EXPECT_EQ(fileglob::create(c.path, {}), -1);
        const std::string out = GetCapturedStdout();
        EXPECT_THAT(out, HasSubstr(c.line));
        EXPECT_THAT(out, testing::Not(HasSubstr("OK!")));
        EXPECT_FALSE(std::filesystem::exists(c.path + ".part"));
    }
    EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "taken.glob"));
}

// A disk that takes no more than part of the archive fails it at the first write that does
// not land, and the archive that stood before stays as it was.
TEST(FileglobWriter, AFullDiskKeepsTheArchiveThatStood) {
    temp_folder dir;
    working_dir inside(dir.path());
    std::mt19937 random(5);
    std::string incompressible(300000, '\0');
    for (char& c : incompressible) c = static_cast<char>(random());
    dir.write("a.bin", incompressible);
    dir.write("temp.glob", "an older archive");
    CaptureStdout();
    int status = 0;
    {
        const file_size_limit full_disk(100000);
        status = fileglob::create("temp.glob", {"a.bin", "a.bin", "a.bin"});
    }
    const std::string out = GetCapturedStdout();
    EXPECT_EQ(status, -1);
    EXPECT_THAT(out, HasSubstr("* fileglob create fatal: error writing temp.glob\n"));
    // It gave up at the first block rather than packing the rest.
    EXPECT_EQ(out.find("adding a.bin"), out.rfind("adding a.bin")) << out;
    EXPECT_TRUE(dir.read("temp.glob") == "an older archive");
    EXPECT_FALSE(std::filesystem::exists("temp.glob.part"));
}

// Offsets are signed 32-bit: an archive past the limit would hold wrapped offsets. A small
// injected limit stands for the 2 GB one. The first run, unlimited, measures where each block
// ends; each row then sets the limit at one of those ends, or one byte short of it.
TEST(FileglobWriter, RefusesToGrowPastTheSizeLimit) {
    temp_folder dir;
    working_dir inside(dir.path());
    dir.write("a.bin", binary_content(5000));
    dir.write("b.bin", binary_content(7000));
    const std::vector<std::string> names = {"a.bin", "b.bin"};
    CaptureStdout();
    ASSERT_EQ(fileglob::create("full.glob", names), 0);
    GetCapturedStdout();
    const std::string whole = dir.read("full.glob");
    int64_t b_offset = 0, index_offset = 0;
    {
        fileglob glob;
        ASSERT_EQ(glob.open("full.glob", false), 0);
        b_offset = glob.find("b.bin")->offset;
        index_offset = b_offset + glob.find("b.bin")->span;  // the index is the next block
    }
    const int64_t size = int64_t(whole.size());

    struct Case {
        int64_t limit;
        const char* refused;  // what the "*" line names, or null when the archive fits
    };
    const Case cases[] = {
        {size, nullptr},                     // ends exactly at the limit: allowed
        {size - 1, "the index"},             // every file fits, the index does not
        {index_offset - 1, "adding b.bin"},  // the second block would cross
        {b_offset - 1, "adding a.bin"},      // not even the first block fits
        {0, "adding a.bin"},
    };
    for (const Case& c : cases) {
        // An archive already at the path is replaced only by a whole one.
        dir.write("temp.glob", "an older archive");
        CaptureStdout();
        const int status = fileglob::create("temp.glob", names, nullptr, c.limit);
        const std::string out = GetCapturedStdout();
        if (!c.refused) {
            EXPECT_EQ(status, 0) << c.limit;
            EXPECT_EQ(dir.read("temp.glob"), whole) << c.limit;
            continue;
        }
        EXPECT_EQ(status, -1) << c.limit;
        EXPECT_THAT(out, HasSubstr("* fileglob create fatal: " + std::string(c.refused) +
                                   " would take temp.glob past " + std::to_string(c.limit) +
                                   " bytes, more than an archive can address\n"))
            << c.limit;
        EXPECT_THAT(out, testing::Not(HasSubstr("fileglob create: OK!"))) << c.limit;
        EXPECT_EQ(dir.read("temp.glob"), "an older archive") << c.limit;
        EXPECT_FALSE(std::filesystem::exists("temp.glob.part")) << c.limit;
    }
}

TEST(FileglobWriter, CompressBlockStoresTheSizeFirst) {
    byte_vector out{1};
    EXPECT_EQ(fileglob::compress_block(out, {}), 0);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(fileglob::compress_block(out, {'a', 'b', 'c'}), 0);
    ASSERT_GT(out.size(), 4u);
    EXPECT_EQ(out[0], 3);
    EXPECT_EQ(out[1], 0);
    byte_vector back;
    EXPECT_EQ(fileglob::uncompress_block(back, out), 0);
    EXPECT_EQ(back, (byte_vector{'a', 'b', 'c'}));
}

// A writer told to stop, before a file or between two pieces of a file's compression, removes
// the archive it began, keeps the one that stood and writes no line: its caller says why it
// stopped. Not stopped, it stores a file of several pieces as one call of zlib's compress
// stores it.
TEST(FileglobWriter, AStopRemovesTheArchiveItBeganAndKeepsTheOneThatStood) {
    temp_folder dir;
    working_dir inside(dir.path());
    const std::string content = binary_content(700000);  // three pieces for zlib
    dir.write("big.bin", content);
    // Asked before the file, then before each of its three pieces.
    for (int checks : {0, 1, 2, 3, 4}) {
        SCOPED_TRACE(checks);
        dir.write("temp.glob", "an older archive");
        checks_before_stop = checks;
        CaptureStdout();
        const int status = fileglob::create("temp.glob", {"big.bin"}, nullptr,
                                            fileglob::max_archive_size, stop_when_counted_down);
        const std::string out = GetCapturedStdout();
        if (checks < 4) {
            EXPECT_EQ(status, -1);
            EXPECT_EQ(dir.read("temp.glob"), "an older archive");
            EXPECT_FALSE(std::filesystem::exists("temp.glob.part"));
            EXPECT_THAT(out, testing::Not(HasSubstr("fatal"))) << out;
            continue;
        }
        ASSERT_EQ(status, 0) << out;
        uLongf size = compressBound(content.size());
        std::string zlib_stream(size, '\0');
        ASSERT_EQ(compress(reinterpret_cast<Bytef*>(zlib_stream.data()), &size,
                           reinterpret_cast<const Bytef*>(content.data()), content.size()),
                  Z_OK);
        zlib_stream.resize(size);
        const std::string stored = glob_bytes::le32(int32_t(content.size())) + zlib_stream;
        EXPECT_EQ(dir.read("temp.glob").substr(8, 4 + stored.size()), glob_bytes::block(stored));
    }
}
