// A recording of a game whose load of an empty save slot runs a new-game script that asks the
// play controller something (the e-mail, a key, the slots, a pick): the recorder holds those calls
// apart and writes them ahead of the load, and the playback, which runs no new-game script but
// reads the value it made, takes them and plays on in step, with the recorded run's lines.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driven_game.h"
#include "support/temp_folder.h"

using testing::HasSubstr;
using testing::Not;

namespace {

struct nested_run {
    const char* name;
    // game/session_data_newgame.lua
    const char* newgame;
    // The load comes in the explore mode's third update, over an area, instead of in the title
    // before it.
    bool load_in_explore;
    // What the per-user folder's options.txt holds.
    const char* options;
    // A piece of the line that names what the load gave, in the recorded run.
    const char* loaded;
    // Names that -dumpreplay lists in this order.
    std::vector<std::string> listed;
};

void PrintTo(const nested_run& run, std::ostream* out) {
    *out << run.name;
}

const nested_run nested_runs[] = {
    // The title waits for the key B, sets the e-mail and loads; the new-game script asks for both.
    {"TheEMailAndAKey",
     "session_data = {fresh = true, mail = get_usage_email(), key = get_key_state('b')}\n",
     false,
     "",
     "loaded fresh=true key=true mail=player@example.org",
     {",set_usage_email", ",nested_calls", ",get_usage_email", ",get_key_state", ",load_saveslot"}},
    // Every slot call and the e-mail's setting inside the script, and a load of an empty slot
    // inside it that runs the script again: calls nested two deep.
    {"EverySlotCallAndALoadInsideTheLoad",
     "if inner then\n"
     "    session_data = {inner = true, mail = get_usage_email()}\n"
     "    return\n"
     "end\n"
     "inner = true\n"
     "load_saveslot(1)\n"
     "local deeper = session_data.mail\n"
     "inner = false\n"
     "session_data = {fresh = true}\n"
     "set_usage_email('new@example.org')\n"
     "local saved = save_saveslot(2)\n"
     "local active = get_saveslots()[2].active\n"
     "load_saveslot(2)\n"
     "del_saveslot(2)\n"
     "session_data = {fresh = true, deeper = deeper, saved = saved, active = active,\n"
     "    after = get_saveslots()[2].active, mail = get_usage_email()}\n",
     false,
     "",
     "loaded active=true after=false deeper=player@example.org fresh=true mail=new@example.org "
     "saved=true",
     {",nested_calls", ",get_usage_email", ",load_saveslot", ",set_usage_email",
      ",save_saveslot_answered", ",get_saveslots", ",load_saveslot", ",del_saveslot",
      ",get_saveslots", ",get_usage_email", ",load_saveslot"}},
    // A pick through OpenGL's selection (the options' enhanced_flag_2) inside the script: the
    // recorded hit counts, which a playback's skip cannot take, are taken without a pick of its
    // own.
    {"APick",
     "session_data = {fresh = true, picked = '[' .. tostring(pick_sprite()) .. ']'}\n",
     true,
     "enhanced_flag_2=1\n",
     "loaded fresh=true picked=[",
     {",nested_calls", ",command (12)", ",command (12)", ",load_saveslot"}},
};

class RecordingWithNestedCalls : public testing::TestWithParam<nested_run> {
  protected:
    void write_game(const nested_run& run) {
        dir.write("game/ui_init.lua",
                  "function report()\n"
                  "    local keys = {}\n"
                  "    for key in pairs(session_data) do keys[#keys + 1] = key end\n"
                  "    table.sort(keys)\n"
                  "    local words = {}\n"
                  "    for _, key in ipairs(keys) do\n"
                  "        words[#words + 1] = key .. '=' .. tostring(session_data[key])\n"
                  "    end\n"
                  "    WARN('game: loaded ' .. table.concat(words, ' '))\n"
                  "end\n");
        const std::string load = "load_saveslot(3) report()";
        dir.write("game/title_ui.lua",
                  "title_ui = {} function title_ui.open() end function title_ui.close() end\n"
                  "local waited = false\n"
                  "function title_ui.update(dt)\n"
                  "    if not get_key_state('b') then\n"
                  "        if not waited then waited = true WARN('game: waiting for b') end\n"
                  "        return\n"
                  "    end\n"
                  "    if loaded then return end\n"
                  "    loaded = true\n"
                  "    set_usage_email('player@example.org')\n    " +
                      (run.load_in_explore ? "" : load) +
                      "\n    set_playmode('explore')\n"
                      "end\n");
        dir.write("game/session_data_newgame.lua", run.newgame);
        dir.write("game/explore_ui.lua", "");
        dir.write(
            "game/explore.lua",
            "explore = {}\n"
            "function explore.init() end\n"
            "function explore.open()\n"
            "    open_world() open_area('a', 8, 8) set_cur_area('a')\n"
            "    add_sprite('a', 'stone', 4, 4, 0)\n"
            "end\n"
            "function explore.close() end\n"
            "function explore.keydown() end\n"
            "function explore.keypressed() end\n"
            "function explore.mousemotion() end\n"
            "function explore.mousebutton() end\n"
            "local updates = 0\n"
            "function explore.update(dt)\n"
            "    updates = updates + 1\n"
            "    if updates == 3 then " +
                (run.load_in_explore ? load : "") +
                " end\n"
                "    WARN('game: update ' .. updates .. ' ' .. tostring(get_key_state('b')))\n"
                "    if updates == 6 then exit() end\n"
                "end\n");
        if (*run.options) dir.write("xdg/Ossaway/2002/options.txt", run.options);
    }

    temp_folder dir;
};

// Recorded with B held from where the title waits for it to the load's line, played back with
// no key held: the same lines of the game's own, no line of a stream out of step, and the calls
// listed ahead of the load that made them.
TEST_P(RecordingWithNestedCalls, PlaysBackWithTheRecordedRunsLines) {
    if (!can_drive()) GTEST_SKIP() << "xdotool and Xvfb are needed to drive the game";
    const nested_run& run = GetParam();
    write_game(run);
    std::string recorded;
    ASSERT_EQ(drive(dir, {"wait:! game: waiting for b", "down:b", "wait:! game: update 6", "up:b"},
                    recorded, "-transparent -record rec.rpl"),
              0)
        << recorded;
    const std::vector<std::string> recorded_lines = game_lines(recorded, "! game: ");
    EXPECT_THAT(recorded, HasSubstr(run.loaded));
    EXPECT_THAT(recorded_lines, testing::Contains("! game: update 6 true"));

    std::string played;
    ASSERT_EQ(drive(dir, {}, played, "-transparent -playback rec.rpl"), 0) << played;
    EXPECT_EQ(game_lines(played, "! game: "), recorded_lines) << played;
    EXPECT_THAT(played, Not(HasSubstr("error in replay command stream")));
    EXPECT_THAT(played, Not(HasSubstr("error in command stream")));
    EXPECT_THAT(played, Not(HasSubstr("fget lua object")));
    EXPECT_THAT(played, Not(HasSubstr("damaged replay")));

    std::string listing;
    ASSERT_EQ(drive(dir, {}, listing, "-transparent -dumpreplay rec.rpl 0 2000000000"), 0)
        << listing;
    std::size_t at = 0;
    for (const std::string& name : run.listed) {
        at = listing.find(name + "\n", at);
        ASSERT_NE(at, std::string::npos) << "missing or out of order: " << name << "\n" << listing;
        at += name.size();
    }
}

INSTANTIATE_TEST_SUITE_P(RecordingWithNestedCalls, RecordingWithNestedCalls,
                         testing::ValuesIn(nested_runs),
                         [](const testing::TestParamInfo<nested_run>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
