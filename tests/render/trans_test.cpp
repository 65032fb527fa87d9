// Transitions without a window: the factory's words and report lines, and the timing of
// the slide, the warp and the rip, with the rip's grid and block order.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <typeinfo>

#include "render/trans_rip.h"
#include "render/trans_slide.h"
#include "render/trans_warp.h"
#include "support/lua_test_state.h"

namespace {

struct made {
    ref<trans> t;
    std::string log;
};

// Builds a transition from a Lua expression, checking that the stack is left as found.
made make(const lua_test_state& L, const std::string& table) {
    L.push(table);
    const int top = lua_gettop(L);
    testing::internal::CaptureStdout();
    made result{generate_trans(L), ""};
    result.log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(lua_gettop(L), top) << table;
    lua_pop(L, 1);
    return result;
}

template <class Kind>
Kind& as(const ref<trans>& t) {
    return dynamic_cast<Kind&>(*t);
}

// Updates until finished; the number of updates it took, or -1 after `limit`.
int updates_to_finish(trans& t, double dt, int limit = 100000) {
    for (int n = 1; n <= limit; ++n) {
        t.update(dt);
        if (t.is_finished()) return n;
    }
    return -1;
}

}  // namespace

TEST(trans_factory, every_word_makes_its_kind_and_bad_tables_are_reported) {
    lua_test_state L;
    struct row {
        const char* table;
        const char* kind;  // typeid name of the kind made, empty for none made
        const char* log;
    };
    const row rows[] = {
        {"{type = 'none'}", typeid(trans).name(), ""},
        {"{type = 'slide'}", typeid(trans_slide).name(), ""},
        {"{type = 'rip', shape = 'vertical'}", typeid(trans_rip).name(), ""},
        {"{type = 'warp'}", typeid(trans_warp).name(), ""},
        // No "type" reads as the empty word, which is no kind.
        {"{}", "", "* generate trans fatal: unknown type ``''\n"},
        // Words are matched exactly.
        {"{type = 'Warp'}", "", "* generate trans fatal: unknown type ``Warp''\n"},
        {"3", "", "* generate trans fatal: not a table\n"},
    };
    for (const row& r : rows) {
        const made m = make(L, r.table);
        EXPECT_EQ(m.log, r.log) << r.table;
        const trans* made_trans = m.t.get();
        EXPECT_EQ(made_trans ? typeid(*made_trans).name() : "", std::string(r.kind)) << r.table;
    }
}

TEST(trans_slide, runs_its_time_once_its_area_exists_and_finishes_without_it) {
    lua_test_state L;
    struct row {
        const char* table;
        bool area_there;
        double dt;
        int updates;  // to finish
        const char* log;
    };
    const row rows[] = {
        // Ten seconds by default.
        {"{type = 'slide', prev_area_name = 'meadow'}", true, 0.5, 20, ""},
        // Time 0 finishes in the first update once the area exists.
        {"{type = 'slide', prev_area_name = 'meadow', time = 0}", true, 0.1, 1, ""},
        {"{type = 'slide', prev_area_name = 'meadow', time = 1}", true, 0.25, 4, ""},
        // A time that is not finite is refused where it is read and keeps the ten seconds.
        {"{type = 'slide', prev_area_name = 'meadow', time = 0/0}", true, 0.5, 20, ""},
        {"{type = 'slide', prev_area_name = 'meadow', time = 1/0}", true, 0.5, 20, ""},
        // A missing area would hold the game still for ever: it finishes with a report.
        {"{type = 'slide', prev_area_name = 'wood', time = 1}", false, 0.25, 1,
         "* trans_slide update fatal: couldn't find area ``wood''\n"},
    };
    for (const row& r : rows) {
        ref<trans> t = make(L, r.table).t;
        ASSERT_TRUE(t) << r.table;
        t->area_exists = [&r](const std::string& name) { return r.area_there && name == "meadow"; };
        EXPECT_TRUE(t->is_paused());
        testing::internal::CaptureStdout();
        EXPECT_EQ(updates_to_finish(*t, r.dt), r.updates) << r.table;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), r.log) << r.table;
    }
    const ref<trans> t = make(L, "{type = 'slide', offset_x = 1, offset_y = 2, offset_z = 3}").t;
    EXPECT_EQ(as<trans_slide>(t).offset, (vecco<double, 3>(1, 2, 3)));
}

TEST(trans_warp, opens_in_one_and_a_half_seconds_and_closes_at_double_speed) {
    lua_test_state L;
    struct row {
        const char* table;
        double start;
        int updates;  // of 0.05 s to finish
        int rings_at_start;
    };
    const row rows[] = {
        {"{type = 'warp'}", 0, 30, 0},
        {"{type = 'warp', direction = false}", 0, 30, 0},
        // Closing from 1.5 with half the rings.
        {"{type = 'warp', direction = true}", 1.5, 15, 12},
    };
    for (const row& r : rows) {
        ref<trans> t = make(L, r.table).t;
        trans_warp& w = as<trans_warp>(t);
        EXPECT_EQ(w.progress, r.start) << r.table;
        EXPECT_EQ(w.ring_count(), r.rings_at_start) << r.table;
        EXPECT_TRUE(w.is_paused());
        EXPECT_EQ(updates_to_finish(w, 0.05), r.updates) << r.table;
    }
    // Progress stays within 0..1.5 whatever the step.
    ref<trans> t = make(L, "{type = 'warp'}").t;
    t->update(100);
    EXPECT_EQ(as<trans_warp>(t).progress, 1.5);
    EXPECT_EQ(as<trans_warp>(t).ring_count(), 25);
}

// The tutorial's crossing into the wood hides the jump: its warp starts with the view
// covered and uncovers the new area, rather than showing it at once and covering it after.
TEST(trans_warp, the_tutorials_crossing_starts_covered_and_uncovers_the_new_area) {
    std::ifstream file(OSSAWAY_SOURCE_DIR "/docs/tutorial/step07/game/wood.lua");
    std::stringstream text;
    text << file.rdbuf();
    const std::string source = text.str();
    std::smatch call;
    ASSERT_TRUE(std::regex_search(source, call, std::regex(R"(set_trans\((\{[^}]*\})\))")));
    lua_test_state L;
    ref<trans> t = make(L, call[1].str()).t;
    trans_warp& w = as<trans_warp>(t);
    EXPECT_EQ(w.progress, trans_warp::full_progress);
    const double covered = w.progress;
    w.update(0.05);
    EXPECT_LT(w.progress, covered);
    EXPECT_GT(updates_to_finish(w, 0.05), 0);
    EXPECT_EQ(w.progress, 0);
}

TEST(trans_rip, shapes_give_their_grid_and_block_order) {
    lua_test_state L;
    struct row {
        const char* table;
        size_t corners, blocks;
        int first, last;  // top-left corner index of the first and last block reached
        const char* log;
    };
    // Horizontal: 5 x 7 grid points, column 0 row 5 first, column 3 row 5 last.
    const row rows[] = {
        {"{type = 'rip', shape = 'horizontal'}", 35, 24, 5 * 5 + 0, 5 * 5 + 3, ""},
        {"{type = 'rip', shape = 'horizontal', flip = true}", 35, 24, 5 * 5 + 3, 5 * 5 + 0, ""},
        // Vertical: 9 x 4 grid points, rows by turns from the right: column 7 row 0 first,
        // column 0 row 2 last.
        {"{type = 'rip', shape = 'vertical'}", 36, 24, 7, 2 * 9 + 0, ""},
        {"{type = 'rip', shape = 'diagonal'}", 35, 24, 5 * 5 + 0, 5 * 5 + 3,
         "! trans_rip init warning: unknown shape ``diagonal'', initing to horizontal\n"},
    };
    for (const row& r : rows) {
        const made m = make(L, r.table);
        const trans_rip& rip = as<trans_rip>(m.t);
        EXPECT_EQ(m.log, r.log) << r.table;
        EXPECT_EQ(rip.corners(1024, 768).size(), r.corners) << r.table;
        ASSERT_EQ(rip.blocks.size(), r.blocks) << r.table;
        EXPECT_EQ(rip.blocks.front().top_left, r.first) << r.table;
        EXPECT_EQ(rip.blocks.back().top_left, r.last) << r.table;
    }
}

TEST(trans_rip, grid_points_jitter_inside_and_reach_every_edge) {
    lua_test_state L;
    const ref<trans> t = make(L, "{type = 'rip', shape = 'vertical'}").t;
    const trans_rip& rip = as<trans_rip>(t);
    // 1023 is not divisible by 8: the last column still lies on the right edge.
    const auto points = rip.corners(1023, 767);
    for (int j = 0; j <= 3; ++j) {
        for (int i = 0; i <= 8; ++i) {
            const vecco<double, 3>& p = points[j * 9 + i];
            const double x = i == 8 ? 1023 : i * 127;
            const double y = j == 3 ? 767 : j * 255;
            if (i == 0 || i == 8) {
                EXPECT_EQ(p[0], x);
            }
            if (j == 0 || j == 3) {
                EXPECT_EQ(p[1], y);
            }
            EXPECT_LE(std::abs(p[0] - x), 25);
            EXPECT_LE(std::abs(p[1] - y), 25);
            EXPECT_EQ(p[2], -0.5);
        }
    }
    EXPECT_TRUE(rip.corners(0, 0).size() == 36);
}

TEST(trans_rip, reaches_one_block_per_update_then_holds_a_quarter_second) {
    lua_test_state L;
    struct row {
        const char* table;
        double dt;
        int updates;  // to finish
        bool closing, paused;
    };
    const row rows[] = {
        // 24 blocks, then 0.25 s of hold: the update that reaches the count starts the hold.
        {"{type = 'rip'}", 0.01, 24 + 1 + 24, false, false},
        // A long update still reaches only one block; the hold ends in the update that starts it.
        {"{type = 'rip', pause_flag = true}", 1, 24 + 1, false, true},
        // The direction is truncated: 0.9 opens, -1 closes.
        {"{type = 'rip', direction = 0.9}", 1, 25, false, false},
        {"{type = 'rip', direction = -1}", 1, 25, true, false},
    };
    for (const row& r : rows) {
        ref<trans> t = make(L, r.table).t;
        const trans_rip& rip = as<trans_rip>(t);
        EXPECT_EQ(rip.direction, r.closing) << r.table;
        EXPECT_EQ(t->is_paused(), r.paused) << r.table;
        EXPECT_EQ(rip.revealed, 0);
        EXPECT_EQ(updates_to_finish(*t, r.dt), r.updates) << r.table;
        EXPECT_EQ(rip.revealed, 24) << r.table;
    }
}
