/*
 * Checks the Lua surface of the UI: the functions on the ui table, a context table and an element
 * table, and the anchor and flip constants. It also covers automatic names, and how a queued
 * element behaves before the update. Further cases cover the log lines for unknown contexts and
 * failed factories, the description depth limit, context properties, and element references
 * without names. Last come the rules for registering and removing a context's name and global
 * table.
 */
#include <memory>
#include <set>

#include "nisk/renderable.h"
#include "ui_fixture.h"
#include "util/description_level.h"
#include "util/luahelp.h"

namespace {

// The keys of a Lua table whose values are functions, and the others with their values.
std::set<std::string> function_keys(ui_harness& ui, const std::string& table) {
    // Keys whose value is a function are collected into the Lua array _keys, which is then read
    // back through the harness.
    ui.run("_keys = {} for k, v in pairs(" + table +
           ") do if type(v) == 'function' then _keys[#_keys + 1] = k end end");
    std::set<std::string> keys;
    const int n = static_cast<int>(ui.number("#_keys"));
    for (int i = 1; i <= n; ++i) keys.insert(ui.text("_keys[" + std::to_string(i) + "]"));
    return keys;
}

using names = std::set<std::string>;

TEST_F(ui_test, every_function_of_the_three_tables_is_registered) {
    EXPECT_EQ(function_keys(*ui, "ui"),
              (names{"add_element", "hang", "hang_desktop", "get_properties", "control",
                     "is_mouseover", "register_font", "register_color"}));
    EXPECT_EQ(function_keys(*ui, "test_dt"), (names{"add_element", "del_element", "hang",
                                                    "hang_desktop", "control", "get_properties"}));
    ui->run("ui.add_element('test_dt', 'b', 10, 10, {type = 'none'})");
    // The element was only queued, and its table already carries its three functions.
    EXPECT_EQ(function_keys(*ui, "test_dt.b"), (names{"hang", "del", "get_properties"}));
}

TEST_F(ui_test, anchor_and_flip_constants) {
    const std::pair<const char*, int> constants[] = {
        {"a_ul", 0}, {"a_u", 1},  {"a_ur", 2},   {"a_l", 3}, {"a_c", 4},  {"a_r", 5}, {"a_bl", 6},
        {"a_b", 7},  {"a_br", 8}, {"f_none", 0}, {"f_x", 1}, {"f_xy", 2}, {"f_y", 3},
    };
    for (const auto& [name, value] : constants)
        EXPECT_EQ(ui->number(std::string("ui.") + name), value) << name;
    ui->run("_n = 0 for k, v in pairs(ui) do if type(v) == 'number' then _n = _n + 1 end end");
    // Thirteen is nine anchors plus four flips, so the ui table holds no other number.
    EXPECT_EQ(ui->number("_n"), 13);
}

TEST_F(ui_test, unnamed_element_gets_the_first_automatic_name_and_its_table) {
    // An empty name gets AUTO0 and then AUTO1, even though the two calls go through ui and the
    // context table. The call returns the element's table.
    ui->run("t = ui.add_element('test_dt', '', 10, 20, {type = 'none'})");
    EXPECT_EQ(ui->text("t == test_dt.AUTO0"), "true");
    ui->run("u = test_dt.add_element('', 1, 1, {type = 'none'})");
    EXPECT_EQ(ui->text("u == test_dt.AUTO1"), "true");
}

TEST_F(ui_test, queued_element_has_properties_but_no_mouseover_until_the_update) {
    ui->run("test_dt.add_element('b', 30, 40, {type = 'none'})");
    ui->run("p = ui.get_properties('test_dt', 'b')");
    // A queued element already reports its width and height, while x and y stay 0 until an update
    // places it.
    EXPECT_EQ(ui->text("p.name .. p.w .. ',' .. p.h .. ',' .. p.x .. ',' .. p.y"), "b30,40,0,0");
    ui->take_log();
    ui->run("m = ui.is_mouseover('test_dt', 'b')");
    // is_mouseover looks only at processed elements, so before the update it logs and returns nil.
    EXPECT_EQ(ui->text("m"), "nil");
    EXPECT_EQ(ui->take_log(),
              std::vector<std::string>{"* script is mouseover fatal: couldn't find element ``b''"});
    ui->update();
    EXPECT_EQ(ui->text("ui.is_mouseover('test_dt', 'b')"), "false");
    EXPECT_EQ(ui->text("test_dt.b.get_properties().draggable"), "false");
}

TEST_F(ui_test, unknown_context_logs_the_registry_line_and_the_functions_line) {
    const std::pair<const char*, const char*> cases[] = {
        {"ui.get_properties('nope')", "* script get element fatal: context ``nope'' not found"},
        {"ui.add_element('nope', 'a', 1, 1, {type = 'none'})",
         "* script new element fatal: context ``nope'' not found"},
        {"ui.hang('nope', 'a', 0, 0, 'b')",
         "* script hang element fatal: context ``nope'' not found"},
        {"ui.hang_desktop('nope', 0, 0, 'b')",
         "* script hang element fatal: context ``nope'' not found"},
        {"ui.control('nope', 'a', {})", "* script control fatal: context ``nope'' not found"},
        {"ui.is_mouseover('nope', 'a')", "* script is mouseover fatal: context ``nope'' not found"},
    };
    ui->take_log();
    for (const auto& [code, line] : cases) {
        // Each call returns nil and logs two lines: the registry lookup first, then the calling
        // function's own. hang and hang_desktop share one prefix.
        ui->run("r = " + std::string(code));
        EXPECT_EQ(ui->text("r"), "nil") << code;
        EXPECT_EQ(ui->take_log(), (std::vector<std::string>{
                                      "* get context fatal: couldn't find context nope", line}))
            << code;
    }
}

TEST_F(ui_test, factory_failures_return_nothing) {
    const std::pair<const char*, const char*> cases[] = {
        {"ui.add_element('test_dt', 'a', 1, 1, {})", "* generate element fatal: unknown type ``''"},
        {"ui.add_element('test_dt', 'a', 1, 1, {type = 'bogus'})",
         "* generate element fatal: unknown type ``bogus''"},
        {"ui.add_element('test_dt', 'a', 1, 1)", "* generate element fatal: not a table; name a"},
    };
    ui->take_log();
    for (const auto& [code, line] : cases) {
        ui->run("r = " + std::string(code));
        EXPECT_EQ(ui->text("r"), "nil") << code;
        EXPECT_EQ(ui->take_log(),
                  (std::vector<std::string>{
                      line, "* script new element fatal: couldn't generate element"}))
            << code;
    }
}

TEST_F(ui_test, description_nested_too_deep_ends_with_an_error_line) {
    // The levels a composite's own descriptions would have opened.
    std::vector<std::unique_ptr<description_level>> levels;
    // These levels stay open until the vector is destroyed at the end of the test. The next
    // description would therefore be one level too deep and is refused.
    for (int i = 0; i < description_max_depth; ++i)
        levels.push_back(std::make_unique<description_level>(ui->lua, "outer"));
    ui->take_log();
    ui->lua.push("{type = 'none'}");
    EXPECT_FALSE(nisk::generate_renderable(nullptr, ui->lua));
    lua_pop(ui->lua.get(), 1);
    EXPECT_EQ(ui->take_log(),
              std::vector<std::string>{
                  "* generate renderable fatal: description tables nested deeper than 64, "
                  "skipping"});
}

TEST_F(ui_test, context_properties_without_a_drag) {
    ui->run("p = test_dt.get_properties()");
    // The fixture's context is 800 by 600. Without a drag, the drag fields are absent and read as
    // nil.
    EXPECT_EQ(ui->text("p.name .. p.w .. p.h .. tostring(p.drag_flag)"), "test_dt800600false");
    EXPECT_EQ(ui->text("p.drag_element"), "nil");
    EXPECT_EQ(ui->text("p.drag_origin_x"), "nil");
    EXPECT_EQ(ui->text("p.drag_offset_x"), "nil");
    EXPECT_EQ(ui->text("p.mousepos_z"), "0");
}

TEST_F(ui_test, element_reference_table_without_name_reads_empty) {
    ui->run("test_dt.add_element('b', 1, 1, {type = 'none'})");
    ui->update();
    ui->take_log();
    // A table without a name field reads as an empty name, which resolves to no element. The
    // refusal only shows at the update's hang processing.
    ui->run("ui.hang('test_dt', {}, ui.a_c, ui.f_none, 'b')");
    ui->run("ui.hang('test_dt', 'b', ui.a_c, ui.f_none, {})");
    ui->update();
    EXPECT_EQ(ui->take_log(),
              (std::vector<std::string>{
                  "* process hang fatal: trying to hang the null element",
                  "* process hang fatal: trying to hang something on the null element"}));
}

TEST_F(ui_test, scripted_context_names_are_refused_when_empty_or_taken) {
    nisk::context other;
    ui->take_log();
    EXPECT_FALSE(other.init_checked(ui->lua, "", v3(1, 1, 0)));
    // Both an empty name and a name already registered are refused, and the registry keeps
    // pointing at the fixture's context.
    EXPECT_FALSE(other.init_checked(ui->lua, "test_dt", v3(1, 1, 0)));
    EXPECT_EQ(ui->take_log(),
              (std::vector<std::string>{
                  "* context init fatal: empty context name",
                  "* context init fatal: context name ``test_dt'' is already used"}));
    EXPECT_EQ(nisk::contexts.at("test_dt"), ui->ctx.get());
    EXPECT_TRUE(other.init_checked(ui->lua, "other_dt", v3(1, 1, 0)));
    EXPECT_EQ(ui->text("type(other_dt)"), "table");
}

TEST_F(ui_test, context_destruction_removes_its_table_and_name) {
    ui->run("test_dt.add_element('b', 1, 1, {type = 'none'})");
    // Destroying the context removes its global table and registry entry, even with an element
    // still queued.
    ui->ctx.reset();
    EXPECT_EQ(ui->text("test_dt"), "nil");
    EXPECT_EQ(nisk::contexts.count("test_dt"), 0u);
    // The context is re-created under the same name, so the fixture still has one for its
    // teardown.
    ui->ctx = std::make_unique<nisk::context>();
    ui->ctx->init(ui->lua, "test_dt", v3(800, 600, 0));
    EXPECT_EQ(ui->text("type(test_dt.add_element)"), "function");
}

}  // namespace
