// The game functions for game control, save slots, options and tables, called from a real
// Lua state with the live controller and the options object in place.
#include <gtest/gtest.h>

#include "SDL.h"
#include "shell/globals.h"
#include "shell/options.h"
#include "shell/play.h"
#include "shell/playcontroller_live.h"
#include "shell/playmode.h"
#include "shell_fixture.h"
#include "util/key_names.h"
#include "util/ofstream_atomic.h"

namespace {

// The fixture points the global options and control values at this test's own settings object and
// live controller, so the game functions read and change objects the test can inspect.
class api_control_test : public shell_fixture {
  protected:
    void SetUp() override {
        shell_fixture::SetUp();
        values.set(options, &settings);
        values.set(control, &live);
    }

    options_struct settings;
    playcontroller_live live;
};

// A failed reload raises neither flag and leaves reload_saveslot unchanged. The log shows the slot
// id as the argument less one: reload_game(4) is logged as slot 3, and reload_game(2.9) stores 1.
TEST_F(api_control_test, FlagsForQuitResetAndReload) {
    run_lua("exit()");
    EXPECT_TRUE(quit_flag);
    run_lua("reset_game()");
    EXPECT_TRUE(reset_flag);
    EXPECT_FALSE(reload_flag);
    reset_flag = false;
    run_lua("reload_game(2.9)");
    EXPECT_TRUE(reset_flag && reload_flag);
    EXPECT_EQ(reload_saveslot, 1);
    reset_flag = reload_flag = false;
    for (const char* call : {"reload_game()", "reload_game(4)", "reload_game(-1e300)"}) {
        run_lua(call);
        EXPECT_FALSE(reset_flag || reload_flag) << call;
    }
    const std::vector<std::string> log = take_log();
    EXPECT_TRUE(logged(log, "* script reload game fatal: slot id -1 out of range"));
    EXPECT_TRUE(logged(log, "* script reload game fatal: slot id 3 out of range"));
    EXPECT_EQ(reload_saveslot, 1);
}

// Counts open and close calls, so the test can tell whether set_playmode switched modes or left
// the current one alone.
struct counting_mode : play {
    int opened = 0, closed = 0;
    void open() override { ++opened; }
    void close() override { ++closed; }
};

TEST_F(api_control_test, SetPlaymodeClosesAndOpens) {
    counting_mode title, story;
    playmode::title = &title;
    playmode::story = &story;
    playmode::set_mode(playmode::title_mode);
    run_lua("set_playmode('story')");
    EXPECT_EQ(title.closed, 1);
    EXPECT_EQ(story.opened, 1);
    // Setting the mode that is already current neither closes it nor opens it again.
    run_lua("set_playmode('story')");
    EXPECT_EQ(story.opened, 1);
    run_lua("set_playmode('title')");
    EXPECT_EQ(story.closed, 1);
    EXPECT_EQ(title.opened, 2);
    EXPECT_EQ(playmode::cur_play(), &title);
    // The playmode globals are reset because title and story live on this test's stack.
    playmode::cur_mode = playmode::none;
    playmode::title = playmode::story = nullptr;
}

// get_saveslots lists three slots; a slot that was never saved is inactive. save_saveslot writes
// the current session_data. get_saveslot_data returns the saved table without setting
// session_data, while load_saveslot sets it.
TEST_F(api_control_test, SaveSlotsThroughTheController) {
    run_lua("slots = get_saveslots()");
    EXPECT_EQ(lua_text("#slots .. slots[2].filename .. tostring(slots[2].active)"),
              "3savegame2.datfalse");
    run_lua("session_data = {x = 1} saved = save_saveslot(2) session_data = nil");
    EXPECT_EQ(lua_text("saved"), "true");
    EXPECT_EQ(lua_text("get_saveslots()[2].active"), "true");
    EXPECT_EQ(lua_text("get_saveslot_data(2).x"), "1");
    EXPECT_EQ(lua_text("session_data"), "nil");
    EXPECT_EQ(lua_text("get_saveslot_data(3)"), "nil");
    run_lua("load_saveslot(2)");
    EXPECT_EQ(lua_text("session_data.x"), "1");
    run_lua("del_saveslot(2)");
    EXPECT_FALSE(exists("savegame2.dat"));
    take_log();

    // An out-of-range slot gives no results at all, not a nil: select('#') counts 0 for both 0 and
    // 4.
    run_lua("n0 = select('#', get_saveslot_data(0)) n4 = select('#', get_saveslot_data(4))");
    EXPECT_EQ(lua_text("n0 .. n4"), "00");
    // A save that cannot be written answers false, and so does a slot that does not exist.
    std::filesystem::create_directory(folder.path() / "savegame1.dat.part");
    run_lua("unwritable = save_saveslot(1)");
    EXPECT_EQ(lua_text("unwritable"), "false");
    EXPECT_FALSE(exists("savegame1.dat"));
    // Each logged id is the argument less one: 0 gives -1, 4 gives 3, -7 gives -8, and 1e300 gives
    // 2147483646, one below the largest 32-bit int.
    run_lua("load_saveslot(0) missing = save_saveslot(4) del_saveslot(-7) load_saveslot(1e300)");
    EXPECT_EQ(lua_text("missing"), "false");
    const std::vector<std::string> log = take_log();
    for (const char* line : {"* script load saveslot fatal: slot id -1 out of range",
                             "* script load saveslot fatal: slot id 3 out of range",
                             "* script save saveslot fatal: slot id 3 out of range",
                             "* script del saveslot fatal: slot id -8 out of range",
                             "* script load saveslot fatal: slot id 2147483646 out of range"})
        EXPECT_TRUE(logged(log, line)) << line;
    EXPECT_FALSE(exists("savegame0.dat") || exists("savegame4.dat") || exists("savegame5.dat"));
}

// An unknown tweak answers false and warns. An unknown option makes get_option return exactly one
// value and warn.
TEST_F(api_control_test, OptionsAndTweaks) {
    settings.player_invincible = true;
    EXPECT_EQ(lua_text("has_tweak('player_invincible')"), "true");
    EXPECT_EQ(lua_text("has_tweak('enable_quickdraw')"), "false");
    EXPECT_EQ(lua_text("has_tweak('')"), "false");
    EXPECT_TRUE(logged(take_log(), "! script has tweak: unknown tweak ``''"));
    EXPECT_EQ(lua_text("get_option('cur_saveslot')"), "1");
    EXPECT_EQ(lua_text("select('#', get_option('volume'))"), "1");
    EXPECT_TRUE(logged(take_log(), "! script get option warning: unknown option ``volume''"));

    // 2.7 is stored as 2, and options.txt is written again. set_option with no value keeps 2 but
    // still rewrites the file, and so does an unknown option after its warning.
    run_lua("set_option('cur_saveslot', 2.7)");
    EXPECT_EQ(settings.cur_saveslot, 2);
    EXPECT_NE(read("options.txt").find("cur_saveslot=2\n"), std::string::npos);
    std::filesystem::remove(folder.path() / "options.txt");
    run_lua("set_option('cur_saveslot')");
    EXPECT_EQ(settings.cur_saveslot, 2);
    EXPECT_TRUE(exists("options.txt"));
    std::filesystem::remove(folder.path() / "options.txt");
    run_lua("set_option('volume', 3)");
    EXPECT_TRUE(logged(take_log(), "! script set option warning: unknown option ``volume''"));
    EXPECT_TRUE(exists("options.txt"));

    EXPECT_EQ(lua_text("is_development_version()"), "false");
    EXPECT_EQ(lua_text("is_cloudsonly()"), "false");
    // is_cloudsonly reads the flag on each call, so setting it takes effect at once.
    cloudsonly_flag = true;
    EXPECT_EQ(lua_text("is_cloudsonly()"), "true");
}

// The e-mail set from Lua reaches the usage tracker. The tracking calls accept any values, WARN
// logs its text after "! ", and tracer_count answers -1 for a class it does not know.
TEST_F(api_control_test, UsageEmailTrackingAndLog) {
    run_lua("set_usage_email('me@example.org')");
    EXPECT_EQ(lua_text("get_usage_email()"), "me@example.org");
    EXPECT_EQ(get_track_usage_email(), "me@example.org");
    run_lua("track_usage_keyword('x', 1) track_usage_clickobject({})");
    run_lua("WARN('careful now')");
    const std::vector<std::string> log = take_log();
    EXPECT_TRUE(logged(log, "! careful now"));
    EXPECT_EQ(lua_text("tracer_count('no such class')"), "-1");
    run_lua("tracer_dump() clear_caches()");
}

// A function inside a saved table does not come back: f loads as nil. A missing file loads as nil.
TEST_F(api_control_test, TablesRoundTripAndUnsafeNamesAreRefused) {
    run_lua("save_table('t.dat', {a = 1, b = 'two', c = {true, false}, f = print})");
    EXPECT_EQ(lua_text("load_table('t.dat').b .. load_table('t.dat').a"), "two1");
    EXPECT_EQ(lua_text("load_table('t.dat').c[2]"), "false");
    EXPECT_EQ(lua_text("load_table('t.dat').f"), "nil");
    EXPECT_EQ(lua_text("load_table('missing.dat')"), "nil");
    take_log();
    // A parent-directory path and an absolute path are refused with a fatal line each, no file is
    // made above the folder, and the refused load leaves x nil.
    run_lua(
        "save_table('../escape.dat', 1) save_table('/tmp/abs.dat', 1) x = load_table('../t.dat')");
    const std::vector<std::string> log = take_log();
    EXPECT_TRUE(
        logged(log, "* script save table fatal: refused unsafe file name ``../escape.dat''"));
    EXPECT_TRUE(
        logged(log, "* script save table fatal: refused unsafe file name ``/tmp/abs.dat''"));
    EXPECT_TRUE(logged(log, "* script load table fatal: refused unsafe file name ``../t.dat''"));
    EXPECT_FALSE(std::filesystem::exists(folder.path().parent_path() / "escape.dat"));
    EXPECT_EQ(lua_text("x"), "nil");
}

// save_table and load_table share one bound: a record of up to 20,000,000 bytes, the
// largest file the file reader reads, is written and read back; one byte more is refused
// when it is saved, and the file keeps what it held. The value is a 16,000,022-byte text and
// a list of numbers: 42 bytes of tables, keys and lengths, the text, and 24 bytes a number.
TEST_F(api_control_test, ATableIsSavedOnlyWhenLoadTableCanReadItBack) {
    const struct {
        int numbers;
        bool saved;
    } cases[] = {{166664, true}, {166665, false}};
    // The bytes, not the disk, are under test.
    values.set(ofstream_atomic::sync_to_disk, [](const std::string&) { return 0; });
    // 42 + 16,000,022 + 24 × 166,664 = 20,000,000 bytes, exactly the bound, while 166,665 numbers
    // make 20,000,024.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.numbers);
        // The file first holds {old = true}, so after a refused save, loaded.old shows the earlier
        // content was kept.
        run_lua("save_table('big.dat', {old = true})");
        take_log();
        run_lua("local list = {} for i = 1, " + std::to_string(c.numbers) +
                " do list[i] = i end save_table('big.dat', {s = string.rep('x', 16000022), "
                "n = list})");
        EXPECT_EQ(
            logged(take_log(),
                   "* fput lua object fatal: more than 20000000 bytes of record, not writing"),
            !c.saved);
        if (c.saved) {
            EXPECT_EQ(std::filesystem::file_size(folder.path() / "big.dat"), 20000000u);
        }
        run_lua("loaded = load_table('big.dat')");
        // A kept save gives 16,000,022 + 166,664 = 16,166,686; a refused one gives true from old.
        EXPECT_EQ(lua_text("loaded and (loaded.old or #loaded.s + #loaded.n)"),
                  c.saved ? std::to_string(16000022 + c.numbers) : "true");
    }
}

TEST_F(api_control_test, KeyStateGoesThroughTheController) {
    // SDL's dummy video driver lets SDL_Init succeed without a display. The key array is then
    // written directly to press and release a.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    sdl_key_names_init();
    sdl_key_map_init("qwerty");
    live.next_frame();
    SDL_GetKeyState(nullptr)[SDLK_a] = 1;
    EXPECT_EQ(lua_text("get_key_state('a')"), "true");
    EXPECT_EQ(lua_text("get_key_state('b')"), "false");
    // A key name that is not known answers false instead of raising.
    EXPECT_EQ(lua_text("get_key_state('no such key')"), "false");
    SDL_GetKeyState(nullptr)[SDLK_a] = 0;
    EXPECT_EQ(lua_text("get_key_state('a')"), "false");
    SDL_Quit();
}

}  // namespace
