// End-to-end runs of the game on the packed sample game, each under its own private X
// display, with keys and clicks sent by xdotool: start-up to the explore mode and back out,
// a recording and its playback, and a damaged archive.
#include "driven_game.h"
#include "guide_text.h"
#include "support/asset_bytes.h"
#include "support/temp_folder.h"
#include "util/picture_decode.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

using testing::HasSubstr;
using testing::Not;

namespace {

struct game_run {
    int exit_code;
    std::string output;
};

// The sample game's archives in a fresh folder, with the per-user folder inside it.
class GameRun : public testing::Test {
  protected:
    void SetUp() override {
        if (!can_drive()) GTEST_SKIP() << "xdotool and Xvfb are needed";
        copy_sample_archives(dir);
    }

    // `environment` holds more NAME=value words for the X server and the game.
    game_run play(const std::string& arguments, const std::vector<std::string>& steps,
                  const std::string& environment = "") {
        std::string command = under_display(
            dir, "'" OSSAWAY_DRIVER "' '" OSSAWAY_EXECUTABLE "' . " + arguments + " --",
            environment);
        for (const std::string& step : steps) command += " '" + step + "'";
        const int status = std::system(command.c_str());
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1000, dir.read("out.txt")};
    }

    std::string trace() const { return dir.read("xdg/Ossaway/2002/trace.txt"); }

    temp_folder dir;
};

// Title, story skipped, a walk to the left until the meadow's west edge stops it, a click on
// the player and Escape. The walk ends at the edge however late the key's release comes, so
// the player stands at one place on a busy machine as on an idle one.
const std::vector<std::string> walk_and_quit = into_explore({
    "down:Left",
    "next:- game: walk LEFT blocked at 0.50 8.00",
    "up:Left",
    // The camera eases after the player: the click waits until it has stopped.
    "next:- game: view settles",
    // The camera cannot centre so near the west edge: the player stands left of the view's
    // middle, its body a little above its feet.
    "click:265,282",
    "next:- game: picked player",
    "key:Escape",
});

// Each text must appear after the one before it.
void expect_in_order(const std::string& text, const std::vector<std::string>& pieces) {
    size_t at = 0;
    for (const std::string& piece : pieces) {
        const size_t found = text.find(piece, at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << piece;
        at = found + piece.size();
    }
}

}  // namespace

// A clicked thing's name is read at a glance and goes by itself a few seconds later, and T
// lets an hour of the day pass, so that a player need not wait 40 minutes for the night.
TEST_F(GameRun, AClickedNameGoesByItselfAndTLetsAnHourPass) {
    const game_run r =
        play("-skip-starter -windowed -res 800x600",
             into_explore({"next:- game: view settles", "click:400,285", "next:- game: name hidden",
                           "key:t", "next:- game: an hour passes", "key:Escape"}));
    ASSERT_EQ(r.exit_code, 0) << r.output;
    expect_in_order(r.output, {"- game: picked player", "- game: shown This is you",
                               "- game: name hidden", "- game: an hour passes: "});
}

// A continued game takes up the hour it was saved at, not the new game's 9.5 h: three hours
// pass before the save, and the first hour that passes after the continue comes an hour
// (and the few seconds of play between them) after the last one before it.
TEST_F(GameRun, AContinuedGameKeepsTheHourItWasSavedAt) {
    const std::vector<std::string> an_hour_passes = {"key:t", "next:- game: an hour passes"};
    std::vector<std::string> steps = into_explore({"next:- game: view settles"});
    for (int hour = 0; hour < 3; ++hour)
        steps.insert(steps.end(), an_hour_passes.begin(), an_hour_passes.end());
    steps.push_back("key:Escape");
    const game_run saved = play("-skip-starter -windowed -res 800x600", steps);
    ASSERT_EQ(saved.exit_code, 0) << saved.output;
    const game_run continued =
        play("-skip-starter -windowed -res 800x600",
             {"wait:- game: title open", "key:Tab", "wait:- game: explore open",
              "next:- game: view settles", "key:t", "next:- game: an hour passes", "key:Escape"});
    ASSERT_EQ(continued.exit_code, 0) << continued.output;
    const auto hours = [](const std::string& output) {
        std::vector<double> passed;
        const std::string line = "- game: an hour passes: ";
        for (size_t at = output.find(line); at != std::string::npos; at = output.find(line, at + 1))
            passed.push_back(std::stod(output.substr(at + line.size())));
        return passed;
    };
    const std::vector<double> before = hours(saved.output), after = hours(continued.output);
    ASSERT_EQ(before.size(), 3u) << saved.output;
    ASSERT_EQ(after.size(), 1u) << continued.output;
    // The new game started at 9.5 h, a slot without a clock of its own.
    EXPECT_GE(before.front(), 10.5);
    EXPECT_LT(before.front(), 11);
    EXPECT_GE(after.front() - before.back(), 1.0) << saved.output << continued.output;
    EXPECT_LT(after.front() - before.back(), 1.5) << saved.output << continued.output;
}

// A window larger than the private display's default screen is cut at the screen's edges;
// a screen of the window's size takes it whole.
TEST_F(GameRun, AScreenOfTheWindowsSizeTakesItsScreenshotWhole) {
    if (std::system("command -v import >/dev/null") != 0) GTEST_SKIP() << "import is needed";
    const game_run r =
        play("-skip-starter -windowed -res 1920x1080",
             {"wait:- game: title open", "shot:title.png", "key:Escape"}, "SCREEN_SIZE=1920x1080");
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const std::string png = dir.read("title.png");
    picture_header header;
    std::string problem;
    ASSERT_TRUE(
        read_picture_header(std::vector<unsigned char>(png.begin(), png.end()), header, problem))
        << problem;
    EXPECT_EQ(header.width, 1920);
    EXPECT_EQ(header.height, 1080);
    EXPECT_THAT(folded_section("## Checking a game without a screen"),
                HasSubstr("The server's screen is 1024x768: a larger window is cut at the "
                          "screen's edges, and so is a screenshot of it. For such a window the "
                          "caller gives the screen its size, `SCREEN_SIZE=1920x1080 "
                          "tools/with-display.sh <command>`"));
}

TEST_F(GameRun, ReachesExploreMovesThePlayerAndQuitsOnEscape) {
    const game_run r = play("-skip-starter -windowed -res 800x600", walk_and_quit);
    ASSERT_EQ(r.exit_code, 0) << r.output;
    EXPECT_THAT(r.output, HasSubstr("- game: walk LEFT from 8.00 8.00"));
    // The meadow's places come from the places file packed into world.glob.
    EXPECT_THAT(r.output, HasSubstr("- game: places read 9"));
    EXPECT_THAT(r.output, HasSubstr("- game: stop LEFT at 0.50 8.00"));
    // The villager's path mover brings it to its first point, and it turns for the second.
    EXPECT_THAT(r.output, HasSubstr("- game: villager walks to 14.5 6.5"));
    // The camera follows the player as far as it may, so the click lands on it.
    EXPECT_THAT(r.output, HasSubstr("- game: picked player"));
    // Escape saves, says so on the view and in the log, and quits a moment later.
    expect_in_order(r.output, {"- game: explore quit", "- game: Game saved in slot 1"});
    expect_in_order(trace(), {"- main: initializing RN",
                              "- main: initializing SDL",
                              "- main: parsing commandline",
                              "- main: loading options",
                              "- main: saving options",
                              "- main: initializing file glob managers; transparent? 0",
                              "- main: setting keyboard",
                              "- main: opening screen",
                              "- --- screen res (800,600) fullscreen? 0",
                              "- main: opening audio",
                              "- main: opening script",
                              "- main: opening control",
                              "- main: seed value is ",
                              "- main: setting window manager chrome",
                              "- main: preloading wav files",
                              "- --- 8 to load",
                              "- main: preloading image files",
                              "- --- 31 to load",
                              "- main: setting texture downscaler = 1",
                              "- main: checking for corrupted save files",
                              "- main: entering control loop",
                              "- main: io failures? 0",
                              "- main: reset flag set, initializing game and so forth",
                              "- main: clearing preload image handles",
                              "- main: clearing preload sample handles",
                              "- main: closing explore",
                              "- main: closing world",
                              "- main: deleting control",
                              "- main: closing playmode",
                              "- main: turning off mixer",
                              "- main: audio paused, calling mixer stop",
                              "- main: stopping music",
                              "- main: mixer stopped, closing audio",
                              "- main: clearing fonts",
                              "- main: deleting file glob managers",
                              "- main: freeing lua state",
                              "- main: quitting SDL",
                              "- main: final tracer dump",
                              "- main: closing tracers",
                              "- main: exiting"});
    // The game was saved on the way out, so the title now offers to continue it, and the
    // player stands where the walk ended.
    EXPECT_TRUE(std::filesystem::exists(dir.file("xdg/Ossaway/2002/savegame1.dat")));
    const game_run again = play("-skip-starter -windowed",
                                {"wait:- game: title open", "key:Tab", "wait:- game: explore open",
                                 "key:Right", "next:- game: walk RIGHT from ", "key:Escape"});
    ASSERT_EQ(again.exit_code, 0) << again.output;
    expect_in_order(again.output,
                    {"- game: title continue 1", "saveslot is active, loading from file",
                     "- game: explore open", "- game: walk RIGHT from 0.50 8.00"});
}

// Letters go to the name box even where a button once took one as its shortcut.
TEST_F(GameRun, LettersTypedOnTheTitleGoToTheNameBox) {
    const std::vector<std::string> keys = {"wait:- game: title open",
                                           "key:c",
                                           "key:q",
                                           "key:s",
                                           "key:Return",
                                           "wait:- game: story open",
                                           "key:Return",
                                           "wait:- game: story shown",
                                           "key:Return",
                                           "wait:- game: explore open",
                                           "key:Escape"};
    const game_run r = play("-skip-starter -windowed", keys);
    ASSERT_EQ(r.exit_code, 0) << r.output;
    expect_in_order(r.output, {"- game: title start in slot 1", "- game: player name Wanderercqs"});
    // A saved game to continue makes the title offer its button too; letters still type.
    const game_run again = play("-skip-starter -windowed", keys);
    ASSERT_EQ(again.exit_code, 0) << again.output;
    EXPECT_THAT(again.output, Not(HasSubstr("title continue")));
    expect_in_order(again.output, {"- game: player name Wanderercqs"});
}

TEST_F(GameRun, WadingThroughThePondGivesThePlayerRipples) {
    // The walk east from the start crosses the pond at (20, 8), however fast it goes.
    const game_run r = play("-skip-starter -windowed -res 800x600",
                            into_explore({"down:Right", "next:- game: into the pond", "up:Right",
                                          "next:- game: stop RIGHT", "key:Escape"}));
    ASSERT_EQ(r.exit_code, 0) << r.output;
    EXPECT_THAT(r.output, HasSubstr("- game: into the pond"));
    // The brook's sound and the player's ripples are renderables: none of them complains.
    std::istringstream lines(r.output);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("* ", 0) == 0 || line.rfind("! ", 0) == 0) {
            EXPECT_THAT(line, Not(HasSubstr("renderable")));
        }
}

TEST_F(GameRun, ThePlayerWalksIntoTheWoodWhereTheDeerCrossedBeforeItAndBack) {
    // The deer's route runs over the gateway graph packed into world.glob: a leg in the
    // meadow to the border and one in the wood to the clearing. Only the player's area moves,
    // so the deer crosses while the player is still in the meadow and finishes its walk once
    // the player has followed it. Walking west from the wood's border leads back.
    const game_run r =
        play("-skip-starter -windowed",
             into_explore({"wait:- game: deer crosses into wood", "down:Right",
                           "next:- game: area wood", "next:- game: place link_west", "up:Right",
                           "wait:- game: deer reaches clearing", "wait:- game: told line replaced",
                           "down:Left", "wait:- game: area meadow", "up:Left", "key:Escape"}));
    ASSERT_EQ(r.exit_code, 0) << r.output;
    EXPECT_THAT(r.output, HasSubstr("- game: wood places read 2"));
    expect_in_order(
        r.output,
        {"- game: deer route pond to clearing: meadow ", ", wood ",
         "- game: deer walks leg 1 in meadow", "- game: deer crosses into wood",
         "- game: deer walks leg 2 in wood", "- game: walk RIGHT", "- game: story east edge",
         "- game: area wood", "- game: place link_west", "- game: story wood edge",
         "- game: deer reaches clearing", "- game: walk LEFT", "- game: area meadow"});
    EXPECT_THAT(r.output, Not(HasSubstr("build path fatal")));
    // The meadow's line, told just before the crossing, stays up through it until it could be
    // read (its letters at 0.04 s each and 3 s more) before the wood's line replaces it.
    const size_t replaced = r.output.find("- game: told line replaced after ");
    ASSERT_NE(replaced, std::string::npos);
    EXPECT_GE(std::stod(r.output.substr(replaced + 33)), 5.0);
}

TEST_F(GameRun, TheMeadowMovesAndItsGrassSwaysUntilItSettles) {
    // The bird, the leaf and the ball get their movers as the meadow is made; the grass stands
    // two tiles west of the start. The walk ends in it or, when the key's release comes late,
    // past it: the grass settles once nothing pushes it, wherever the walk ended.
    const game_run r = play("-skip-starter -windowed",
                            into_explore({"down:Left", "next:- game: grass sways", "up:Left",
                                          "next:- game: grass settles", "key:Escape"}));
    ASSERT_EQ(r.exit_code, 0) << r.output;
    expect_in_order(r.output, {"- game: bird orbits", "- game: leaf hovers", "- game: ball jumps",
                               "- game: walk LEFT", "- game: grass sways",
                               "- game: grass settles"});
    EXPECT_THAT(r.output, HasSubstr("- game: stop LEFT"));
}

TEST_F(GameRun, RecordingPlaysBackWithTheSameScriptLines) {
    const game_run recorded = play("-skip-starter -windowed -record replay.dat", walk_and_quit);
    ASSERT_EQ(recorded.exit_code, 0) << recorded.output;
    std::filesystem::remove(dir.file("xdg/Ossaway/2002/savegame1.dat"));

    const game_run replayed = play("-skip-starter -windowed -playback replay.dat", {});
    ASSERT_EQ(replayed.exit_code, 0) << replayed.output;
    EXPECT_THAT(replayed.output, Not(HasSubstr("error in replay command stream")));
    EXPECT_THAT(replayed.output, Not(HasSubstr("error in command stream")));
    EXPECT_THAT(replayed.output, HasSubstr("- control open: playing back ``replay.dat''"));
    EXPECT_FALSE(game_lines(recorded.output).empty());
    EXPECT_EQ(game_lines(replayed.output), game_lines(recorded.output));
    EXPECT_THAT(replayed.output, HasSubstr("- main: exiting"));

    const game_run dumped = play("-skip-starter -dumpreplay replay.dat 0 100000000", {});
    EXPECT_EQ(dumped.exit_code, 0) << dumped.output;
    EXPECT_THAT(dumped.output, HasSubstr("- control open: dumping..."));
    EXPECT_THAT(dumped.output, HasSubstr(",next_frame"));
    EXPECT_THAT(dumped.output, HasSubstr("- control open: dump finished!"));

    const game_run short_dump = play("-skip-starter -windowed -dumpreplay replay.dat 5", {});
    EXPECT_EQ(short_dump.exit_code, 255) << short_dump.output;
    expect_in_order(short_dump.output,
                    {"* control open fatal: can't dump replay, you must specify start and end",
                     "* main: could not open control"});
}

TEST_F(GameRun, ThePondAndTheFlagAreNamedWhenClicked) {
    // The camera stands still over the player's start, so the flag's cloth and the pond's
    // middle keep their places in the view.
    const game_run r = play("-skip-starter -windowed -res 800x600",
                            into_explore({"next:- game: view settles", "click:292,137",
                                          "next:- game: shown This is the flag", "click:730,300",
                                          "next:- game: shown This is the pond", "key:Escape"}));
    ASSERT_EQ(r.exit_code, 0) << r.output;
    // Each is named as a player calls it, not by its sprite's name.
    expect_in_order(r.output,
                    {"- game: picked flag", "- game: shown This is the flag", "- game: picked pond",
                     "- game: shown This is the pond", "- game: Game saved in slot 1"});
}

TEST_F(GameRun, TheHouseDoorFacesTheCameraAndOpensWhenClicked) {
    // Walked into the meadow's south-west corner, where the edges stop it whatever the
    // speed, the player sees the house's south wall with its door east of it; the camera has
    // settled on the player, so the door keeps its place in the view.
    const std::vector<std::string> steps =
        into_explore({"down:Left", "next:- game: walk LEFT blocked", "up:Left", "down:Down",
                      "next:- game: walk DOWN blocked", "up:Down", "next:- game: view settles",
                      "click:537,250", "next:- game: the door opens", "key:Escape"});
    const game_run r = play("-skip-starter -windowed -res 800x600", steps);
    ASSERT_EQ(r.exit_code, 0) << r.output;
    expect_in_order(r.output, {"- game: stop DOWN at 0.50 23.50", "- game: picked door",
                               "- game: the door opens", "- game: shown This is the house's door",
                               "- game: Game saved in slot 1"});
}

TEST_F(GameRun, FlippedArchiveByteShowsTheFailureScreenAfterTheLoop) {
    // Flip a byte inside the last stored file, which the game reads only once it runs.
    std::fstream glob(dir.file("data.glob"), std::ios::in | std::ios::out | std::ios::binary);
    glob.seekg(0, std::ios::end);
    const std::streamoff size = glob.tellg();
    ASSERT_GT(size, 64);
    glob.seekg(size / 2);
    const char old = static_cast<char>(glob.get());
    glob.seekp(size / 2);
    glob.put(static_cast<char>(old ^ 0x5a));
    glob.close();

    const game_run validated = play("-validate", {});
    EXPECT_NE(validated.exit_code, 0) << validated.output;
    EXPECT_THAT(validated.output, HasSubstr("! main: validate failed for data glob"));

    const game_run r = play("-skip-starter -windowed",
                            {"wait:- main: showing serious error screen", "key:Escape"});
    EXPECT_EQ(r.exit_code, 0) << r.output;
    expect_in_order(r.output, {"- main: deleting control",
                               "! main: IO failure detected, showing IO failure message",
                               "- main: closing playmode", "- main: exiting"});
}

// audio.raw takes the sound-effect mix only while frames are dumped, which F11 switches
// during a playback: a run without it stays empty, screenshots or not.
TEST_F(GameRun, AudioDumpStaysEmptyWithoutFrameDumpingAndEscapeQuitsTheTitle) {
    for (const std::string more : {"", " -screenshotdump"}) {
        SCOPED_TRACE(more);
        const game_run r = play("-skip-starter -windowed -dumpaudio -goslow" + more,
                                {"wait:- game: title open", "key:Escape"});
        ASSERT_EQ(r.exit_code, 0) << r.output;
        expect_in_order(r.output,
                        {"- main: audio dumping enabled",
                         "- main: goslow specified; framerate will be driven low",
                         "- main: opening audio", "- game: title quit", "- main: exiting"});
        ASSERT_TRUE(std::filesystem::exists(dir.file("audio.raw")));
        EXPECT_EQ(std::filesystem::file_size(dir.file("audio.raw")), 0u);
    }
}

TEST_F(GameRun, AudioDumpTakesTheMixWhileF11DumpsFramesInAPlayback) {
    // The recording runs through the story into the explore mode, so that the playback goes
    // on well past the title, where F11 is pressed.
    const game_run recorded =
        play("-skip-starter -windowed -record replay.dat", into_explore({"key:Escape"}));
    ASSERT_EQ(recorded.exit_code, 0) << recorded.output;
    const game_run replayed = play("-skip-starter -windowed -dumpaudio -playback replay.dat",
                                   {"wait:- game: title open", "key:F11"});
    ASSERT_EQ(replayed.exit_code, 0) << replayed.output;
    // Stereo 16-bit frames at 44,100 a second, for the playback's length only: the recorded
    // run lasts a few seconds of game time quiet, and more on a busy machine, where its waits
    // for the game's lines take longer; a minute bounds it either way.
    const std::uintmax_t size = std::filesystem::file_size(dir.file("audio.raw"));
    EXPECT_GT(size, 0u);
    EXPECT_EQ(size % 4, 0u);
    EXPECT_LT(size, 4u * 44100 * 60);

    // No picture is written: each dumped frame, 30 a second of what the dump's sound holds,
    // is one warning line, and those and the playback's own are the only "!" or "*" lines.
    const std::string dumped =
        "! jpeghelp warning: save_jpeg not supported on Linux or macOS, "
        "not saving dump/frame";
    std::istringstream lines(replayed.output);
    int frames = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(dumped, 0) == 0) {
            EXPECT_EQ(line, dumped + std::to_string(1000000 + frames) + ".jpg");
            ++frames;
        } else if (line[0] == '!' || line[0] == '*') {
            EXPECT_TRUE(line.rfind("! playcontroller playback poll event warning: ", 0) == 0 ||
                        line.rfind("! --- repeated ", 0) == 0)
                << line;
        }
    }
    EXPECT_NEAR(frames, 30.0 * size / (4 * 44100), 2.0) << replayed.output;
    EXPECT_FALSE(std::filesystem::exists(dir.file("dump")));
    const std::string readme = folded_readme();
    EXPECT_THAT(readme, HasSubstr("each frame it would dump, 30 a second of the playback, logs "
                                  "one \"!\" line, \"" +
                                  dumped + "N.jpg\" (N counts up from 1000000)"));
}

// Sound files whose headers once crashed the game while it preloaded them, packed into
// data.glob in place of the sample's own: each is refused with its line and the game
// reaches its title.
TEST_F(GameRun, HostileSoundFilesInTheArchiveAreRefusedAndTheTitleOpens) {
    const std::filesystem::path sample = dir.path() / "sample";
    std::filesystem::copy(OSSAWAY_SAMPLE_FOLDER, sample, std::filesystem::copy_options::recursive);
    const std::string values = asset_bytes::s16({1, 2, 3, 4, 5, 6, 7, 8});
    const std::vector<std::pair<std::string, std::string>> sounds = {
        {"click.wav", asset_bytes::wav(1, 1, 16, values)},
        {"step.wav", std::string("\x52\xff\x00\x00\x57\x41\x56\x45\x05\x40\xbf\xf0", 12)},
        {"pick.wav", asset_bytes::wav(1, 2000000000, 16, values)},
    };
    for (const auto& [name, bytes] : sounds)
        std::ofstream(sample / "data/sound" / name, std::ios::binary | std::ios::trunc) << bytes;
    const std::string pack = "'" OSSAWAY_PACKER "' '" OSSAWAY_EXECUTABLE "' '" + sample.string() +
                             "' '" + dir.path().string() + "' > /dev/null";
    ASSERT_EQ(std::system(pack.c_str()), 0);
    const game_run r = play("-skip-starter -windowed", {"wait:- game: title open", "key:Escape"});
    ASSERT_EQ(r.exit_code, 0) << r.output;
    expect_in_order(r.output, {"* sample create fatal: can't convert audio (format 32784, "
                               "channels 1, rate 1) to 16-bit mono at 44100 Hz",
                               "load sample fatal: SDL_LoadWAV_RW failed loading "
                               "``data/sound/step.wav''",
                               "* sample create fatal: can't convert audio (format 32784, "
                               "channels 1, rate 2000000000) to 16-bit mono at 44100 Hz",
                               "- game: title quit", "- main: exiting"});
}

TEST_F(GameRun, CtrlCAndTermCloseTheSetupDialogAndEndTheProgram) {
    for (const char* signal : {"INT", "TERM"}) {
        SCOPED_TRACE(signal);
        const game_run r =
            play("-windowed", {"window:Ossaway - Setup Options", std::string("signal:") + signal});
        EXPECT_EQ(r.exit_code, 0) << r.output;
        expect_in_order(trace(), {"- main: opening starter", "! main: exiting from starter"});
    }
}

// An archive that cannot be opened ends start-up before the window opens, with its lines on
// standard output and in trace.txt; -validate names it too. Without a display: none is needed.
struct broken_archive {
    const char* archive;
    bool empty;  // otherwise cut to half its size, which cuts off its index
    std::vector<std::string> lines;
};

TEST(GameStart, ABrokenArchiveEndsStartUpBeforeTheWindowWithMinusOne) {
    const broken_archive cases[] = {
        {"world.glob",
         true,
         {"* fileglob open fatal: empty glob file",
          "* loader add glob fatal: couldn't open glob ``world.glob''",
          "* main fatal: couldn't initialize loader"}},
        {"data.glob",
         true,
         {"* fileglob open fatal: empty glob file",
          "* loader add glob fatal: couldn't open glob ``data.glob''",
          "* main fatal: couldn't initialize loader"}},
        {"world.glob",
         false,
         {"& cannot read block for world.glob",
          "* loader add glob fatal: couldn't open glob ``world.glob''",
          "* main fatal: couldn't initialize loader"}},
        {"data.glob",
         false,
         {"& cannot read block for data.glob",
          "* loader add glob fatal: couldn't open glob ``data.glob''",
          "* main fatal: couldn't initialize loader"}},
        {"music.glob",
         false,
         {"& cannot read block for music.glob", "* main fatal: couldn't initialize music"}},
    };
    for (const broken_archive& broken : cases) {
        const std::string archive = broken.archive;
        SCOPED_TRACE(archive + (broken.empty ? " empty" : " cut"));
        temp_folder dir;
        copy_sample_archives(dir);
        const std::filesystem::path path = dir.file(archive);
        std::filesystem::resize_file(path, broken.empty ? 0 : std::filesystem::file_size(path) / 2);
        const run_result started = run_ossaway(dir, "-skip-starter");
        EXPECT_EQ(started.exit_code, 255);
        const std::string& output = started.output;
        std::vector<std::string> lines;
        for (const std::string& line : broken.lines) lines.push_back(line + "\n");
        expect_in_order(output, lines);
        EXPECT_THAT(dir.read("xdg/Ossaway/2002/trace.txt"), HasSubstr(broken.lines.back() + "\n"));
        EXPECT_THAT(output, Not(HasSubstr("- main: opening screen")));

        const run_result validated = run_ossaway(dir, "-validate");
        EXPECT_EQ(validated.exit_code, 255);
        const std::string name = archive.substr(0, archive.find('.'));
        EXPECT_THAT(validated.output, HasSubstr("! main: validate failed for " + name + " glob\n"));
    }
    const std::string readme = folded_readme();
    EXPECT_THAT(readme, HasSubstr("ends start-up with \"* main fatal: couldn't initialize loader\" "
                                  "and status 255"));
    EXPECT_THAT(
        folded_section("## The log"),
        HasSubstr("\"* main fatal: couldn't initialize loader\" (`data.glob`, `world.glob`) "
                  "or \"* main fatal: couldn't initialize music\" (`music.glob`), and "
                  "status 255"));
}

TEST(GameStart, WithNoDisplayStartUpSaysSoAndEndsWithMinusOne) {
    temp_folder dir;
    for (const char* name : {"data.glob", "world.glob", "music.glob"})
        std::filesystem::copy_file(std::string(OSSAWAY_RUN_FOLDER) + "/" + name, dir.file(name));
    // SDL's dummy video driver, chosen by the player or by the game when no X display answers,
    // has no OpenGL: the player is told that no display could be opened, not to change the mode.
    for (const char* driver : {"SDL_VIDEODRIVER=dummy", "-u SDL_VIDEODRIVER DISPLAY=:65000"}) {
        SCOPED_TRACE(driver);
        const std::string command = "cd '" + dir.path().string() + "' && env " + driver +
                                    " XDG_DATA_HOME='" + dir.file("xdg") +
                                    "' SDL_AUDIODRIVER=dummy '" OSSAWAY_EXECUTABLE
                                    "' -skip-starter > out.txt 2>&1";
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 255);
        const std::string output = dir.read("out.txt");
        EXPECT_THAT(output, HasSubstr("- main: opening screen"));
        EXPECT_THAT(output,
                    HasSubstr("* screen open fatal: no display could be opened (SDL's video "
                              "driver is ``dummy'', which cannot draw); start the game on a "
                              "desktop, or set DISPLAY to a running X server\n"));
        EXPECT_THAT(output, Not(HasSubstr("screen_res")));
        EXPECT_THAT(output, Not(HasSubstr("- main: opening audio")));
    }
}
