/*
 * Checks the script's random streams: RN draws from the current stream, RN_push_stream sets a
 * seeded one over it and RN_pop_stream drops it again, so the stream below goes on where it
 * stopped. After init_RN the first stream draws as an rngen seeded with 1 does, which the tests
 * take as their reference.
 */
#include <gtest/gtest.h>

#include "script/game_rn.h"
#include "script_fixture.h"
#include "util/rngen.h"

class random_streams : public script_fixture {
  protected:
    void SetUp() override {
        script_fixture::SetUp();
        register_with_std(marking_std);
        game::init_RN();
    }
    // n draws of the script function RN from the current stream.
    std::vector<double> draws(int n) {
        std::vector<double> values;
        for (int i = 0; i < n; ++i) {
            lua_getglobal(L, "RN");
            lua_call(L, 0, 1);
            values.push_back(lua_tonumber(L, -1));
            lua_pop(L, 1);
        }
        return values;
    }
    std::vector<double> draws_with_seed(const std::string& seed, int n) {
        // The seed text is pasted into the call, so an empty seed calls RN_push_stream with no
        // argument at all.
        run_lua("RN_push_stream(" + seed + ")");
        std::vector<double> values = draws(n);
        run_lua("RN_pop_stream()");
        return values;
    }
};

TEST_F(random_streams, equal_seeds_repeat_and_seeds_are_truncated_toward_zero) {
    EXPECT_EQ(draws_with_seed("5", 20), draws_with_seed("5", 20));
    EXPECT_NE(draws_with_seed("5", 20), draws_with_seed("6", 20));
    // Seed 0, no seed, a non-number and NaN all act as 1; fractions drop toward zero (2.9 gives 2,
    // -2.9 gives -2) and huge values clamp to the ends of the 32-bit signed range.
    const std::pair<const char*, const char*> same[] = {
        {"0", "1"}, {"2.9", "2"}, {"-2.9", "-2"},          {"'not a number'", "1"},
        {"", "1"},  {"0/0", "1"}, {"1e300", "2147483647"}, {"-1e300", "-2147483648"}};
    for (const auto& [a, b] : same) EXPECT_EQ(draws_with_seed(a, 5), draws_with_seed(b, 5)) << a;
    for (double value : draws_with_seed("123", 1000)) {
        EXPECT_GE(value, 0.0);
        EXPECT_LE(value, 1.0);
    }
    EXPECT_TRUE(take_log().empty());
}

TEST_F(random_streams, the_saved_stream_goes_on_as_if_never_set_aside) {
    rngen reference;
    reference.seed(1);
    std::vector<double> expected;
    for (int i = 0; i < 6; ++i) expected.push_back(reference.get());

    std::vector<double> seen = draws(3);
    // Between draws 3 and 4, two pushed streams each draw and are popped; the six draws still
    // match seed 1's first six.
    run_lua("RN_push_stream(3) RN() RN_push_stream(4) RN() RN_pop_stream() RN() RN_pop_stream()");
    for (double value : draws(3)) seen.push_back(value);
    EXPECT_EQ(seen, expected);
}

TEST_F(random_streams, popping_past_the_first_stream_is_logged_and_changes_nothing) {
    rngen reference;
    reference.seed(1);
    double first = reference.get();
    // Only the third pop has nothing to drop: one line is logged, and the first stream's next draw
    // is still seed 1's first.
    run_lua("RN_push_stream(3) RN_push_stream(4) RN_pop_stream() RN_pop_stream() RN_pop_stream()");
    EXPECT_EQ(take_log(),
              std::vector<std::string>{"* game script RN pop stream fatal: no RN streams!"});
    EXPECT_EQ(draws(1), std::vector<double>{first});
    EXPECT_TRUE(game::RN_stream_stack->empty());
}

TEST_F(random_streams, object_seeds_come_from_the_current_stream_within_range) {
    game::seed_RN(77);
    rngen reference;
    reference.seed(77);
    for (int i = 0; i < 100000; ++i) {
        int seed = game::RN_get_seed();
        ASSERT_GE(seed, 0);
        ASSERT_LE(seed, 9999999);
        // Each seed is the same stream's get_index(10000000), so it lies in 0..9999999.
        ASSERT_EQ(seed, reference.get_index(10000000));
    }
}

// Drawing or seeding before init_RN is a start-up order fault: it stops the program.
TEST(random_streams_DeathTest, seeding_or_drawing_before_init_stops_the_program) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            game::RN = nullptr;
            game::seed_RN(1);
        },
        "");
    EXPECT_DEATH(
        {
            game::RN = nullptr;
            game::RN_get_seed();
        },
        "");
}
