/*
 * Checks where hung elements end up once ui->update() runs, and at what depth. It covers every
 * anchor and flip pair against a table of expected positions, depth from hang level and z_offset,
 * anchors cut toward zero or refused when out of range, and hangs that would close a cycle. Script
 * calls only queue hangs. Positions and refusal warnings appear at the update, so each test reads
 * the log after it.
 */
#include "ui_fixture.h"

namespace {

// Anchor runs 0 to 8 in reading order: row is anchor / 3 and column is anchor % 3. For example,
// anchor 5 is the middle row, right column. Flip runs 0 to 3, and x and y give the child's
// expected top-left.
struct hang_case {
    int anchor;
    int flip;
    double x, y;
};

// A 100 x 50 parent at the desktop's top-left corner and a 20 x 10 child. Columns: inside
// left 0 (flipped: outside, -20), centred 40, inside right 80 (flipped: outside, 100);
// rows likewise with 0 / -10, 20, 40 / 50. Flips 1 and 2 flip x, 2 and 3 flip y.
const hang_case layout_cases[] = {
    {0, 0, 0, 0},     {0, 1, -20, 0},  {0, 2, -20, -10}, {0, 3, 0, -10},  {1, 0, 40, 0},
    {1, 1, 40, 0},    {1, 2, 40, -10}, {1, 3, 40, -10},  {2, 0, 80, 0},   {2, 1, 100, 0},
    {2, 2, 100, -10}, {2, 3, 80, -10}, {3, 0, 0, 20},    {3, 1, -20, 20}, {3, 2, -20, 20},
    {3, 3, 0, 20},    {4, 0, 40, 20},  {4, 1, 40, 20},   {4, 2, 40, 20},  {4, 3, 40, 20},
    {5, 0, 80, 20},   {5, 1, 100, 20}, {5, 2, 100, 20},  {5, 3, 80, 20},  {6, 0, 0, 40},
    {6, 1, -20, 40},  {6, 2, -20, 50}, {6, 3, 0, 50},    {7, 0, 40, 40},  {7, 1, 40, 40},
    {7, 2, 40, 50},   {7, 3, 40, 50},  {8, 0, 80, 40},   {8, 1, 100, 40}, {8, 2, 100, 50},
    {8, 3, 80, 50},
};

// A centred row or column ignores the flip. For example, {5, 2} flips x to the outside right at
// 100, but y stays at the centred 20.
TEST_F(ui_test, children_hang_at_every_anchor_and_flip) {
    // The parent is hung on the desktop at the upper-left corner, so every expected child position
    // can be read as an offset from (0, 0).
    ui->run("ui.add_element('test_dt', 'p', 100, 50, {type = 'none'})");
    ui->run("test_dt.hang_desktop(ui.a_ul, ui.f_none, 'p')");
    // Passing a table with a name field as the parent reference shows that ui.hang accepts it in
    // place of a name string.
    ui->run("pref = {name = 'p'}");
    for (const hang_case& c : layout_cases) {
        // For example, anchor 5 with flip 1 gives "c5_1". The same scheme is used to find the
        // child again below.
        const std::string name = "c" + std::to_string(c.anchor) + "_" + std::to_string(c.flip);
        // The context table, the "ui" table and the element table each queue one third.
        const std::string args = std::to_string(c.anchor) + ", " + std::to_string(c.flip);
        ui->run("test_dt.add_element('" + name + "', 20, 10, {type = 'none'})");
        // Anchors 0, 3 and 6 use the context table's hang. Anchors 1, 4 and 7 use ui.hang with the
        // context name and pref. Anchors 2, 5 and 8 use the child's own table, so every anchor
        // column goes through one entry point.
        switch (c.anchor % 3) {
            case 0:
                ui->run("test_dt.hang('" + name + "', " + args + ", 'p')");
                break;
            case 1:
                ui->run("ui.hang('test_dt', '" + name + "', " + args + ", pref)");
                break;
            default:
                ui->run("test_dt." + name + ".hang(" + args + ", 'p')");
                break;
        }
    }
    // One update processes all 36 queued hangs. An empty log means none of them was refused.
    ui->update();
    EXPECT_EQ(ui->take_log(), std::vector<std::string>{});
    const ref<nisk::element> parent = ui->find("p");
    ASSERT_TRUE(parent);
    // Something hung on the desktop sits at depth -1, and each child one step further at -2.
    EXPECT_EQ(parent->pos, v3(0, 0, -1));
    for (const hang_case& c : layout_cases) {
        const std::string name = "c" + std::to_string(c.anchor) + "_" + std::to_string(c.flip);
        const ref<nisk::element> child = ui->find(name);
        ASSERT_TRUE(child) << name;
        EXPECT_EQ(child->pos, v3(c.x, c.y, -2)) << name;
        // The script's view of x must match the element's pos after the update.
        EXPECT_EQ(ui->number("ui.get_properties('test_dt', '" + name + "').x"), c.x) << name;
    }
}

TEST_F(ui_test, depth_follows_z_offset_and_sorts_back_to_front) {
    ui->run("test_dt.add_element('p', 100, 100, {type = 'none'})");
    ui->run("test_dt.add_element('front', 10, 10, {type = 'none', z_offset = 3})");
    ui->run("test_dt.add_element('behind', 10, 10, {type = 'none', z_offset = -2})");
    ui->run("test_dt.add_element('loose', 10, 10, {type = 'none'})");
    ui->run("test_dt.hang_desktop(ui.a_c, ui.f_none, 'p')");
    ui->run("test_dt.hang('front', ui.a_ul, ui.f_none, 'p')");
    ui->run("test_dt.hang('behind', ui.a_ul, ui.f_none, 'p')");
    ui->update();
    // The context is 800 by 600, so centring the 100 by 100 parent gives (800 - 100) / 2 = 350 and
    // (600 - 100) / 2 = 250.
    EXPECT_EQ(ui->find("p")->pos, v3(350, 250, -1));
    // A child of p is at -2, and the z_offset is subtracted: -2 - 3 = -5 for front, and -2 - (-2)
    // = 0 for behind.
    EXPECT_EQ(ui->find("front")->pos[2], -5);
    EXPECT_EQ(ui->find("behind")->pos[2], 0);
    // An element that is never hung keeps position and depth 0.
    EXPECT_EQ(ui->find("loose")->pos, v3(0, 0, 0));
    ui->update();
    std::vector<std::string> order;
    for (const ref<nisk::element>& e : ui->ctx->elements) order.push_back(e->name);
    // Equal depths keep no guaranteed order.
    ASSERT_EQ(order.size(), 4u);
    // The depths are 0, 0, -1 and -5, so the list runs from the largest depth to the smallest,
    // with p third and front last.
    EXPECT_EQ(order[2], "p");
    EXPECT_EQ(order[3], "front");
}

TEST_F(ui_test, anchors_are_cut_toward_zero_and_refused_out_of_range) {
    ui->run("test_dt.add_element('p', 100, 50, {type = 'none'})");
    ui->run("test_dt.add_element('a', 20, 10, {type = 'none'})");
    ui->run("test_dt.add_element('b', 20, 10, {type = 'none'})");
    ui->run("test_dt.add_element('c', 20, 10, {type = 'none'})");
    ui->run("test_dt.hang_desktop(ui.a_ul, ui.f_none, 'p')");
    // 4.9 is cut to anchor 4, the centre: (100 - 20) / 2 = 40 and (50 - 10) / 2 = 20.
    ui->run("test_dt.hang('a', 4.9, 0, 'p')");
    // A table given as the anchor reads as 0, so b lands at the upper-left.
    ui->run("test_dt.hang('b', {}, 0, 'p')");
    ui->run("test_dt.hang('c', 9, 0, 'p')");
    ui->run("test_dt.hang('c', 0, -1, 'p')");
    // Queuing logs nothing about range. The warnings are only produced at the update.
    ui->take_log();
    ui->update();
    EXPECT_EQ(ui->find("a")->pos, v3(40, 20, -2));
    EXPECT_EQ(ui->find("b")->pos, v3(0, 0, -2));
    // Both of c's hangs are dropped, so c is never placed and stays at the origin with depth 0.
    EXPECT_EQ(ui->find("c")->pos, v3(0, 0, 0));
    EXPECT_EQ(ui->take_log(),
              (std::vector<std::string>{
                  "! context hang warning: c onto p: anchor 9 or flip 0 out of range, dropped",
                  "! context hang warning: c onto p: anchor 0 or flip -1 out of range, dropped"}));
}

TEST_F(ui_test, hangs_that_would_close_a_cycle_are_dropped) {
    ui->run("test_dt.add_element('a', 10, 10, {type = 'none'})");
    ui->run("test_dt.add_element('b', 10, 10, {type = 'none'})");
    ui->run("test_dt.hang('b', 0, 0, 'a')");
    // b already hangs on a, so hanging a on b would close a loop. Hanging a on itself is the
    // one-element case of the same loop.
    ui->run("test_dt.hang('a', 0, 0, 'b')");
    ui->run("test_dt.hang('a', 0, 0, 'a')");
    ui->take_log();
    ui->update();
    EXPECT_EQ(
        ui->take_log(),
        (std::vector<std::string>{
            "! context hang warning: a onto b: would make the element its own ancestor, dropped",
            "! context hang warning: a onto a: would make the element its own ancestor, dropped"}));
    // b's hang on a is kept: a is unhung at depth 0, so b is at -1.
    EXPECT_EQ(ui->find("b")->pos[2], -1);
}

}  // namespace
