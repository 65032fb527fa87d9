// The trace log's note that it misses lines names the log's path, and that path is the
// player's per-user folder, which the environment sets: a line break in it must go on in a
// continuation line, as in every other report, not start a report the engine never made.
#include "driven_game.h"
#include "guide_text.h"
#include "support/temp_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using testing::HasSubstr;

namespace {

TEST(TraceLogNote, APerUserFolderWithALineBreakForgesNoReport) {
    const struct {
        const char* forged;  // what follows the line break in the folder's name
    } cases[] = {
        {"* main fatal: forged"},
        {"& unable to read/uncompress block for forged"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.forged);
        temp_folder dir;
        for (const char* name : {"data.glob", "world.glob", "music.glob"})
            std::filesystem::copy_file(std::string(OSSAWAY_RUN_FOLDER) + "/" + name,
                                       dir.file(name));
        const std::string per_user_base = dir.file("x") + "\n" + c.forged;
        // A file size limit of 0 makes every write to trace.txt fail (with SIGXFSZ ignored, as
        // a full disk would); standard output goes through a pipe, which no limit reaches.
        // Without a display the game ends at its screen, after a few reports.
        const std::string command = "cd '" + dir.path().string() + "' && env XDG_DATA_HOME='" +
                                    per_user_base +
                                    "' SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy bash -c "
                                    "\"trap '' XFSZ; ulimit -f 0; exec '" OSSAWAY_EXECUTABLE
                                    "' -skip-starter\" 2>&1 | cat > out.txt";
        std::system(command.c_str());
        const std::string output = dir.read("out.txt");
        ASSERT_THAT(output, HasSubstr("* screen open fatal: no display could be opened"));

        const std::vector<std::string> lines = split_lines(output);
        for (const std::string& line : lines)
            EXPECT_NE(line.rfind(c.forged, 0), 0u) << "a forged report:\n" << output;
        const std::string trace_path = per_user_base + "/Ossaway/2002/trace.txt";
        const std::string note_head = "! log: trace log ``" + dir.file("x");
        const std::string note_rest = std::string("--- ") + c.forged +
                                      "/Ossaway/2002/trace.txt'' could not take a line (File "
                                      "too large), lines go to standard output only until it can";
        const auto head = std::find(lines.begin(), lines.end(), note_head);
        ASSERT_NE(head, lines.end()) << output;
        ASSERT_NE(head + 1, lines.end());
        EXPECT_EQ(*(head + 1), note_rest);
        EXPECT_EQ(std::filesystem::file_size(trace_path), 0u);
    }
    EXPECT_THAT(folded_readme(),
                HasSubstr("a line break in a report's text (in a file, folder or area name, a "
                          "script error's traceback) goes on in a continuation line that starts "
                          "with \"--- \""));
}

}  // namespace
