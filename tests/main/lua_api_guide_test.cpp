// The Lua API guide (docs/lua-api.md) against the code it describes: every game function
// and "ui" entry a real Lua state registers, every callback the engine calls and every
// "type" word of every factory must be named in it, the bounds it gives for counts
// must be the code's, and its two-file game must run.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "audio/soundable_step.h"
#include "driven_game.h"
#include "guide_text.h"
#include "render/lenseffect_rainy.h"
#include "renderables/renderable_lualist.h"
#include "renderables/renderable_ripple.h"
#include "renderables/renderable_water.h"
#include "support/temp_folder.h"

using testing::HasSubstr;

namespace {

// Every match of the pattern's first group in the engine's sources.
std::set<std::string> source_matches(const std::regex& pattern) {
    std::set<std::string> found;
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(OSSAWAY_SOURCE_DIR "/src")) {
        if (entry.path().extension() != ".cpp") continue;
        const std::string text = read_file(entry.path());
        for (std::sregex_iterator it(text.begin(), text.end(), pattern), end; it != end; ++it)
            found.insert((*it)[1].str() + ((*it).size() > 2 ? "." + (*it)[2].str() : ""));
    }
    return found;
}

}  // namespace

TEST(LuaApiGuide, NamesEveryRegisteredGameFunctionAndUiEntry) {
    const std::string text = guide();
    ASSERT_FALSE(text.empty());
    const std::set<std::string> names = registered_names();
    // The host's own functions and the UI's always register: the reading found the list.
    ASSERT_TRUE(names.count("include") && names.count("WARN") && names.count("ui.add_element"));
    for (const std::string& name : names)
        EXPECT_THAT(text, HasSubstr("`" + name + "`")) << "the guide lacks " << name;
}

TEST(LuaApiGuide, NamesEveryCallbackTheEngineCalls) {
    const std::string callbacks = section(guide(), "## Callbacks the engine calls");
    ASSERT_FALSE(callbacks.empty());
    // Calls of a function in a global table, and element callbacks, as the engine makes them.
    std::set<std::string> calls = source_matches(
        std::regex(R"re((?:call_begin|script_callback::call)\([^,]+,\s*"(\w+)",\s*"(\w+)")re"));
    for (const std::string& element_callback :
         source_matches(std::regex(R"re(callback\("(\w+)"\))re")))
        calls.insert("an element's table." + element_callback);
    // Reached through the Lua stack rather than a named call: the message handler.
    calls.insert("(global).get_error");
    ASSERT_TRUE(calls.count("explore.keydown") && calls.count("title_ui.continue"));
    for (const std::string& call : calls) {
        const std::string table = call.substr(0, call.rfind('.'));
        const std::string function = call.substr(call.rfind('.') + 1);
        const std::string table_cell = table.front() == '(' || table.front() == 'a'
                                           ? "| " + table + " |"
                                           : "| `" + table + "` |";
        bool named = false;
        std::istringstream rows(callbacks);
        for (std::string row; std::getline(rows, row);)
            if (row.rfind(table_cell, 0) == 0 &&
                row.find("`" + function + "`") != std::string::npos)
                named = true;
        EXPECT_TRUE(named) << "the guide lacks the callback " << call;
    }
}

TEST(LuaApiGuide, NamesEveryTypeWordOfEveryFactory) {
    const std::string kinds = section(guide(), "## Kinds and their description keys");
    ASSERT_FALSE(kinds.empty());
    // Kind tables ({"cube", make_kind<...>}) and the kinds that still register themselves.
    std::set<std::string> words =
        source_matches(std::regex(R"re(\{\s*"(\w+)"\s*,\s*make_kind<)re"));
    for (const std::string& word : source_matches(std::regex(R"re(KIND\(\s*"(\w+)")re")))
        words.insert(word);
    ASSERT_TRUE(words.count("cube") && words.count("button"));
    words.insert("none");  // every family's do-nothing kind
    for (const std::string& word : words)
        EXPECT_THAT(kinds, HasSubstr("`" + word + "`")) << "the guide lacks the kind " << word;
}

TEST(LuaApiGuide, TheTwoFileGameRunsWithTransparent) {
    if (!can_drive()) GTEST_SKIP() << "xdotool and Xvfb are needed";
    temp_folder dir;
    const std::string text = guide();
    const std::regex file(R"re(`(game/\w+\.lua)`[^\n]*\n\n```lua\n([\s\S]*?)```)re");
    int files = 0;
    for (std::sregex_iterator it(text.begin(), text.end(), file), end; it != end; ++it, ++files)
        dir.write((*it)[1].str(), (*it)[2].str());
    ASSERT_EQ(files, 2);
    std::string output;
    const int status = drive(dir, {"wait:! game: hello", "key:Escape"}, output, "-transparent");
    ASSERT_NE(status, -1000) << "the driver ended by a signal";
    EXPECT_EQ(status, 0) << output;
    EXPECT_THAT(output, HasSubstr("- main: exiting"));
}

// reset_game called in the explore mode deletes the world without closing it: the new
// explore mode is closed instead and each open sprite reports itself; the guide's clean way
// (close the areas, back to the title, then reset) calls explore.close and reports nothing.
TEST(LuaApiGuide, AResetInTheExploreModeIsCleanOnlyTheGuidesWay) {
    if (!can_drive()) GTEST_SKIP() << "xdotool and Xvfb are needed";
    const struct {
        const char* before_reset;
        bool clean;
    } cases[] = {
        {"", false},
        {"close_area('a') clean_areas() set_playmode('title')", true},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.before_reset);
        temp_folder dir;
        dir.write("game/ui_init.lua", "");
        dir.write("game/title_ui.lua",
                  "title_ui = {} function title_ui.open() end function title_ui.close() end\n"
                  "function title_ui.update(dt)\n"
                  "    if reset_done then exit() elseif not started then started = true\n"
                  "        set_playmode('explore') end\n"
                  "end\n");
        dir.write("game/explore.lua",
                  std::string("explore = {} function explore.init() end\n"
                              "function explore.open() open_world() open_area('a', 8, 8)\n"
                              "    set_cur_area('a') add_sprite('a', 'p', 1.5, 1.5, 0) end\n"
                              "function explore.close() WARN('game: explore close') end\n"
                              "local updates = 0\n"
                              "function explore.update(dt) updates = updates + 1\n"
                              "    if updates == 3 then reset_done = true ") +
                      each.before_reset + " reset_game() end\nend\n");
        std::string output;
        const int status = drive(dir, {}, output, "-transparent");
        ASSERT_NE(status, -1000) << "the driver ended by a signal";
        EXPECT_EQ(status, 0) << output;
        EXPECT_THAT(output, HasSubstr("- main: reset flag set"));
        const bool closed = output.find("! game: explore close") != std::string::npos;
        const bool complained =
            output.find("* play explore close fatal: not open") != std::string::npos ||
            output.find("! sprite dtor warning: sprite ``p'' is still open") != std::string::npos;
        EXPECT_EQ(closed, each.clean) << output;
        EXPECT_EQ(complained, !each.clean) << output;
        if (!each.clean) {
            EXPECT_THAT(output, HasSubstr("* play explore close fatal: not open"));
            EXPECT_THAT(output, HasSubstr("! sprite dtor warning: sprite ``p'' is still open"));
        }
    }
    const std::string row =
        folded_section("### Game control, save slots, options, tables and the log");
    EXPECT_THAT(row, HasSubstr("which logs \"* play explore close fatal: not open\""));
    EXPECT_THAT(row, HasSubstr("`set_playmode(\"title\")` (which calls `explore.close`), then "
                               "`reset_game()`: no line is logged"));
}

// A count the engine holds below what a description may ask must be in the guide: a script
// writer asking a ripple for no limit (a negative count) gets the cap instead.
TEST(LuaApiGuide, StatesTheRippleCap) {
    const std::string ripple = section(guide(), "#### `ripple`");
    const std::string cap = std::to_string(renderable_ripple::max_ripples_cap);
    bool stated = false;
    std::istringstream rows(ripple);
    for (std::string row; std::getline(rows, row);)
        if (row.rfind("| \"max_ripples\" |", 0) == 0)
            stated = row.find("negative") != std::string::npos &&
                     row.find("capped at " + cap) != std::string::npos;
    EXPECT_TRUE(stated) << "the guide's max_ripples row lacks the cap of " << cap;
    const std::string limits = section(guide(), "## Limits");
    EXPECT_THAT(limits, HasSubstr("(`ripple` \"max_ripples\") | " + cap + ","));
}

// The rain's counts are capped as the fire's and the ripple's are: its rows and "Limits" give
// each bound and the line a larger count logs.
TEST(LuaApiGuide, StatesTheRainsCaps) {
    const struct {
        const char* key;
        int cap;
    } caps[] = {
        {"num_drops", lenseffect_rainy::max_drops},
        {"num_splashes", lenseffect_rainy::max_splashes},
    };
    const std::string limits = section(guide(), "## Limits");
    for (const auto& each : caps) {
        SCOPED_TRACE(each.key);
        const std::string key = each.key, cap = std::to_string(each.cap);
        const std::string row = row_of("#### `blink`, `rainy`", "| rainy | \"" + key + "\" |");
        EXPECT_THAT(row, HasSubstr("from 0 to " + cap));
        EXPECT_THAT(row, HasSubstr("\"! lenseffect_rainy init warning: " + key +
                                   " \" + number + \" capped to " + cap + "\""));
        EXPECT_THAT(limits, HasSubstr("(`rainy` \"" + key + "\") | " + cap + " |"));
    }
}

// A lualist draws its first entries only: its section and "Limits" give the bound and the
// line the first cut logs.
TEST(LuaApiGuide, StatesTheLualistsBound) {
    const std::string bound = std::to_string(renderable_lualist::max_entries);
    const std::string line =
        "\"! renderable lualist render warning: list ``\" + list name + "
        "\"'' of \" + length + \" entries capped to " +
        bound + "\", once for the renderable";
    const std::string lualist = folded_section("#### `lualist`");
    EXPECT_THAT(lualist, HasSubstr("A list draws its first " + bound + " entries"));
    EXPECT_THAT(lualist, HasSubstr(line));
    EXPECT_THAT(section(guide(), "## Limits"),
                HasSubstr("(`lualist`) | " + bound + " | the first " + bound + " are drawn"));
}

// A footstep profile takes a bounded number of layers: the function's row and "Limits" give the
// bound and the line a call past it logs.
TEST(LuaApiGuide, StatesTheFootstepProfilesBound) {
    const std::string bound = std::to_string(soundable_step::max_layers);
    const std::string line_head = "\"! soundable step add profile layers warning: profile ``";
    const std::string row = row_of("### Sprites", "| `add_step_soundable_profile_layer` |");
    EXPECT_THAT(row,
                HasSubstr("a profile that already holds " + bound +
                          " layers takes no more: the call logs " + line_head +
                          "\" + profile + \"'' is full, layer ``\" + sample + \"'' dropped\""));
    EXPECT_THAT(section(guide(), "## Limits"),
                HasSubstr("(`add_step_soundable_profile_layer`) | " + bound +
                          ": a profile that holds " + bound + " takes no more | " + line_head +
                          "NAME'' is full, layer ``SAMPLE'' dropped\""));
}

// A water splash holds a bounded number of drops, however large its radius and density: its
// failure row and "Limits" give the bound and the line a larger splash logs.
TEST(LuaApiGuide, StatesTheWaterCap) {
    const std::string cap = std::to_string(renderable_water::max_drops);
    const std::string line_head = "\"! renderable water lua init warning: ";
    const std::string row = row_of("#### `water`", "| more than " + cap + " drops asked for:");
    EXPECT_THAT(row, HasSubstr("| " + line_head + "\" + drops asked for + \" drops capped at " +
                               cap + "\" | the splash holds " + cap + " drops |"));
    EXPECT_THAT(section(guide(), "## Limits"),
                HasSubstr("(`water` \"splash_radius\" and \"splash_density\") | " + cap + " | " +
                          line_head + "N drops capped at " + cap + "\" and the splash holds " +
                          cap + " |"));
}
