#include "util/description_level.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "support/lua_test_state.h"

TEST(DescriptionLevel, EveryFamilyStopsAtOneSharedDepth) {
    lua_test_state L;
    int levels = 0;
    // Descends as factories of two families would on descriptions that hold each other.
    std::function<void()> descend = [&] {
        description_level level(L, levels % 2 ? "generate element" : "generate renderable");
        if (level.refused()) return;
        ++levels;
        descend();
    };
    testing::internal::CaptureStdout();
    descend();
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(levels, description_max_depth);
    EXPECT_EQ(log,
              "* generate renderable fatal: description tables nested deeper than 64, skipping\n");
    EXPECT_EQ(lua_gettop(L), 0);
    // Every level closed again: the count starts afresh.
    description_level again(L, "again");
    EXPECT_FALSE(again.refused());
}
