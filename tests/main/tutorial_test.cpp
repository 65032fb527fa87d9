// The tutorial (docs/tutorial.md) and its games: each step is the starter game that
// tools/new-game.sh makes with the files of every step up to it laid over it in order. Each
// runs headless in loose-file mode, driven by its drive.txt; its log must hold no error or
// warning line and every line of its expect.txt. The tutorial's text must show every file
// of every step exactly as it is, so that neither can go stale without the other.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "guide_text.h"
#include "support/temp_folder.h"

using testing::HasSubstr;

namespace {

namespace fs = std::filesystem;

const fs::path tutorial_folder = fs::path(OSSAWAY_SOURCE_DIR) / "docs" / "tutorial";

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The step folders ("step01", "step02", ...) in order.
std::vector<std::string> step_names() {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(tutorial_folder))
        if (entry.is_directory() && entry.path().filename().string().rfind("step", 0) == 0)
            names.insert(entry.path().filename().string());
    return {names.begin(), names.end()};
}

// What the test reads from a step folder; the rest is the game.
bool is_test_file(const fs::path& path) {
    return path.filename() == "drive.txt" || path.filename() == "expect.txt";
}

// The drive steps of each run of the game: drive.txt's lines, runs parted by "---".
std::vector<std::vector<std::string>> runs_of(const std::string& drive) {
    std::vector<std::vector<std::string>> runs(1);
    for (const std::string& line : lines_of(drive)) {
        if (line == "---")
            runs.emplace_back();
        else if (!line.empty())
            runs.back().push_back(line);
    }
    return runs;
}

std::string quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Runs the game in the folder once through the driver; the log is appended to "log".
int run_game(const temp_folder& dir, const std::vector<std::string>& steps) {
    std::string command =
        "cd " + quoted(dir.file("game")) + " && env XDG_DATA_HOME=" + quoted(dir.file("xdg")) +
        " SDL_AUDIODRIVER=dummy flock /tmp/ossaway-game-run.lock '" OSSAWAY_WITH_DISPLAY
        "' '" OSSAWAY_DRIVER "' '" OSSAWAY_EXECUTABLE "' . -transparent -skip-starter -windowed --";
    for (const std::string& step : steps) command += " " + quoted(step);
    command += "; status=$?; cat out.txt >> ../log; exit $status";
    return std::system(command.c_str());
}

bool can_run_games() {
    return std::system(
               "command -v xdotool >/dev/null && command -v Xvfb >/dev/null && "
               "command -v flock >/dev/null && command -v lua5.1 >/dev/null") == 0;
}

// The starter game in the folder's "game".
int make_starter(const temp_folder& dir) {
    const std::string make =
        "'" OSSAWAY_SOURCE_DIR "/tools/new-game.sh' " + quoted(dir.file("game")) + " >/dev/null";
    return std::system(make.c_str());
}

// The lines of the log that report an error, a warning or a damaged archive.
std::vector<std::string> faults_in(const std::string& log) {
    std::vector<std::string> faults;
    for (const std::string& line : lines_of(log))
        if (!line.empty() && (line[0] == '*' || line[0] == '!' || line[0] == '&'))
            faults.push_back(line);
    return faults;
}

class TutorialStep : public testing::TestWithParam<std::string> {};

}  // namespace

TEST_P(TutorialStep, RunsWithoutErrorOrWarningAndLogsItsLines) {
    if (!can_run_games()) GTEST_SKIP() << "xdotool, Xvfb, flock and lua5.1 are needed";
    temp_folder dir;
    ASSERT_EQ(make_starter(dir), 0);
    for (const std::string& step : step_names()) {
        for (const auto& entry : fs::recursive_directory_iterator(tutorial_folder / step)) {
            if (!entry.is_regular_file() || is_test_file(entry.path())) continue;
            const fs::path to =
                dir.path() / "game" / fs::relative(entry.path(), tutorial_folder / step);
            fs::create_directories(to.parent_path());
            fs::copy_file(entry.path(), to, fs::copy_options::overwrite_existing);
        }
        if (step == GetParam()) break;
    }
    // The step's tools make the data files the game reads (the hut's stack map).
    const std::string tools =
        "cd " + quoted(dir.file("game")) +
        " && for t in tools/*.lua; do [ ! -e \"$t\" ] || lua5.1 \"$t\" >/dev/null "
        "|| exit 1; done";
    ASSERT_EQ(std::system(tools.c_str()), 0);

    const fs::path step_folder = tutorial_folder / GetParam();
    for (const auto& steps : runs_of(read_file(step_folder / "drive.txt"))) {
        const int status = run_game(dir, steps);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << dir.read("log");
    }
    const std::string log = dir.read("log");
    EXPECT_THAT(faults_in(log), testing::IsEmpty());
    const std::vector<std::string> expected = lines_of(read_file(step_folder / "expect.txt"));
    ASSERT_FALSE(expected.empty());
    for (const std::string& line : expected) EXPECT_THAT(log, HasSubstr(line + "\n"));
}

INSTANTIATE_TEST_SUITE_P(Steps, TutorialStep, testing::ValuesIn(step_names()));

// explore.init runs before the game's world is made: a world a script opens there is
// dropped with a warning that says where to open it, and the game goes on.
TEST(Tutorial, AWorldOpenedInExploreInitIsDroppedWithAWarning) {
    if (!can_run_games()) GTEST_SKIP() << "xdotool, Xvfb, flock and lua5.1 are needed";
    temp_folder dir;
    ASSERT_EQ(make_starter(dir), 0);
    std::ofstream(dir.file("game/game/explore.lua"), std::ios::app)
        << "function explore.init() open_world() open_area('early', 4, 4) end\n";
    const int status = run_game(dir, {"wait:- game: title open", "key:Return",
                                      "wait:- game: explore open", "sleep:0.5", "key:Escape"});
    const std::string log = dir.read("log");
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << log;
    EXPECT_THAT(faults_in(log), testing::ElementsAre("! main: a world opened while the play "
                                                     "modes were made is dropped; open it in "
                                                     "explore.open or later"));
    EXPECT_THAT(log, HasSubstr("- main: exiting"));
}

TEST(Tutorial, ShowsEveryFileOfEveryStepAsItIs) {
    const std::string text = read_file(fs::path(OSSAWAY_SOURCE_DIR) / "docs" / "tutorial.md");
    ASSERT_FALSE(text.empty());
    // A file is shown as its path in backquotes at the end of a line, a blank line, then a
    // fenced block of its whole text.
    const std::regex shown(R"re(`(docs/tutorial/[\w./-]+)`:?\n\n```\w*\n([\s\S]*?)```)re");
    std::set<std::string> files;
    for (std::sregex_iterator it(text.begin(), text.end(), shown), end; it != end; ++it) {
        const std::string path = (*it)[1].str();
        files.insert(path);
        EXPECT_EQ((*it)[2].str(), read_file(fs::path(OSSAWAY_SOURCE_DIR) / path))
            << path << " differs from the tutorial's text";
    }
    for (const std::string& step : step_names()) {
        for (const auto& entry : fs::recursive_directory_iterator(tutorial_folder / step)) {
            if (!entry.is_regular_file() || is_test_file(entry.path())) continue;
            const std::string path =
                "docs/tutorial/" + fs::relative(entry.path(), tutorial_folder).string();
            EXPECT_TRUE(files.count(path)) << "the tutorial does not show " << path;
        }
    }
}

TEST(Tutorial, TheReadmeLinksIt) {
    EXPECT_THAT(read_file(fs::path(OSSAWAY_SOURCE_DIR) / "README.md"),
                HasSubstr("(docs/tutorial.md)"));
}
