/*
 * Writes four mode scripts under game/ before each test. title_ui, story and explore are built as
 * tables of recorder functions, each appending its dotted name and arguments as one word to the
 * global calls list, while explore_ui only counts how many times it runs. take_calls reads and
 * empties that list, and TearDown closes the play mode and deletes any world before the shell
 * fixture ends.
 */
#include "play_modes_fixture.h"

#include "shell/playmode.h"
#include "world/world.h"

namespace {

// A recorder: function t.f(...) appends "t.f" and its arguments.
const char* const recorder =
    "calls = calls or {}\n"
    "function record(name, ...)\n"
    "  local word = name\n"
    "  for i = 1, select('#', ...) do word = word .. ':' .. tostring(select(i, ...)) end\n"
    "  table.insert(calls, word)\n"
    "end\n";

}  // namespace

void play_modes_fixture::SetUp() {
    shell_fixture::SetUp();
    write("game/title_ui.lua",
          std::string(recorder) +
              "title_ui = {}\n"
              "for _, f in ipairs({'open', 'close', 'update', 'continue'}) do\n"
              "  title_ui[f] = function(...) record('title.' .. f, ...) end\n"
              "end\n");
    write("game/story.lua", std::string(recorder) +
                                "story = {}\n"
                                "for _, f in ipairs({'open', 'close', 'update'}) do\n"
                                "  story[f] = function(...) record('story.' .. f, ...) end\n"
                                "end\n");
    write("game/explore_ui.lua", "explore_ui_runs = (explore_ui_runs or 0) + 1\n");
    write("game/explore.lua",
          std::string(recorder) +
              "explore = {}\n"
              "for _, f in ipairs({'init', 'open', 'close', 'keydown', 'keypressed', "
              "'mousebutton'}) do\n"
              "  explore[f] = function(...) record('explore.' .. f, ...) end\n"
              "end\n"
              "function explore.update(dt) record('explore.update', dt) end\n"
              "function explore.mousemotion(x, y, z) record('explore.mousemotion') end\n");
}

void play_modes_fixture::TearDown() {
    playmode::close();
    delete cur_world;
    cur_world = nullptr;
    shell_fixture::TearDown();
}

std::string play_modes_fixture::take_calls() {
    // calls or {} gives an empty string when nothing has been recorded yet.
    const std::string text = lua_text("table.concat(calls or {}, ' ')");
    run_lua("calls = {}");
    return text;
}

void play_modes_fixture::make_world() {
    cur_world = new world;
    ref<area> meadow = mkref(new area);
    meadow->init(L, "meadow", vecco<int, 2>(49, 49));
    cur_world->open_area(meadow);
    cur_world->cur_area = meadow;
}
