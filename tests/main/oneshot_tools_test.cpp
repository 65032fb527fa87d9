// Runs the built executable's one-shot tools in a temporary folder, with no display.
#include "driven_game.h"
#include "shell/command_options.h"
#include "support/glob_bytes.h"
#include "support/temp_folder.h"
#include "util/fileglob.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>

using testing::HasSubstr;
using testing::Not;

namespace {

std::string read_back(const std::string& archive, const std::string& name) {
    fileglob glob;
    if (glob.open(archive, false) != 0) return "<no archive>";
    byte_vector bytes;
    if (glob.read(bytes, name) != 0) return "<no file>";
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace

TEST(OneshotTools, GlobPacksTheListedFilesIntoTempGlob) {
    temp_folder dir;
    dir.write("data/a.txt", "alpha");
    dir.write("data/empty.txt", "");
    dir.write("list.txt", "data/a.txt\r\ndata/empty.txt\nmissing.txt\ndata/a.txt\n");
    run_result r = run_ossaway(dir, "-glob list.txt");
    // The missing file fails the run; everything that could be read is still packed.
    EXPECT_EQ(r.exit_code, 255) << r.output;
    EXPECT_THAT(r.output,
                HasSubstr("- folders open: user folder: " + dir.file("xdg") + "/Ossaway/2002/\n"));
    EXPECT_THAT(r.output, HasSubstr("- main: -glob specified, scanning files from list.txt\n"));
    EXPECT_THAT(r.output, HasSubstr("! couldn't read file missing.txt; skipping"));
    EXPECT_EQ(read_back(dir.file("temp.glob"), "data/a.txt"), "alpha");
    EXPECT_EQ(read_back(dir.file("temp.glob"), "data/empty.txt"), "");
    // The trace log in the per-user folder holds the lines from its opening on.
    std::string trace = dir.read("xdg/Ossaway/2002/trace.txt");
    EXPECT_THAT(trace, HasSubstr("- main: initializing SDL\n"));
    EXPECT_THAT(trace, Not(HasSubstr("folders open")));
}

TEST(OneshotTools, GlobFailsWhenTheListIsMissing) {
    temp_folder dir;
    run_result no_list = run_ossaway(dir, "-glob nothing.txt");
    EXPECT_NE(no_list.exit_code, 0);
    EXPECT_THAT(no_list.output, HasSubstr("* main: -glob couldn't open list file ``nothing.txt''"));
}

// An archive that cannot be made or put in place fails the run with a line that names the file
// and the system's reason, and says that the old archive stays only when there is one; what stood
// there stays as it was, and no part is left.
TEST(OneshotTools, GlobNamesTheOutputItCannotWriteAndWhy) {
    const std::string head = "* ofstream atomic close fatal: couldn't write ``temp.glob'': ";
    const struct {
        bool read_only;       // a folder the user may not write, as for a player
        bool old_archive;     // a temp.glob an earlier run wrote
        const char* folder;   // a folder standing under that name first, or ""
        const char* failure;  // the line after the head, without the old file's words
    } cases[] = {
        {true, false, "", "couldn't make ``temp.glob.part'' (Permission denied)"},
        {true, true, "", "couldn't make ``temp.glob.part'' (Permission denied)"},
        {false, false, "temp.glob.part", "couldn't make ``temp.glob.part'' (Is a directory)"},
        {false, true, "temp.glob.part", "couldn't make ``temp.glob.part'' (Is a directory)"},
        // A folder is no old file; the rename's reason says what stands there.
        {false, false, "temp.glob",
         "couldn't rename ``temp.glob.part'' to ``temp.glob'' (Is a directory)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.read_only ? "a read-only folder" : "a folder") +
                     (c.old_archive ? ", an old archive" : "") + ", a folder named '" + c.folder +
                     "'");
        temp_folder dir;
        dir.write("list.txt", "list.txt\n");
        if (c.old_archive) dir.write("temp.glob", "old");
        if (*c.folder) std::filesystem::create_directory(dir.path() / c.folder);
        // The per-user folder and the output's file, while the folder takes them.
        std::filesystem::create_directory(dir.path() / "xdg");
        dir.write("out.txt", "");
        const auto writable = std::filesystem::status(dir.path()).permissions();
        if (c.read_only)
            std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_write,
                                         std::filesystem::perm_options::remove);
        const run_result r = run_ossaway(dir, "-glob list.txt", "", as_a_player());
        std::filesystem::permissions(dir.path(), writable);
        EXPECT_EQ(r.exit_code, 255) << r.output;
        EXPECT_THAT(r.output, HasSubstr(head + c.failure +
                                        (c.old_archive ? ", the old file stays" : "") + "\n"));
        EXPECT_THAT(r.output, Not(HasSubstr("OK!")));
        const std::filesystem::path archive = dir.path() / "temp.glob";
        const std::filesystem::path part = dir.path() / "temp.glob.part";
        if (c.old_archive) {
            EXPECT_EQ(dir.read("temp.glob"), "old");
        }
        EXPECT_EQ(std::filesystem::exists(archive),
                  c.old_archive || archive == dir.path() / c.folder);
        EXPECT_EQ(std::filesystem::exists(part), part == dir.path() / c.folder);
    }
    EXPECT_THAT(folded_readme(),
                HasSubstr("\"* ofstream atomic close fatal: couldn't write ``temp.glob'': "
                          "couldn't make ``temp.glob.part'' (Permission denied)\""));
}

// Every limit the reader puts on an archive is kept by the tool that writes one: what
// would cross a limit is left out or refused with its line and a failing exit, and what is
// written opens and validates. The list file's last line counts without its line break.
TEST(OneshotTools, GlobWritesOnlyArchivesTheReaderTakes) {
    auto incompressible = [](size_t size) {
        std::mt19937 random(7);
        std::string bytes(size, '\0');
        for (char& c : bytes) c = static_cast<char>(random());
        return bytes;
    };
    struct glob_case {
        const char* label;
        std::function<void(const temp_folder&, std::string& list)> make;
        const char* line;  // a line the run must write
        int exit_code;
        std::vector<std::string> packed;  // the archive's names; empty: no archive is left
    };
    const glob_case cases[] = {
        {"a file past the largest the reader reads",
         [](const temp_folder& dir, std::string& list) {
             dir.write("big.bin", std::string(fileglob::max_loose_file_size + 1, 'x'));
             dir.write("small.txt", "kept");
             list = "big.bin\nsmall.txt\n";
         },
         "* main: -glob could not read 1 of the 2 listed files; temp.glob lacks them",
         255,
         {"small.txt"}},
        {"a file whose compressed block passes the block limit",
         [&](const temp_folder& dir, std::string& list) {
             dir.write("song.ogg", incompressible(19999000));
             dir.write("small.txt", "kept");
             list = "song.ogg\nsmall.txt\n";
         },
         "! couldn't store file song.ogg: its compressed block of ",
         255,
         {"small.txt"}},
        {"more files than the index holds",
         [](const temp_folder& dir, std::string& list) {
             std::filesystem::create_directory(dir.path() / "f");
             for (uint32_t i = 0; i <= fileglob::max_index_entries; ++i) {
                 const std::string name = "f/" + std::to_string(i);
                 std::ofstream(dir.path() / name);
                 list += name + "\n";
             }
         },
         "* fileglob create fatal: 100001 files are more than the 100000 an archive's index "
         "may hold; temp.glob is not written",
         255,
         {}},
        {"a last line without a line break",
         [](const temp_folder& dir, std::string& list) {
             dir.write("a.txt", "alpha");
             dir.write("b.txt", "beta");
             list = "a.txt\nb.txt";
         },
         "- fileglob create: OK!",
         0,
         {"a.txt", "b.txt"}},
    };
    for (const glob_case& c : cases) {
        SCOPED_TRACE(c.label);
        temp_folder dir;
        std::string list;
        c.make(dir, list);
        dir.write("list.txt", list);
        run_result r = run_ossaway(dir, "-glob list.txt");
        EXPECT_EQ(r.exit_code, c.exit_code) << r.output.substr(0, 4000);
        EXPECT_THAT(r.output, HasSubstr(c.line));
        if (c.packed.empty()) {
            EXPECT_FALSE(std::filesystem::exists(dir.path() / "temp.glob"));
            EXPECT_THAT(r.output, Not(HasSubstr("OK!")));
            continue;
        }
        fileglob glob;
        ASSERT_EQ(glob.open(dir.file("temp.glob"), false), 0);
        EXPECT_EQ(glob.names(), c.packed);
        testing::internal::CaptureStdout();
        EXPECT_EQ(glob.validate(), 0);
        testing::internal::GetCapturedStdout();
    }
}

TEST(OneshotTools, ValidateChecksAllThreeArchivesAndFailsForAnyBadOne) {
    auto archive_of = [](const std::string& name, const std::string& content) {
        glob_bytes::archive a;
        a.add(name, content);
        return a.finish();
    };
    struct validate_case {
        const char* label;
        const char* damaged;  // archive to damage, or nullptr
        bool remove;          // remove it instead of flipping a byte
        const char* report;
    };
    for (validate_case c :
         {validate_case{"all good", nullptr, false, nullptr},
          validate_case{"flipped byte in world", "world", false,
                        "! main: validate failed for world glob"},
          validate_case{"data missing", "data", true, "! main: validate failed for data glob"},
          validate_case{"music missing", "music", true,
                        "! main: validate failed for music glob"}}) {
        SCOPED_TRACE(c.label);
        temp_folder dir;
        for (const char* which : {"data", "world", "music"})
            dir.write(std::string(which) + ".glob",
                      archive_of(std::string(which) + "/file.txt", std::string(400, 'x') + which));
        if (c.damaged) {
            std::string path = std::string(c.damaged) + ".glob";
            if (c.remove) {
                std::filesystem::remove(dir.path() / path);
            } else {
                std::string bytes = dir.read(path);
                bytes[14] ^= 0x10;  // inside the file's compressed bytes, not its last one
                dir.write(path, bytes);
            }
        }
        run_result r = run_ossaway(dir, "-validate");
        EXPECT_THAT(r.output, HasSubstr("- main: -validate specified, checking glob files\n"));
        if (!c.damaged) {
            EXPECT_EQ(r.exit_code, 0) << r.output;
            EXPECT_THAT(r.output, Not(HasSubstr("validate failed")));
        } else {
            EXPECT_NE(r.exit_code, 0) << r.output;
            EXPECT_THAT(r.output, HasSubstr(c.report));
        }
        // Every archive that is there is checked, whatever happened to the others.
        for (const char* which : {"data", "world", "music"})
            if (!c.remove || std::string(which) != c.damaged) {
                EXPECT_THAT(r.output, HasSubstr("- fileglob validate: checking ``" +
                                                std::string(which) + "/file.txt''"));
            }
    }
}

TEST(OneshotTools, UserFolderFallsBackToTheHomeFolder) {
    temp_folder dir;
    dir.write("list.txt", "");
    for (std::string environment : {"-u XDG_DATA_HOME", "XDG_DATA_HOME=relative/path"}) {
        SCOPED_TRACE(environment);
        run_result r =
            run_ossaway(dir, "-glob list.txt", environment + " HOME='" + dir.file("home") + "'");
        EXPECT_EQ(r.exit_code, 0) << r.output;
        EXPECT_THAT(r.output, HasSubstr("- folders open: user folder: " + dir.file("home") +
                                        "/.local/share/Ossaway/2002/\n"));
        EXPECT_TRUE(
            std::filesystem::exists(dir.path() / "home/.local/share/Ossaway/2002/trace.txt"));
    }
}

TEST(CommandLine, HelpPrintsEveryOptionAndExitsZero) {
    temp_folder dir;
    for (const char* help : {"-help", "--help"}) {
        SCOPED_TRACE(help);
        run_result r = run_ossaway(dir, help);
        EXPECT_EQ(r.exit_code, 0) << r.output;
        EXPECT_THAT(r.output, HasSubstr("Usage: ossaway [options]\n"));
        for (const char* option : {"-glob <list file>", "-validate", "-res <w>x<h>",
                                   "-dumpreplay <file> <start> <end>", "-transparent"})
            EXPECT_THAT(r.output, HasSubstr(std::string("  ") + option + " ")) << option;
        EXPECT_THAT(r.output, Not(HasSubstr("main: loading options")));
        // The audio dump is written only while F11 dumps frames in a playback.
        EXPECT_THAT(r.output, HasSubstr("(F11 during a -playback), so -screenshotdump alone "
                                        "leaves it empty"));
    }
}

// In a terminal and with no display, SDL would pick its terminal video driver, which takes
// the terminal to its alternate screen and wipes the usage text with it at exit.
TEST(CommandLine, WithNoDisplayHelpLeavesTheTerminalAsItWas) {
    if (std::system("command -v script >/dev/null") != 0) GTEST_SKIP() << "script is needed";
    temp_folder dir;
    for (const char* display : {"DISPLAY=:65000", "-u DISPLAY"}) {
        SCOPED_TRACE(display);
        // script gives the program a terminal of its own and copies what it wrote to out.txt.
        const std::string command = "cd '" + dir.path().string() + "' && env -u SDL_VIDEODRIVER " +
                                    display + " TERM=xterm XDG_DATA_HOME='" + dir.file("xdg") +
                                    "' SDL_AUDIODRIVER=dummy script -qfec \"'" OSSAWAY_EXECUTABLE
                                    "' -help\" /dev/null > out.txt 2>&1 < /dev/null";
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
        const std::string output = dir.read("out.txt");
        EXPECT_THAT(output, HasSubstr("Usage: ossaway [options]"));
        // Not a single escape sequence: no alternate screen, no cursor or title changes.
        EXPECT_EQ(output.find('\x1b'), std::string::npos) << output;
    }
}

TEST(CommandLine, EachUnknownWordIsReportedOnItsOwnLine) {
    temp_folder dir;
    dir.write("list.txt", "");
    run_result r = run_ossaway(dir, "stray -glob list.txt -skip-startr -Windowed");
    EXPECT_EQ(r.exit_code, 0) << r.output;
    EXPECT_THAT(r.output, HasSubstr("! main: ignoring command-line word ``stray'' before any "
                                    "option (ossaway -help lists the options)\n"));
    EXPECT_THAT(r.output, HasSubstr("! main: unknown command-line option ``-skip-startr'' "
                                    "ignored (ossaway -help lists the options)\n"));
    EXPECT_THAT(r.output, HasSubstr("! main: unknown command-line option ``-Windowed''"));
    EXPECT_THAT(r.output, Not(HasSubstr("option ``-glob''")));
}

TEST(CommandLine, TheReadmeNamesEveryOption) {
    std::ifstream in(OSSAWAY_SOURCE_DIR "/README.md");
    std::ostringstream readme;
    readme << in.rdbuf();
    ASSERT_FALSE(readme.str().empty());
    for (const command_option& option : command_options())
        EXPECT_THAT(readme.str(), HasSubstr(std::string("`") + option.name))
            << "README lacks " << option.name;
}
