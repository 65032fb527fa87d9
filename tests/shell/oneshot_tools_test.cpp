/*
 * Tests the shell's one-shot tools: read_glob_list splitting a list file into names, glob_tool
 * packing the listed files into temp.glob under data_folder, and validate_tool checking the data,
 * world and music archives there. The helpers set up the state these tools read. data_folder_in
 * swaps the global data_folder for one scope, write_archive builds a one-file archive with
 * fileglob::create, and damage_block alters a byte so that validation fails. Each tool call runs
 * between CaptureStdout and GetCapturedStdout, so its printed lines can be matched or thrown away.
 */
#include "shell/oneshot_tools.h"

#include "shell/globals.h"
#include "support/temp_folder.h"
#include "support/working_dir.h"
#include "util/fileglob.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using testing::HasSubstr;
using testing::Not;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// Points data_folder at a fresh folder for one test and back afterwards.
struct data_folder_in {
    // The trailing slash lets data_folder plus a bare file name, such as temp.glob, name a file
    // inside the temporary folder.
    explicit data_folder_in(const temp_folder& dir) : old(data_folder) {
        data_folder = dir.path().string() + "/";
    }
    // Restores the global when the scope ends, even when an ASSERT returns early, so later tests
    // see the old value.
    ~data_folder_in() { data_folder = old; }
    std::string old;
};

// Writes an archive of one small file under the given archive name in the folder.
void write_archive(const temp_folder& dir, const std::string& archive) {
    // Running inside the folder makes the archive path and the stored name content.txt relative to
    // it.
    working_dir inside(dir.path());
    dir.write("content.txt", "the same few bytes, enough to compress into a block");
    CaptureStdout();
    ASSERT_EQ(fileglob::create(archive, {"content.txt"}), 0);
    GetCapturedStdout();
}

// Changes one stored byte of the archive's only block (not its last byte).
void damage_block(const temp_folder& dir, const std::string& archive) {
    std::string bytes = dir.read(archive);
    // XOR with 0x20 flips one bit, so the byte always changes and the file keeps its length.
    bytes[8 + 4 + 5] ^= 0x20;
    dir.write(archive, bytes);
}

}  // namespace

TEST(GlobList, TakesEveryLineTheLastOneWithoutItsLineBreakToo) {
    struct row {
        std::string text;
        std::vector<std::string> names;
    };
    // A trailing \r is dropped and an empty middle line stays as "". Lines of up to 4095
    // characters are kept. A line of 4096 or more ends the reading, dropping that line and
    // everything after it, yet the call still returns true: "first\n" plus 4096 'y' yields only
    // "first".
    const row rows[] = {
        {"", {}},
        {"a.txt\nb/c.png\n", {"a.txt", "b/c.png"}},
        {"a.txt\nno line break after this", {"a.txt", "no line break after this"}},
        {"dos.txt\r", {"dos.txt"}},
        {"first\n" + std::string(4096, 'z'), {"first"}},
        {"dos.txt\r\n\nlast\n", {"dos.txt", "", "last"}},
        {std::string(4095, 'x') + "\nnext\n", {std::string(4095, 'x'), "next"}},
        {"first\n" + std::string(4096, 'y') + "\nnever\n", {"first"}},
    };
    for (const row& r : rows) {
        // Each row gets a fresh folder, so no row reads another row's list.
        temp_folder dir;
        dir.write("list.txt", r.text);
        std::vector<std::string> names;
        CaptureStdout();
        EXPECT_TRUE(read_glob_list(dir.file("list.txt"), names));
        GetCapturedStdout();
        EXPECT_EQ(names, r.names) << r.text.substr(0, 40);
    }
}

TEST(GlobTool, PacksTheListedFilesIntoTempGlobInTheDataFolder) {
    temp_folder dir;
    data_folder_in folder(dir);
    working_dir inside(dir.path());
    dir.write("a.txt", "alpha");
    dir.write("list.txt", "a.txt\n");
    dir.write("gap.txt", "a.txt\nmissing.txt\n");
    CaptureStdout();
    EXPECT_EQ(glob_tool(dir.file("list.txt")), 0);
    // A list file that does not exist fails with -1.
    EXPECT_EQ(glob_tool(dir.file("no-such-list.txt")), -1);
    // A listed file that cannot be read fails the tool, after the rest is still packed.
    EXPECT_EQ(glob_tool(dir.file("gap.txt")), -1);
    // One capture spans all three calls. The temp.glob opened below is the one the gap.txt run
    // left, holding a.txt and lacking missing.txt.
    std::string out = GetCapturedStdout();
    EXPECT_THAT(out, HasSubstr("- main: -glob specified, scanning files from "));
    EXPECT_THAT(out, HasSubstr("! couldn't read file missing.txt; skipping\n"));
    EXPECT_THAT(out, HasSubstr("* main: -glob could not read 1 of the 2 listed files; "
                               "temp.glob lacks them\n"));
    fileglob glob;
    CaptureStdout();
    ASSERT_EQ(glob.open(dir.file("temp.glob"), false), 0);
    byte_vector bytes;
    EXPECT_EQ(glob.read(bytes, "a.txt"), 0);
    EXPECT_FALSE(glob.exists("missing.txt"));
    GetCapturedStdout();
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "alpha");
}

TEST(ValidateTool, ChecksAllThreeArchivesAndFailsWhenAnyIsBroken) {
    struct row {
        const char* broken;  // nullptr: all sound
        int status;
    };
    // With no archive broken the tool returns 0. Damaging any single archive makes it return -1.
    const row rows[] = {{nullptr, 0}, {"data", -1}, {"world", -1}, {"music", -1}};
    for (const row& r : rows) {
        temp_folder dir;
        data_folder_in folder(dir);
        for (const char* which : {"data", "world", "music"}) {
            write_archive(dir, std::string(which) + ".glob");
            // r.broken is tested before building a std::string from it, because constructing one
            // from a null pointer is undefined.
            if (r.broken && std::string(r.broken) == which)
                damage_block(dir, which + std::string(".glob"));
        }
        CaptureStdout();
        EXPECT_EQ(validate_tool(), r.status);
        std::string out = GetCapturedStdout();
        // Every archive is checked, the broken one included.
        size_t checks = 0;
        // Searching again from at + 1 counts each match once. Expecting three checks even in a row
        // with a broken archive shows that validate_tool checks all three archives and does not
        // stop at the first failure.
        for (size_t at = out.find("fileglob validate: checking"); at != std::string::npos;
             at = out.find("fileglob validate: checking", at + 1))
            ++checks;
        EXPECT_EQ(checks, 3u);
        for (const char* which : {"data", "world", "music"}) {
            std::string failed = std::string("! main: validate failed for ") + which + " glob\n";
            // The failure line must name only the damaged archive.
            if (r.broken && std::string(r.broken) == which)
                EXPECT_THAT(out, HasSubstr(failed));
            else
                EXPECT_THAT(out, Not(HasSubstr(failed)));
        }
    }
}

TEST(ValidateTool, AMissingArchiveFails) {
    temp_folder dir;
    data_folder_in folder(dir);
    // world.glob is never written, so its absence alone must fail the tool.
    write_archive(dir, "data.glob");
    write_archive(dir, "music.glob");
    CaptureStdout();
    EXPECT_EQ(validate_tool(), -1);
    EXPECT_THAT(GetCapturedStdout(), HasSubstr("! main: validate failed for world glob\n"));
}
