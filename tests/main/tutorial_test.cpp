// The tutorial (docs/tutorial.md) and its games: each step is the starter game with the
// files of every step up to it laid over it in order. The starter is made, the steps' tools
// run and the game is started by the shell commands the tutorial shows, run as they are
// written; each game runs headless in loose-file mode, driven by its step's drive.txt, and
// its log must hold no error or warning line and every line of its expect.txt. The
// tutorial's text must show every file of every step exactly as it is, so that neither can
// go stale without the other.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "driven_game.h"
#include "guide_text.h"
#include "support/temp_folder.h"

using testing::HasSubstr;
using testing::Not;

namespace {

namespace fs = std::filesystem;

const fs::path source_folder = OSSAWAY_SOURCE_DIR;
const fs::path tutorial_folder = source_folder / "docs" / "tutorial";

std::vector<std::string> words_of(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream in(line);
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

// The step folders ("step01", "step02", ...) in order.
std::vector<std::string> step_names() {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(tutorial_folder))
        if (entry.is_directory() && entry.path().filename().string().rfind("step", 0) == 0)
            names.insert(entry.path().filename().string());
    return {names.begin(), names.end()};
}

int step_number(const std::string& step_name) {
    return std::stoi(step_name.substr(4));
}

// The commands of the section that is no step: packing the game into archives.
constexpr int packing_section = 0;

// The command lines of the tutorial's ```sh blocks by the number of the step ("## Step N:")
// that shows them (packing_section for the section after the steps); comment lines and
// blank lines left out.
std::map<int, std::vector<std::string>> tutorial_commands() {
    std::map<int, std::vector<std::string>> commands;
    int step = 0;
    bool in_block = false;
    for (const std::string& line : split_lines(read_file(source_folder / "docs" / "tutorial.md"))) {
        if (!in_block && line.rfind("## ", 0) == 0)
            step = line.rfind("## Step ", 0) == 0 ? std::atoi(line.c_str() + 8) : 0;
        else if (!in_block && line == "```sh")
            in_block = true;
        else if (in_block && line == "```")
            in_block = false;
        else if (in_block && !line.empty() && line[0] != '#')
            commands[step].push_back(line);
    }
    return commands;
}

// The line that starts the game: its first word is the executable, and it runs no one-shot
// tool (packing runs the executable too, with -glob, as an ordinary command).
bool starts_the_game(const std::string& line) {
    const std::vector<std::string> words = words_of(line);
    return !words.empty() && fs::path(words[0]).filename() == "ossaway" &&
           std::find(words.begin(), words.end(), "-glob") == words.end();
}

// What the test reads from a step folder; the rest is the game.
bool is_test_file(const fs::path& path) {
    return path.filename() == "drive.txt" || path.filename() == "expect.txt";
}

// The drive steps of each run of the game: drive.txt's lines, runs parted by "---".
std::vector<std::vector<std::string>> runs_of(const std::string& drive) {
    std::vector<std::vector<std::string>> runs(1);
    for (const std::string& line : split_lines(drive)) {
        if (line == "---")
            runs.emplace_back();
        else if (!line.empty())
            runs.back().push_back(line);
    }
    return runs;
}

std::string shell_quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

bool can_run_games() {
    return can_drive() && std::system("command -v lua5.1 >/dev/null") == 0;
}

// A temporary folder that stands in for the engine's folder after the README's set-up, so
// that the tutorial's commands run in it unchanged: its tools, docs and sample are links to
// the source tree's, and its build is a link to the folder of the built executable. The
// games write into it, never into the source tree. Its file "log" gathers the commands' and
// the games' output.
class engine_folder {
  public:
    engine_folder() {
        for (const char* name : {"tools", "docs", "sample"})
            fs::create_directory_symlink(source_folder / name, dir.path() / name);
        fs::create_directory_symlink(fs::path(OSSAWAY_EXECUTABLE).parent_path(),
                                     dir.path() / "build");
    }

    // Runs the tutorial's command lines, all but the one that starts the game, in one shell
    // from the folder (the engine's folder, then the game's), stopping at the first that
    // fails; the folder the shell ends in becomes the game's (step 1's "cd").
    int run(const fs::path& from, const std::vector<std::string>& lines) {
        std::string script = "set -e\nexport XDG_DATA_HOME=" + shell_quoted(dir.file("xdg")) +
                             " SDL_AUDIODRIVER=dummy\ncd " + shell_quoted(from.string()) + "\n";
        for (const std::string& line : lines)
            if (!starts_the_game(line)) script += line + "\n";
        script += "pwd > " + shell_quoted(dir.file("game_folder")) + "\n";
        const int status = std::system(
            ("bash -c " + shell_quoted(script) + " >> " + shell_quoted(dir.file("log")) + " 2>&1")
                .c_str());
        std::string folder = dir.read("game_folder");
        while (!folder.empty() && folder.back() == '\n') folder.pop_back();
        game = folder;
        return status;
    }

    // The starter game: the commands of step 1.
    int make_starter() { return run(dir.path(), commands[1]); }

    // The game of a step: the starter with the files of every step up to it laid over it in
    // order, then the later steps' commands (the hut's tool) run in the game's folder.
    int make_step(const std::string& last) {
        if (const int status = make_starter()) return status;
        std::vector<std::string> later;
        for (const std::string& step : step_names()) {
            for (const auto& entry : fs::recursive_directory_iterator(tutorial_folder / step)) {
                if (!entry.is_regular_file() || is_test_file(entry.path())) continue;
                const fs::path to = game / fs::relative(entry.path(), tutorial_folder / step);
                fs::create_directories(to.parent_path());
                fs::copy_file(entry.path(), to, fs::copy_options::overwrite_existing);
            }
            const std::vector<std::string>& lines = commands[step_number(step)];
            if (step_number(step) > 1) later.insert(later.end(), lines.begin(), lines.end());
            if (step == last) break;
        }
        return run(game, later);
    }

    // Runs the game once with the command line of step 1 (or of `section`) as written, in
    // the game's folder. The
    // game waits for keys, so the command is started through the driver, which types the
    // steps into its window and ends it; the driver's waits bound the run. The display is a
    // private Xvfb, the sound the dummy driver, the per-user folder one of the test's own.
    int play(const std::vector<std::string>& steps, int section = 1) {
        std::string line;
        for (const std::string& candidate : commands[section])
            if (starts_the_game(candidate)) line = candidate;
        const std::vector<std::string> words = words_of(line);
        if (words.empty()) return -1;
        std::string command = "cd " + shell_quoted(game.string()) +
                              " && env XDG_DATA_HOME=" + shell_quoted(dir.file("xdg")) +
                              " SDL_AUDIODRIVER=dummy '" +
                              OSSAWAY_WITH_DISPLAY "' '" OSSAWAY_DRIVER "' " +
                              shell_quoted(words[0]) + " .";
        for (std::size_t i = 1; i < words.size(); ++i) command += " " + shell_quoted(words[i]);
        command += " --";
        for (const std::string& step : steps) command += " " + shell_quoted(step);
        command +=
            "; status=$?; cat out.txt >> " + shell_quoted(dir.file("log")) + "; exit $status";
        return std::system(command.c_str());
    }

    temp_folder dir;
    fs::path game;
    std::map<int, std::vector<std::string>> commands = tutorial_commands();
};

// The lines of the log that report an error, a warning or a damaged archive.
std::vector<std::string> faults_in(const std::string& log) {
    std::vector<std::string> faults;
    for (const std::string& line : split_lines(log))
        if (!line.empty() && (line[0] == '*' || line[0] == '!' || line[0] == '&'))
            faults.push_back(line);
    return faults;
}

bool exited_cleanly(int status) {
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class TutorialStep : public testing::TestWithParam<std::string> {};

}  // namespace

TEST_P(TutorialStep, RunsWithoutErrorOrWarningAndLogsItsLines) {
    if (!can_run_games()) GTEST_SKIP() << "xdotool, Xvfb and lua5.1 are needed";
    engine_folder engine;
    ASSERT_EQ(engine.make_step(GetParam()), 0) << engine.dir.read("log");

    const fs::path step_folder = tutorial_folder / GetParam();
    for (const auto& steps : runs_of(read_file(step_folder / "drive.txt")))
        ASSERT_TRUE(exited_cleanly(engine.play(steps))) << engine.dir.read("log");
    const std::string log = engine.dir.read("log");
    EXPECT_THAT(faults_in(log), testing::IsEmpty());
    const std::vector<std::string> expected = split_lines(read_file(step_folder / "expect.txt"));
    ASSERT_FALSE(expected.empty());
    for (const std::string& line : expected) EXPECT_THAT(log, HasSubstr(line + "\n"));
}

INSTANTIATE_TEST_SUITE_P(Steps, TutorialStep, testing::ValuesIn(step_names()));

// Step 1 makes the starter game and starts the engine once. The README's set-up puts nothing
// on the path, so a bare "ossaway" would not be found: the engine is named by a path.
TEST(Tutorial, StepOneMakesTheGameAndStartsTheEngineByItsPath) {
    const std::vector<std::string> lines = tutorial_commands()[1];
    ASSERT_THAT(lines, testing::Contains(testing::StartsWith("tools/new-game.sh ")));
    ASSERT_EQ(std::count_if(lines.begin(), lines.end(), starts_the_game), 1);
    for (const std::string& line : lines) {
        if (starts_the_game(line)) {
            EXPECT_THAT(words_of(line)[0], HasSubstr("/"));
        }
    }
}

// Only the current area is drawn and the camera cannot centre near an area's west edge: the
// crossing sets the player down where the camera centres on it, not beside empty sky.
TEST(Tutorial, TheCameraCentresOnThePlayerAfterTheCrossing) {
    if (!can_run_games()) GTEST_SKIP() << "xdotool, Xvfb and lua5.1 are needed";
    engine_folder engine;
    ASSERT_EQ(engine.make_step("step07"), 0) << engine.dir.read("log");
    // The camera takes a warp at its next update: the game step after the crossing tells.
    std::ofstream(engine.game / "game/wood.lua", std::ios::app)
        << "local crossing, area = wood.update, nil\n"
           "function wood.update(dt)\n"
           "    if area and area ~= player.area then\n"
           "        local cx, cy = get_camera_center()\n"
           "        local px, py = player.position()\n"
           "        local off = math.abs(cx - px) + math.abs(cy - py)\n"
           "        say(off < 0.5 and 'camera on the player' or 'camera ' .. off .. ' off')\n"
           "    end\n"
           "    area = player.area\n"
           "    crossing(dt)\n"
           "end\n";
    const int status =
        engine.play({"wait:- game: title open", "key:Return", "wait:- game: wood built",
                     "down:Right", "wait:- game: player crosses into the wood", "up:Right",
                     "next:- game: camera ", "key:Escape"});
    const std::string log = engine.dir.read("log");
    ASSERT_TRUE(exited_cleanly(status)) << log;
    EXPECT_THAT(log, HasSubstr("- game: camera on the player\n"));
}

// explore.init runs before the game's world is made: a world a script opens there is
// dropped with a warning that says where to open it, and the game goes on.
TEST(Tutorial, AWorldOpenedInExploreInitIsDroppedWithAWarning) {
    if (!can_run_games()) GTEST_SKIP() << "xdotool, Xvfb and lua5.1 are needed";
    engine_folder engine;
    ASSERT_EQ(engine.make_starter(), 0) << engine.dir.read("log");
    std::ofstream(engine.game / "game/explore.lua", std::ios::app)
        << "function explore.init() open_world() open_area('early', 4, 4) end\n";
    const int status = engine.play(
        {"wait:- game: title open", "key:Return", "wait:- game: explore open", "key:Escape"});
    const std::string log = engine.dir.read("log");
    ASSERT_TRUE(exited_cleanly(status)) << log;
    EXPECT_THAT(faults_in(log), testing::ElementsAre("! main: a world opened while the play "
                                                     "modes were made is dropped; open it in "
                                                     "explore.open or later"));
    EXPECT_THAT(log, HasSubstr("- main: exiting"));
}

// The packing section's commands, run as written on the last step's game after it ran once
// loose (as a writer runs it), give a folder of archives alone that the game starts from.
// The files of world/ are not what a packed game reads, and each of the archives is needed.
TEST(Tutorial, PackingGivesAGameThatStartsFromItsArchivesAlone) {
    if (!can_run_games()) GTEST_SKIP() << "xdotool, Xvfb and lua5.1 are needed";
    engine_folder engine;
    ASSERT_EQ(engine.make_step(step_names().back()), 0) << engine.dir.read("log");
    const std::vector<std::string> new_game = {
        "wait:- game: title open",           "key:a",     "key:n", "key:n", "key:Return",
        "wait:- game: villager walks leg 1", "key:Escape"};
    ASSERT_TRUE(exited_cleanly(engine.play(new_game))) << engine.dir.read("log");
    ASSERT_THAT(engine.dir.read("log"), HasSubstr("- game: places drawn and saved\n"));
    const fs::path loose = engine.game;
    ASSERT_TRUE(fs::exists(loose / "world/wood/places.dat")) << engine.dir.read("log");
    ASSERT_EQ(engine.run(loose, engine.commands[packing_section]), 0) << engine.dir.read("log");
    const fs::path packed = engine.game;
    std::set<std::string> shipped;
    for (const auto& entry : fs::directory_iterator(packed))
        shipped.insert(entry.path().filename().string());
    EXPECT_EQ(shipped,
              (std::set<std::string>{"data.glob", "icon.png", "music.glob", "world.glob"}));

    // The places come from world.glob, even where world/ holds other files under their names.
    std::ofstream(engine.dir.file("log"), std::ios::trunc);
    ASSERT_TRUE(exited_cleanly(engine.play(new_game, packing_section))) << engine.dir.read("log");
    fs::create_directories(packed / "world/wood");
    std::ofstream(packed / "world/wood/places.dat") << "not what the game saved";
    ASSERT_TRUE(exited_cleanly(engine.play(new_game, packing_section))) << engine.dir.read("log");
    const std::string log = engine.dir.read("log");
    EXPECT_THAT(faults_in(log), testing::IsEmpty()) << log;
    EXPECT_THAT(log, Not(HasSubstr("places drawn")));
    EXPECT_THAT(log, HasSubstr("- game: route from the well to the glade: 2 legs\n"));

    const std::pair<const char*, const char*> needed[] = {
        {"data.glob", "* loader add glob fatal: couldn't open glob ``data.glob''"},
        {"world.glob", "* loader add glob fatal: couldn't open glob ``world.glob''"},
        {"music.glob", "* main fatal: couldn't initialize music"},
    };
    for (const auto& [archive, line] : needed) {
        SCOPED_TRACE(archive);
        fs::rename(packed / archive, packed / "aside");
        std::ofstream(engine.dir.file("log"), std::ios::trunc);
        EXPECT_FALSE(exited_cleanly(engine.play({std::string("wait:") + line}, packing_section)));
        EXPECT_THAT(engine.dir.read("log"), HasSubstr(std::string(line) + "\n"));
        fs::rename(packed / "aside", packed / archive);
    }
}

TEST(Tutorial, ShowsEveryFileOfEveryStepAsItIs) {
    const std::string text = read_file(source_folder / "docs" / "tutorial.md");
    ASSERT_FALSE(text.empty());
    // A file is shown as its path in backquotes at the end of a line, a blank line, then a
    // fenced block of its whole text.
    const std::regex shown(R"re(`(docs/tutorial/[\w./-]+)`:?\n\n```\w*\n([\s\S]*?)```)re");
    std::set<std::string> files;
    for (std::sregex_iterator it(text.begin(), text.end(), shown), end; it != end; ++it) {
        const std::string path = (*it)[1].str();
        files.insert(path);
        EXPECT_EQ((*it)[2].str(), read_file(source_folder / path))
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
    EXPECT_THAT(read_file(source_folder / "README.md"), HasSubstr("(docs/tutorial.md)"));
}
