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

// Opens a level on the value of a Lua expression, as a factory would on its description.
struct level_on {
    lua_test_state& L;
    description_level level;
    level_on(lua_test_state& L, const std::string& expression, const char* who)
        : L(L), level((L.push(expression), L.get()), who) {
        lua_pop(L.get(), 1);
    }
};

TEST(DescriptionLevel, ATableAlreadyOnThePathIsRefusedAtOnce) {
    lua_test_state L;
    ASSERT_TRUE(L.run("t = {} u = {}"));
    testing::internal::CaptureStdout();
    level_on outer(L, "t", "generate mover");
    level_on other(L, "u", "generate mover");
    level_on again(L, "t", "generate mover");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "* generate mover fatal: description contains itself, skipping\n");
    EXPECT_FALSE(outer.level.refused());
    EXPECT_FALSE(other.level.refused());
    EXPECT_TRUE(again.level.refused());
}

// A table met again on another branch is no cycle; but every table built counts, so shared
// tables cannot multiply the work beyond the bound, and the bound is reported once.
TEST(DescriptionLevel, OneDescriptionBuildsABoundedNumberOfTables) {
    lua_test_state L;
    ASSERT_TRUE(L.run("t = {} outermost = {}"));
    int built = 0;
    testing::internal::CaptureStdout();
    {
        level_on outer(L, "outermost", "generate renderable");
        for (int i = 0; i < description_max_tables + 5; ++i) {
            level_on shared(L, "t", "generate renderable");
            if (!shared.level.refused()) ++built;
        }
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "* generate renderable fatal: description holds more than 10000 tables, skipping "
              "the rest\n");
    EXPECT_EQ(built, description_max_tables - 1);
    // The next description starts its count afresh.
    level_on next(L, "t", "generate renderable");
    EXPECT_FALSE(next.level.refused());
}
