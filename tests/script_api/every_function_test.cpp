// Every registered game function called with no arguments at all, once while a world with an
// area and a sprite exists and once with no world: none may raise, crash or leave anything
// on the caller's Lua stack, and each hands back the results it counts.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game_api_fixture.h"
#include "script_api/game.h"
#include "shell/globals.h"

namespace {

struct call_case {
    std::string name;
    bool with_world;
};

// Runs the function inside this C function's own frame, where it finds no arguments, and
// reports whether the results it counts are there (a binding may pad its arguments with
// lua_settop; Lua drops what lies below the results).
int call_bare(lua_State* L) {
    const lua_CFunction function = lua_tocfunction(L, lua_upvalueindex(1));
    const int results = function(L);
    lua_pushboolean(L, results >= 0 && results <= lua_gettop(L));
    return 1;
}

std::vector<call_case> every_case() {
    std::vector<call_case> cases;
    const std::vector<std::string> missing = game::missing_game_functions();
    for (std::string_view name : game::game_function_names()) {
        if (std::find(missing.begin(), missing.end(), name) != missing.end()) continue;
        for (bool world : {true, false}) cases.push_back({std::string(name), world});
    }
    return cases;
}

class every_function : public game_api_all_functions_fixture,
                       public ::testing::WithParamInterface<call_case> {
  protected:
    void SetUp() override {
        game_api_all_functions_fixture::SetUp();
        if (GetParam().with_world) run_lua("open_world() open_area('', 8, 8) add_sprite('', '')");
        take_log();
    }
};

TEST_P(every_function, runs_without_arguments_and_leaves_only_its_results) {
    const std::string& name = GetParam().name;
    const int top = lua_gettop(L);
    lua_getglobal(L, name.c_str());
    ASSERT_TRUE(lua_iscfunction(L, -1)) << name;
    lua_pushcclosure(L, call_bare, 1);
    ASSERT_EQ(lua_pcall(L, 0, 1, 0), 0) << name << ": " << lua_tostring(L, -1);
    EXPECT_TRUE(lua_toboolean(L, -1)) << name << " counts results it did not push";
    lua_pop(L, 1);
    EXPECT_EQ(lua_gettop(L), top);
    for (const std::string& line : take_log())
        EXPECT_EQ(line.find("not yet"), std::string::npos) << name << ": " << line;
}

std::string case_label(const ::testing::TestParamInfo<call_case>& info) {
    return info.param.name + (info.param.with_world ? "_with_world" : "_without_world");
}

INSTANTIATE_TEST_SUITE_P(game_functions, every_function, ::testing::ValuesIn(every_case()),
                         case_label);

}  // namespace
