/*
 * Checks the text renderable built from Lua description tables. It covers defaults and warnings
 * for a missing font or an unknown align word, and which colour notations are read. It also covers
 * how alpha controls move alpha and colour alpha over update steps. Finally it checks the
 * factory's answer to bad descriptions and that it leaves the Lua stack as it found it.
 */
#include "nisk/renderable_text.h"

#include "nisk/color.h"

#include "ui_fixture.h"

namespace {

// The description is popped after generating, so the stack is balanced. The result is null when
// the factory refuses the description.
ref<nisk::renderable> build(ui_harness& ui, const std::string& table) {
    ui.lua.push(table);
    ref<nisk::renderable> made = nisk::generate_renderable(nullptr, ui.lua);
    lua_pop(ui.lua.get(), 1);
    return made;
}

TEST_F(ui_test, text_description_defaults_and_warnings) {
    ui->take_log();
    const ref<nisk::renderable> r = build(*ui,
                                          "{type = 'text', font = 'nope', align = 'middle', "
                                          "text = 'hi', color = '80808080'}");
    auto* text = dynamic_cast<nisk::renderable_text*>(r.get());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(ui->take_log(),
              (std::vector<std::string>{
                  "! renderable text lua init warning: can't get font ``nope''",
                  "! renderable text lua init warning: unknown align mode ``middle'', will "
                  "default to left"}));
    // The unknown align word falls back to 0 (left). The scale defaults to 32 by 32.
    EXPECT_EQ(text->align, 0);
    EXPECT_EQ(text->scale, v3(32, 32, 0));
    EXPECT_EQ(text->alpha, 1.0);
    // The hex alpha byte 80 is 128, so the colour's alpha starts at 128/255.
    EXPECT_FLOAT_EQ(text->color[3], 128 / 255.0f);
    EXPECT_EQ(text->compute_size(), v3(0, 0, 0));
    text->update(0);
    // update copies alpha (1.0) into the colour's alpha, overriding the value the description
    // gave.
    EXPECT_EQ(text->color[3], 1.0f);
    text->render();  // no font, no owner: nothing, and no GL call
}

TEST_F(ui_test, text_color_is_hex_text_or_fields_never_a_registered_name) {
    // Registering the name "00ff00" as red shows that a hex string is parsed, not looked up: the
    // first case still reads green, and "gold" is refused.
    nisk::register_color("00ff00", vecco<float, 4>(1, 0, 0, 1));
    nisk::register_color("gold", vecco<float, 4>(1, 0.8f, 0, 1));
    const struct {
        const char* color;
        vecco<float, 4> read;
        std::vector<std::string> log;
    } cases[] = {
        {"color = '00ff00'", vecco<float, 4>(0, 1, 0, 1), {}},
        {"color = 'gold'",
         vecco<float, 4>(1, 1, 1, 1),
         {"! luahelp table getfcolor warning: improperly formatted color string ``gold''"}},
        {"color_r = 0.5, color_g = 0.25, color_b = 0, color_a = 0.75",
         vecco<float, 4>(0.5f, 0.25f, 0, 0.75f),
         {}},
    };
    for (const auto& c : cases) {
        ui->take_log();
        const ref<nisk::renderable> r = build(*ui, std::string("{type = 'text', ") + c.color + "}");
        const auto& text = dynamic_cast<const nisk::renderable_text&>(*r);
        EXPECT_EQ(text.color, c.read) << c.color;
        std::vector<std::string> log = ui->take_log();
        // The descriptions name no font, so font warnings are dropped to compare only the colour
        // lines.
        std::erase_if(log, [](const std::string& line) {
            return line.find("can't get font") != std::string::npos;
        });
        EXPECT_EQ(log, c.log) << c.color;
    }
    // The colour registry is global, so it is cleared to keep later tests unaffected.
    nisk::registered_colors.clear();
}

TEST_F(ui_test, text_alpha_controls_fade_and_stop_at_the_limits) {
    const ref<nisk::renderable> r = build(*ui, "{type = 'text'}");
    auto& text = dynamic_cast<nisk::renderable_text&>(*r);
    const struct {
        std::map<std::string, std::string> control;
        double dt;
        double alpha;
    } steps[] = {
        {{{"alpha_rate", "-0.5"}}, 0.0, 0.0},  // "alpha" absent: 0 at once
        {{{"alpha", "1"}, {"alpha_rate", "-0.5"}}, 1.0, 0.5},
        {{{"alpha", "1"}, {"alpha_rate", "-0.5"}}, 3.0, 0.0},
        {{{"alpha", "0.2"}, {"alpha_rate", "2"}}, 1.0, 1.0},
        {{{"alpha", "nan"}}, 0.0, 0.0},
    };
    for (const auto& step : steps) {
        text.control(step.control);
        text.update(step.dt);
        EXPECT_DOUBLE_EQ(text.alpha, step.alpha);
        EXPECT_FLOAT_EQ(text.color[3], static_cast<float>(step.alpha));
    }
}

TEST_F(ui_test, renderable_factory_words_and_stack) {
    ui->take_log();
    lua_State* L = ui->lua;
    // An empty table has an empty type. "button" is not a renderable type, and a number is not a
    // table. All three give null and one log line each.
    EXPECT_FALSE(build(*ui, "{}"));
    EXPECT_FALSE(build(*ui, "{type = 'button'}"));
    EXPECT_FALSE(build(*ui, "7"));
    const ref<nisk::renderable> none = build(*ui, "{type = 'none'}");
    ASSERT_TRUE(none);
    EXPECT_EQ(none->compute_size(), v3(0, 0, 0));
    EXPECT_EQ(ui->take_log(),
              (std::vector<std::string>{"* generate renderable fatal: unknown type ``''",
                                        "* generate renderable fatal: unknown type ``button''",
                                        "* generate renderable fatal: not a table"}));
    ui->lua.push("{pic = {type = 'none'}}");
    nisk::element owner;
    // The outer table stays on the stack and its "pic" field is read. The result's owner is set,
    // and only the outer table remains afterwards.
    const ref<nisk::renderable> from_table = nisk::generate_renderable_from_table(&owner, L, "pic");
    ASSERT_TRUE(from_table);
    EXPECT_EQ(from_table->owner, &owner);
    EXPECT_EQ(lua_gettop(L), 1);
    lua_pop(L, 1);
}

}  // namespace
