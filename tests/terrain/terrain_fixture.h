// Terrains made from Lua description texts, for the terrain tests: one Lua state per test
// and a fresh label table, so label ids start from 1 in every test.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/lua_test_state.h"
#include "terrain/label_table.h"
#include "terrain/terrain.h"
#include "terrain/terrasurf.h"

class terrain_fixture : public testing::Test {
  protected:
    lua_test_state lua;

    void SetUp() override { blocklabel::clear_labels(); }
    void TearDown() override { blocklabel::clear_labels(); }

    // A w x h terrain from a Lua table constructor such as "{init_altitude = 2}".
    ref<terrain> make(const std::string& description, int w, int h,
                      const std::string& name = "ground") {
        lua.push(description);
        ref<terrain> t = generate_terrain(nullptr, name, w, h, lua);
        lua_pop(lua.get(), 1);
        return t;
    }

    // Sets raw altitudes row by row from a list of w x h values.
    static void set_rows(terrain& t, const std::vector<double>& altitudes) {
        for (int y = 0; y < t.h; ++y)
            for (int x = 0; x < t.w; ++x) t.set_altitude(x, y, altitudes[size_t(y) * t.w + x]);
    }
};
