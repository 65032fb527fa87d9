#include "script/call_name_stack.h"

#include <gtest/gtest.h>

#include <string>

// Deep nesting grows the stack while names below are held: kept names by address, others as
// copies, none of which may move or change when the stack grows or the caller's text goes.
TEST(call_name_stack, names_survive_growth_and_their_callers_text) {
    game::call_name_stack names;
    const std::string kept = "kept_for_the_whole_run_of_this_test";
    for (int depth = 0; depth < 100; ++depth) {
        if (depth % 2 == 0) {
            names.push_back_kept(kept);
        } else {
            std::string passing = "copied_name_at_depth_" + std::to_string(depth);
            names.push_back(passing);
            passing.assign(passing.size(), 'x');
        }
    }
    ASSERT_EQ(names.size(), 100u);
    for (int depth = 0; depth < 100; ++depth) {
        EXPECT_EQ(names[depth],
                  depth % 2 == 0 ? kept : "copied_name_at_depth_" + std::to_string(depth));
        EXPECT_EQ(&names[depth] == &kept, depth % 2 == 0) << depth;
    }
    // A depth that held a copy can later hold a kept name and the other way round.
    for (int i = 0; i < 100; ++i) names.pop_back();
    names.pop_back();
    EXPECT_TRUE(names.empty());
    names.push_back("short");
    names.push_back_kept(kept);
    EXPECT_EQ(names[0], "short");
    EXPECT_EQ(names.back(), kept);
}
