// The renderable base and its factory: kinds by "type" word, report lines, stack balance.
#include "renderables/renderable.h"

#include <gtest/gtest.h>

#include <string>

#include "lua.hpp"
#include "util/tracer.h"

namespace {

// A kind that only this test builds through the factory.
class renderable_test_box : public renderable {
  public:
    // lua_tonumber gives 0 for a missing or non-number field, so a table without `half` builds
    // with half 0. A negative half raises a Lua error part-way through construction.
    double half = 0;
    void lua_init(lua_State* L) override {
        lua_getfield(L, -1, "half");
        half = lua_tonumber(L, -1);
        lua_pop(L, 1);
        if (half < 0) luaL_error(L, "negative half");
    }
    void compute_bounding_box(vecco<double, 3>& min, vecco<double, 3>& max) override {
        // Corners are asymmetric in y (-half to 2·half), so the radius test can tell which corner
        // is farther.
        min = vecco<double, 3>(-half, -half, 0);
        max = vecco<double, 3>(half, 2 * half, 0);
    }
};
// Registered in SetUp and cleared in TearDown, so test_box exists only within these tests.
const kind_entry<renderable> box_kinds[] = {
    {"test_box", make_kind<renderable, renderable_test_box>},
};

class renderable_factory : public ::testing::Test {
  protected:
    lua_State* L = nullptr;
    void SetUp() override {
        // Enabled before anything is built, so that tracer_count can count the live renderables.
        tracer_enable("all");
        L = luaL_newstate();
        set_test_renderable_kinds(box_kinds, kind_count(box_kinds));
    }
    void TearDown() override {
        set_test_renderable_kinds(nullptr, 0);
        lua_close(L);
    }

    // Runs the chunk, leaving its one result on the stack.
    void push(const char* expression) {
        // Prefixing "return" makes the chunk leave the expression's value as its result.
        const std::string chunk = std::string("return ") + expression;
        ASSERT_EQ(luaL_dostring(L, chunk.c_str()), 0) << lua_tostring(L, -1);
    }
    // The factory's result for the value of expression, with what it printed.
    ref<renderable> build(const char* expression, std::string& printed) {
        push(expression);
        // Recorded after the push: the factory must neither pop the table nor leave anything
        // extra.
        const int top = lua_gettop(L);
        testing::internal::CaptureStdout();
        ref<renderable> made = generate_renderable(L);
        printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(lua_gettop(L), top);
        lua_pop(L, 1);
        return made;
    }
};

TEST_F(renderable_factory, refusals_report_their_line_and_give_nothing) {
    // Values that are not tables are refused before any type lookup. A missing type, or one that
    // is not a string, appears as the empty name, and 'None' is not matched by the built-in
    // 'none'.
    const struct {
        const char* description;
        const char* line;
    } cases[] = {
        {"42", "* generate renderable fatal: not a table\n"},
        {"'cube'", "* generate renderable fatal: not a table\n"},
        {"nil", "* generate renderable fatal: not a table\n"},
        {"{}", "* generate renderable fatal: unknown renderable type ``''\n"},
        {"{type = 'None'}", "* generate renderable fatal: unknown renderable type ``None''\n"},
        {"{type = 'no_such_kind'}",
         "* generate renderable fatal: unknown renderable type ``no_such_kind''\n"},
        {"{type = {}}", "* generate renderable fatal: unknown renderable type ``''\n"},
    };
    for (const auto& c : cases) {
        std::string printed;
        EXPECT_FALSE(build(c.description, printed)) << c.description;
        EXPECT_EQ(printed, c.line) << c.description;
    }
}

TEST_F(renderable_factory, none_builds_the_base_with_radius_zero) {
    std::string printed;
    ref<renderable> made = build("{type = 'none'}", printed);
    ASSERT_TRUE(made);
    EXPECT_EQ(printed, "");
    EXPECT_EQ(made->compute_bounding_radius(), 0);
}

TEST_F(renderable_factory, registered_kind_is_built_and_initialised) {
    std::string printed;
    ref<renderable> made = build("{type = 'test_box', half = 3}", printed);
    ASSERT_TRUE(made);
    EXPECT_EQ(static_cast<renderable_test_box*>(made.get())->half, 3);
    // Corners (-3, -3, 0) and (3, 6, 0): the larger distance wins.
    EXPECT_DOUBLE_EQ(made->compute_bounding_radius(), std::sqrt(45.0));
    // No `half`: lua_tonumber yields 0, which is not negative, so the build succeeds.
    ref<renderable> numeric_type = build("{type = 'test_box'}", printed);
    EXPECT_TRUE(numeric_type);
}

// A C function, so that the factory runs inside lua_pcall and the Lua error raised by lua_init
// unwinds through it and does not abort the test.
int build_from_argument(lua_State* L) {
    generate_renderable(L);
    return 0;
}

TEST_F(renderable_factory, lua_error_in_lua_init_leaves_nothing_alive) {
    { renderable registers_the_name; }
    const int before = tracer_count("renderable");
    lua_pushcfunction(L, build_from_argument);
    push("{type = 'test_box', half = -1}");
    EXPECT_NE(lua_pcall(L, 1, 0, 0), 0);
    EXPECT_STREQ(lua_tostring(L, -1), "negative half");
    lua_pop(L, 1);
    // The same count as before: the half-initialised object did not outlive the error.
    EXPECT_EQ(tracer_count("renderable"), before);
}

TEST_F(renderable_factory, from_table_builds_fields_and_keeps_the_stack) {
    push("{base = {type = 'none'}, text = 'x'}");
    const int top = lua_gettop(L);
    EXPECT_TRUE(generate_renderable_from_table(L, "base"));
    EXPECT_EQ(lua_gettop(L), top);

    testing::internal::CaptureStdout();
    // A field that is not a table gives the one warning line. A missing field with the third
    // argument true returns false without printing anything.
    EXPECT_FALSE(generate_renderable_from_table(L, "text"));
    EXPECT_FALSE(generate_renderable_from_table(L, "missing", true));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "! generate renderable from table: element ``text'' is not a table\n");
    EXPECT_EQ(lua_gettop(L), top);
}

TEST_F(renderable_factory, two_builds_from_one_table_are_independent) {
    push("{type = 'none'}");
    // The same table on top is read twice; each call builds its own object.
    ref<renderable> a = generate_renderable(L);
    ref<renderable> b = generate_renderable(L);
    EXPECT_NE(a.get(), b.get());
}

}  // namespace
