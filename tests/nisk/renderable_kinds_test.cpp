// The UI renderable kinds' arithmetic without a window: the icon's fade and blink, the
// natural sizes and description errors of the union and grid, and the automap's cleaning.
#include "nisk/renderable_automap.h"
#include "nisk/renderable_grid.h"
#include "nisk/renderable_icon.h"
#include "nisk/renderable_union.h"
#include "ui_fixture.h"

namespace {

template <class Kind>
ref<nisk::renderable> build(ui_harness& ui, const std::string& description) {
    ui.lua.push(description);
    ref<nisk::renderable> made = nisk::generate_renderable(nullptr, ui.lua);
    lua_pop(ui.lua.get(), 1);
    EXPECT_TRUE(made && dynamic_cast<Kind*>(made.get())) << description;
    return made;
}

TEST_F(ui_test, icon_alpha_follows_its_rate_and_controls) {
    auto made = build<nisk::renderable_icon>(*ui, "{type = 'icon'}");
    auto& icon = dynamic_cast<nisk::renderable_icon&>(*made);
    const struct {
        std::map<std::string, std::string> control;  // none when empty
        double dt, alpha;
    } steps[] = {
        {{{"alpha", "1"}, {"alpha_rate", "-1"}}, 0.4, 0.6},  // fades down
        {{}, 2.0, 0.0},                                      // and stops at 0
        {{{"alpha_rate", "0.5"}}, 0.0, 0.0},                 // no "alpha": set to 0
        {{}, 1.0, 0.5},                                      // fading in at 0.5 a second
        {{}, 5.0, 1.0},                                      // stops at 1
        {{{"alpha", "0.5"}}, 0.0, 0.5},                      // the rate is kept
        {{{"alpha", "nan"}}, 0.0, 0.0},                      // a NaN text counts as 0
    };
    for (const auto& s : steps) {
        if (!s.control.empty()) icon.control(s.control);
        icon.update(s.dt);
        EXPECT_NEAR(icon.alpha, s.alpha, 1e-9) << s.dt;
    }
}

TEST_F(ui_test, icon_blinks_in_phases_of_its_blink_time) {
    auto made = build<nisk::renderable_icon>(*ui, "{type = 'icon', blink_time = 0.5}");
    auto& icon = dynamic_cast<nisk::renderable_icon&>(*made);
    const struct {
        double dt;
        bool hidden;
    } steps[] = {
        {0.5, false},   // the timer is at 0, not below it
        {0.01, true},   // just over 0.5 s: hidden, the overshoot dropped
        {0.5, true},    //
        {0.01, false},  // visible again just over 0.5 s later
    };
    for (const auto& s : steps) {
        icon.update(s.dt);
        EXPECT_EQ(icon.blink_hidden, s.hidden) << s.dt;
    }
}

TEST_F(ui_test, icon_modes_and_unknown_words) {
    ui->take_log();
    const std::pair<const char*, int> modes[] = {
        {"''", 0}, {"'half'", 1}, {"'tall'", 2}, {"'wide'", 0}};
    for (const auto& [word, mode] : modes) {
        auto made = build<nisk::renderable_icon>(
            *ui, std::string("{type = 'icon', icon_mode = ") + word + "}");
        EXPECT_EQ(dynamic_cast<nisk::renderable_icon&>(*made).icon_mode, mode) << word;
        EXPECT_EQ(made->compute_size(), v3(0, 0, 0));  // no texture
    }
    EXPECT_EQ(ui->take_log(), std::vector<std::string>{
                                  "! renderable icon warning: unknown icon mode ``wide''; will "
                                  "default to none"});
}

TEST_F(ui_test, union_and_grid_sizes_and_errors) {
    ui->take_log();
    const struct {
        const char* description;
        vecco<double, 3> size;
        std::vector<std::string> log;
    } cases[] = {
        // the largest width and height of the parts
        {"{type = 'union', renderables = {{type = 'grid', cell_size_x = 40, cell_size_y = 10}, "
         "{type = 'grid', cell_size_x = 20, cell_size_y = 30}}}",
         v3(40, 30, 0),
         {}},
        // an entry that is no table is left out with its index
        {"{type = 'union', renderables = {{type = 'none'}, 7, {type = 'none'}}}",
         v3(0, 0, 0),
         {"* generate renderable fatal: not a table",
          "! renderable union lua init warning: couldn't initialize element 2, skipping"}},
        // a field that is no list is an empty list
        {"{type = 'union', renderables = 'x'}", v3(0, 0, 0), {}},
        // columns times cell width, rows times cell height; 2.9 columns are 2
        {"{type = 'grid', grid_size_x = 2.9, grid_size_y = 2, cell_size_x = 100, "
         "cell_size_y = 50}",
         v3(200, 100, 0),
         {}},
        // sizes of zero or below are taken as they are, without a report
        {"{type = 'grid', grid_size_x = 0}", v3(0, 32, 0), {}},
        {"{type = 'grid', cell_size_y = -1}", v3(32, -1, 0), {}},
        {"{type = 'grid', grid_size_x = 3, grid_size_y = 2, cell_size_x = 0, cell_size_y = 10}",
         v3(0, 20, 0),
         {}},
        // a size beyond the doubles is none
        {"{type = 'grid', grid_size_x = 4, grid_size_y = 2, cell_size_x = 1e308, "
         "cell_size_y = 1e308}",
         v3(0, 0, 0),
         {}},
        // a failed cell is kept empty
        {"{type = 'grid', grid_size_x = 2, renderables = {{type = 'x'}, {type = 'none'}}}",
         v3(64, 32, 0),
         {"* generate renderable fatal: unknown type ``x''",
          "! renderable grid lua init warning: couldn't initialize element 1, will render as "
          "empty"}},
    };
    for (const auto& c : cases) {
        ui->lua.push(c.description);
        ref<nisk::renderable> made = nisk::generate_renderable(nullptr, ui->lua);
        lua_pop(ui->lua.get(), 1);
        ASSERT_TRUE(made) << c.description;
        EXPECT_EQ(made->compute_size(), c.size) << c.description;
        EXPECT_EQ(ui->take_log(), c.log) << c.description;
    }
}

TEST_F(ui_test, grid_with_the_wrong_cell_count_reports_every_frame) {
    const std::pair<const char*, const char*> cases[] = {
        {"{type = 'grid', grid_size_x = 3, grid_size_y = 2, renderables = {{type = 'none'}, "
         "{type = 'none'}, {type = 'none'}, {type = 'none'}, {type = 'none'}}}",
         "* renderable grid fatal: grid size (3,2) out of range 5"},
        {"{type = 'grid'}", "* renderable grid fatal: grid size (1,1) out of range 0"},
    };
    for (const auto& [description, line] : cases) {
        ui->lua.push(description);
        ref<nisk::renderable> grid = nisk::generate_renderable(nullptr, ui->lua);
        lua_pop(ui->lua.get(), 1);
        ui->take_log();
        grid->render();
        grid->render();
        EXPECT_EQ(ui->take_log(), (std::vector<std::string>{line, line}));
    }
}

TEST_F(ui_test, union_nested_in_itself_is_refused_as_containing_itself) {
    ui->run("d = {type = 'union'} d.renderables = {d}");
    ui->take_log();
    ui->lua.push("d");
    EXPECT_TRUE(nisk::generate_renderable(nullptr, ui->lua));
    lua_pop(ui->lua.get(), 1);
    const std::vector<std::string> log = ui->take_log();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log[0], "* generate renderable fatal: description contains itself, skipping");
}

TEST(automap_cleaning, despeckle_and_bleed) {
    const struct {
        const char* rep;
        int w, h;
        const char* despeckled;
        const char* bled;
    } cases[] = {
        // a lone wall goes; the result then opens up
        {"..."
         ".X."
         "...",
         3, 3, ".........", "........."},
        // two neighbouring walls both stay
        {"...."
         ".XX."
         "....",
         4, 3,
         "...."
         ".XX."
         "....",
         "...."
         ".XX."
         "...."},
        // open ground grows one cell into unknown ground; the border stays
        {"     "
         "     "
         "  .  "
         "     "
         "     ",
         5, 5,
         "     "
         "     "
         "  .  "
         "     "
         "     ",
         "     "
         " ... "
         " ... "
         " ... "
         "     "},
        // open ground touching a wall (diagonally too) walls up; "?" is unknown
        {"??X?"
         "?.X?"
         "????"
         "????",
         4, 4,
         "??X?"
         "?.X?"
         "????"
         "????",
         "??X?"
         "?XX?"
         "?XX?"
         "????"},
        // interior cells that see neither class are blanks
        {"???"
         "???"
         "???",
         3, 3, "?????????", "???? ????"},
    };
    for (const auto& c : cases) {
        const std::string despeckled = nisk::automap_despeckle(c.rep, c.w, c.h);
        EXPECT_EQ(despeckled, c.despeckled) << c.rep;
        EXPECT_EQ(nisk::automap_bleed(despeckled, c.w, c.h), c.bled) << c.rep;
    }
}

}  // namespace
