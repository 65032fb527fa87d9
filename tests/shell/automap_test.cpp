// The explored-map grids: the text form both ways, the flood and its committed window, the
// live fill's bounded steps, its restart after a jump and its shown neighbourhood.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "shell/automap.h"
#include "shell/automap2.h"
#include "support/lua_test_state.h"
#include "world/area.h"

namespace {

std::vector<std::string> captured_lines() {
    std::vector<std::string> lines;
    std::string text = testing::internal::GetCapturedStdout();
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find('\n', at);
        lines.push_back(text.substr(at, end - at));
        at = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

automap grid(int w, int h) {
    automap m;
    m.init(vecco<int, 2>(w, h));
    return m;
}

// The cells of a rectangle [x0, x1) x [y0, y1) that are not unexplored.
int known_cells(const automap& m) {
    int known = 0;
    for (int c : m.cells) known += c != 0;
    return known;
}

ref<area> make_area(int w, int h) {
    ref<area> a = mkref(new area);
    a->init(nullptr, "moor", vecco<int, 2>(w, h));
    return a;
}

TEST(automap_test, TextFormRoundTrip) {
    automap m = grid(3, 2);
    m.cells = {0, 1, 2, 2, 1, 0};
    EXPECT_EQ(m.get_rep(), "?X..X?");
    automap back = grid(3, 2);
    back.init_from_rep(m.get_rep());
    EXPECT_EQ(back.cells, m.cells);
}

TEST(automap_test, UnknownCharactersReadAsUnexploredInTheOneShotGrid) {
    automap m = grid(2, 2);
    m.cells = {2, 2, 2, 2};
    m.init_from_rep("?X.#");
    EXPECT_EQ(m.cells, (std::vector<int>{0, 1, 2, 0}));
}

TEST(automap_test, WrongLengthIsReportedAndChangesNothing) {
    automap m = grid(2, 2);
    m.cells = {1, 2, 1, 2};
    for (const std::string rep : {"", "???", "?????"}) {
        testing::internal::CaptureStdout();
        m.init_from_rep(rep);
        const std::vector<std::string> lines = captured_lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0], "* automap init from rep fatal: wrong number of chars in rep");
        EXPECT_EQ(m.cells, (std::vector<int>{1, 2, 1, 2}));
    }
}

TEST(automap_test, FloodCommitsOnlyTheWindowAroundTheStart) {
    automap m = grid(50, 50);
    m.fill_from_open_grid(std::vector<int>(2500, 2), vecco<int, 2>(23, 7));
    // dx = dy = 10: x in [5, 30), y in [0, 25).
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 50; ++x)
            EXPECT_EQ(m.cells[x + y * 50], (x >= 5 && x < 30 && y < 25) ? 2 : 0) << x << "," << y;
}

TEST(automap_test, FloodStopsAtBlockedTilesAndAtKnownOpenOnes) {
    // A wall at x = 3 splits a 10 x 10 grid; the fill from (1, 1) finds the left part and
    // the wall, never the right part. dx = dy = 2: the window is [0, 5) both ways.
    std::vector<int> open_grid(100, 2);
    for (int y = 0; y < 10; ++y) open_grid[3 + y * 10] = 1;
    automap m = grid(10, 10);
    m.fill_from_open_grid(open_grid, vecco<int, 2>(1, 1));
    EXPECT_EQ(m.cells[0], 2);
    EXPECT_EQ(m.cells[2 + 4 * 10], 2);
    EXPECT_EQ(m.cells[3 + 4 * 10], 1);
    EXPECT_EQ(m.cells[4 + 4 * 10], 0);
    EXPECT_EQ(m.cells[2 + 5 * 10], 0);  // found by the flood, outside the window

    // Column and row w - 2 can be revealed, w - 1 and h - 1 never: a 25 x 25 grid from
    // (23, 23) commits [12, 24) both ways.
    automap edge = grid(25, 25);
    edge.fill_from_open_grid(std::vector<int>(625, 2), vecco<int, 2>(23, 23));
    EXPECT_EQ(edge.cells[23 + 23 * 25], 2);
    EXPECT_EQ(edge.cells[24 + 23 * 25], 0);
    EXPECT_EQ(edge.cells[23 + 24 * 25], 0);
    EXPECT_EQ(edge.cells[12 + 12 * 25], 2);
    EXPECT_EQ(edge.cells[11 + 12 * 25], 0);

    // Started on a cell already known open, the fill changes nothing.
    automap known = grid(10, 10);
    known.cells[1 + 1 * 10] = 2;
    known.fill_from_open_grid(open_grid, vecco<int, 2>(1, 1));
    EXPECT_EQ(known_cells(known), 1);

    // A cell known blocked is looked at again: the door that opened is found.
    automap door = grid(10, 10);
    door.cells[1 + 1 * 10] = 1;
    door.fill_from_open_grid(open_grid, vecco<int, 2>(1, 1));
    EXPECT_EQ(door.cells[1 + 1 * 10], 2);
}

TEST(automap_test, GridsNarrowerThanFiveCellsFillWhole) {
    for (const vecco<int, 2> size :
         {vecco<int, 2>(1, 1), vecco<int, 2>(4, 3), vecco<int, 2>(2, 9)}) {
        automap m = grid(size[0], size[1]);
        m.fill_from_open_grid(std::vector<int>(size[0] * size[1], 2), vecco<int, 2>(0, 0));
        EXPECT_EQ(m.cells[0], 2) << size;
        EXPECT_EQ(m.get_rep().size(), static_cast<size_t>(size[0] * size[1]));
    }
}

TEST(automap_test, FillFromAreaTakesTheOpenTestAndReportsBadCalls) {
    const ref<area> a = make_area(60, 60);
    automap m = grid(60, 60);
    m.fill_from_area(a, vecco<int, 2>(48, 48), 0);
    // dx = 12: the window is [30, 59) both ways; tiles beyond 48 are blocked, so the flood
    // walls there.
    EXPECT_EQ(m.cells[48 + 48 * 60], 2);
    EXPECT_EQ(m.cells[30 + 40 * 60], 2);
    EXPECT_EQ(m.cells[49 + 40 * 60], 1);
    EXPECT_EQ(m.cells[50 + 40 * 60], 0);
    EXPECT_EQ(m.cells[29 + 40 * 60], 0);

    struct bad_case {
        ref<area> where;
        vecco<int, 2> start;
        std::string line;
    };
    const std::vector<bad_case> cases = {
        {make_area(59, 60), {1, 1}, "* automap fill from area fatal: size mismatch"},
        {ref<area>(), {1, 1}, "* automap fill from area fatal: size mismatch"},
        {a, {60, 3}, "* automap fill from area fatal: initial position (60,3) out of range"},
        {a, {3, -1}, "* automap fill from area fatal: initial position (3,-1) out of range"},
    };
    for (const bad_case& k : cases) {
        automap before = m;
        testing::internal::CaptureStdout();
        m.fill_from_area(k.where, k.start, 0);
        const std::vector<std::string> lines = captured_lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0], k.line);
        EXPECT_EQ(m.cells, before.cells);
    }
}

TEST(automap2_test, TextOfTheRightLengthLoadsAndOtherCharactersKeepTheCell) {
    automap2 m;
    m.count = 4;
    m.area_blocks = {2, 2, 2, 2};
    m.init_area_blocks_from_rep("?X.#");
    EXPECT_EQ(m.area_blocks, (std::vector<int>{0, 1, 2, 2}));
    m.init_area_blocks_from_rep("..");
    EXPECT_EQ(m.area_blocks, (std::vector<int>{0, 0, 0, 0}));
}

TEST(automap2_test, LiveFillTakesThirtyCellsPerUpdateAndShowsThemNearThePlayer) {
    automap2 m;
    m.init(make_area(40, 40), 0, "");
    EXPECT_EQ(m.count, 1600);
    m.set_player_pos(vecco<double, 3>(10.7, 10.2, 0));
    m.update(0.02);
    int visited = 0;
    for (bool v : m.visited) visited += v;
    EXPECT_LE(visited, 30);
    EXPECT_GT(visited, 0);
    EXPECT_EQ(m.get_rep()[10 + 10 * 40], '.');
    for (int frame = 0; frame < 200; ++frame) m.update(0.02);
    const std::string rep = m.get_rep();
    // Shown within 15 tiles of the player and never in the last two rows and columns.
    EXPECT_EQ(rep[0], '.');
    EXPECT_EQ(rep[24 + 24 * 40], '.');
    EXPECT_EQ(rep[25 + 10 * 40], '?');
    EXPECT_EQ(m.path_blocks[37 + 10 * 40], 2);
    EXPECT_EQ(m.path_blocks[38 + 10 * 40], 0);
    EXPECT_EQ(m.path_blocks[10 + 38 * 40], 0);
}

TEST(automap2_test, AJumpRestartsTheFillAndVisitedCellsStayAsFound) {
    automap2 m;
    m.init(make_area(60, 60), 0, "");
    m.set_player_pos(vecco<double, 3>(5, 5, 0));
    m.update(0);
    EXPECT_EQ(m.fill_origin, (vecco<double, 3>(5, 5, 0)));
    m.set_player_pos(vecco<double, 3>(12, 5, 0));  // 7 away: the fill goes on
    m.update(0);
    EXPECT_EQ(m.fill_origin, (vecco<double, 3>(5, 5, 0)));
    m.set_player_pos(vecco<double, 3>(40, 40, 0));
    m.update(0);
    EXPECT_EQ(m.fill_origin, (vecco<double, 3>(40, 40, 0)));
    EXPECT_TRUE(m.visited[5 + 5 * 60]);
    EXPECT_EQ(m.get_rep()[40 + 40 * 60], '.');
    // Tiles beyond 48 are blocked at init and found so.
    for (int frame = 0; frame < 400; ++frame) m.update(0);
    EXPECT_EQ(m.path_blocks[49 + 40 * 60], 1);
    EXPECT_EQ(m.get_rep()[49 + 40 * 60], 'X');
}

TEST(automap2_test, WithoutAnAreaTheMapStaysEmpty) {
    automap2 m;
    testing::internal::CaptureStdout();
    m.init(ref<area>(), 0, "...");
    captured_lines();
    m.set_player_pos(vecco<double, 3>(3, 3, 0));
    m.update(0);
    EXPECT_EQ(m.get_rep(), "");
}

TEST(automap_test, HugeSizesGiveAnEmptyMapWithAReport) {
    for (const vecco<int, 2> size : {vecco<int, 2>(100000, 100000), vecco<int, 2>(INT_MAX, 2)}) {
        testing::internal::CaptureStdout();
        automap one_shot = grid(size[0], size[1]);
        automap2 live;
        live.init(make_area(size[0], size[1]), 0, "");
        std::vector<std::string> lines = captured_lines();
        // The area refuses terrain and block surfaces of that size with its own lines.
        std::erase_if(lines, [](const std::string& l) {
            return l.rfind("* terrasurf", 0) == 0 || l.rfind("* blocksurf", 0) == 0;
        });
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0].rfind("* automap init fatal: grid size ", 0), 0u) << lines[0];
        EXPECT_EQ(lines[1].rfind("* automap2 init fatal: area size ", 0), 0u) << lines[1];
        EXPECT_EQ(one_shot.get_rep(), "");
        live.update(0);
        EXPECT_EQ(live.get_rep(), "");
    }
}

TEST(automap2_test, HostilePlayerPositionsStayInsideTheGrid) {
    automap2 m;
    m.init(make_area(20, 20), 0, "");
    for (double v : {1e300, -1e300, std::nan(""), -0.5, 19.99}) {
        m.set_player_pos(vecco<double, 3>(v, v, v));
        m.update(0);
    }
    EXPECT_EQ(m.get_rep().size(), 400u);
}

}  // namespace
