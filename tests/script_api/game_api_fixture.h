// A Lua state with the game functions registered over the sample "std", the random streams
// made and no GL context, for tests of the game functions; the world a test opens is deleted
// after it.
#pragma once

#include <string>
#include <vector>

#include "script/game_rn.h"
#include "script_fixture.h"
#include "render/render_switches.h"
#include "shell/globals.h"
#include "support/process_values.h"
#include "world/world.h"

class game_api_fixture : public script_fixture {
  protected:
    void SetUp() override {
        script_fixture::SetUp();
        register_with_std(marking_std);
        game::init_RN();
        values.set(shadows_flag, false);  // no GL context here
    }
    void TearDown() override {
        delete cur_world;
        cur_world = nullptr;
        script_fixture::TearDown();
    }
    process_values values;
    // The value of a Lua expression as text, through tostring.
    std::string text_of(const std::string& expression) {
        run_lua("result = tostring(" + expression + ")");
        lua_getglobal(L, "result");
        std::string text = lua_tostring(L, -1);
        lua_pop(L, 1);
        return text;
    }
    // Runs code and returns the report lines it wrote.
    std::vector<std::string> lines_of(const std::string& code) {
        take_log();
        run_lua(code);
        return take_log();
    }
};

// For tests that call every game function: save slots go to the temporary folder, and the
// flags that exit, reset_game and reload_game raise are lowered again afterwards.
class game_api_all_functions_fixture : public game_api_fixture {
  protected:
    void SetUp() override {
        game_api_fixture::SetUp();
        values.set(user_folder, folder.path().string() + "/");
        for (bool* raised : {&quit_flag, &reset_flag, &reload_flag}) values.keep(*raised);
        values.keep(reload_saveslot);
    }
};
