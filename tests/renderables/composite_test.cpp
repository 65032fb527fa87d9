// The list and matrix composites without drawing: timelines, boxes, failure reports.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "probe_renderable.h"
#include "render/rstate.h"
#include "renderables/renderable_sequence.h"
#include "renderables/renderable_transform.h"
#include "renderables/renderable_unbound.h"
#include "renderables/renderable_union.h"
#include "support/lua_test_state.h"

namespace {

// Holds what the generator returned together with everything it printed to stdout while building
// it, so tests can check reports without losing the object.
struct built {
    ref<renderable> made;
    std::string printed;
};

// Registers the probe kind before each build so that 'test_probe' descriptions are known. The
// stack height is taken after the push and compared after generation, so the generator must leave
// the pushed description in place. The caller's description is popped only after that check.
built build(lua_test_state& L, const std::string& expression) {
    use_test_probe_kind();
    L.push(expression);
    const int top = lua_gettop(L);
    testing::internal::CaptureStdout();
    built out{generate_renderable(L), ""};
    out.printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(lua_gettop(L), top) << expression;
    lua_pop(L, 1);
    return out;
}

// Used as the per-axis half-extent of a box that is never culled. The expected radius is
// sqrt(3)·M, the length of (M, M, M), about 5.89e38.
const double M = 3.4028234663852886e38;

// Lua text for a test probe. `extra` must start with a comma, as in probe(1, ", min_x=-3") →
// "{type='test_probe', id=1, min_x=-3}".
std::string probe(int id, const char* extra = "") {
    return "{type='test_probe', id=" + std::to_string(id) + extra + "}";
}

}  // namespace

// The bad element is reported twice: once by the generator and once by the union. The union's
// warning counts elements from 1, as Lua does. The union keeps the good children in their order
// (ids 1 then 3), and update and render reach each of them with the same step and pass.
TEST(union_renderable, BuildsTheGoodElementsAndReportsTheBadOne) {
    lua_test_state L;
    built b = build(
        L, "{type='union', renderables={" + probe(1) + ", {type='nonesuch'}, " + probe(3) + "}}");
    auto* u = dynamic_cast<renderable_union*>(b.made.get());
    ASSERT_NE(u, nullptr);
    ASSERT_EQ(u->renderables.size(), 2u);
    EXPECT_EQ(as_probe(u->renderables[0])->id, 1);
    EXPECT_EQ(as_probe(u->renderables[1])->id, 3);
    EXPECT_NE(b.printed.find("* generate renderable fatal: unknown renderable type ``nonesuch''"),
              std::string::npos);
    EXPECT_NE(
        b.printed.find("! renderable union init warning: couldn't initialize element 2, skipping"),
        std::string::npos)
        << b.printed;

    rstate rs;
    rs.cur_pass = 3;
    u->update(nullptr, 0.25);
    u->render(nullptr, rs);
    for (auto& child : u->renderables) {
        EXPECT_EQ(as_probe(child)->updates, std::vector<double>{0.25});
        ASSERT_EQ(as_probe(child)->renders.size(), 1u);
        EXPECT_EQ(as_probe(child)->renders[0].pass, 3);
    }
}

// Probes with no bounds given count as 0 on each side. The union's box is therefore min (-1,-1,-1)
// from probe 1 and max (2,1,1) from probe 2.
TEST(union_renderable, BoxIsTheUnionOfTheChildrenAndEmptyIsNeverCulled) {
    lua_test_state L;
    built b = build(L, "{type='union', renderables={" + probe(1, ", min_x=-1, min_y=-1, min_z=-1") +
                           ", " + probe(2, ", max_x=2, max_y=1, max_z=1") + "}}");
    vecco<double, 3> min, max;
    b.made->compute_bounding_box(min, max);
    EXPECT_EQ(min, (vecco<double, 3>(-1, -1, -1)));
    EXPECT_EQ(max, (vecco<double, 3>(2, 1, 1)));
    // A 'renderables' field that is not a table acts like a missing one, and both give the box
    // that is never culled.
    for (const char* empty : {"{type='union'}", "{type='union', renderables='abc'}"}) {
        built e = build(L, empty);
        EXPECT_NEAR(e.made->compute_bounding_radius(), std::sqrt(3.0) * M, 1e32) << empty;
    }
}

// Steps are probe 1, a wait of 1.0, probe 2, and a wait given as the string '1.0'. Trace:
// 0.1+0.1+0.5 = 0.7 stays on probe 1, and the 0.6 that brings it to 1.3 shows probe 2. Likewise
// 0.1+0.5+0.6 = 1.2 ends the second wait, which loops back to probe 1 unless noloop holds.
TEST(sequence_renderable, ShowsWaitsAndLoops) {
    lua_test_state L;
    for (bool noloop : {false, true}) {
        built b =
            build(L, std::string("{type='sequence', noloop_flag=") + (noloop ? "true" : "false") +
                         ", steps={" + probe(1) + ", 1.0, " + probe(2) + ", '1.0', true}}");
        auto* s = dynamic_cast<renderable_sequence*>(b.made.get());
        ASSERT_NE(s, nullptr);
        ASSERT_EQ(s->steps.size(), 4u);  // the boolean step is dropped
        auto shown = [&] { return as_probe(s->shown)->id; };
        EXPECT_EQ(shown(), 1);  // from lua_init on
        // Each row: time step of the update, then the probe shown after it.
        const struct {
            double dt;
            int shown;
        } timeline[] = {{0.1, 1},
                        {0.1, 1},
                        {0.5, 1},
                        {0.6, 2},
                        {0.1, 2},
                        {0.5, 2},
                        {0.6, noloop ? 2 : 1},
                        {0.1, noloop ? 2 : 1},
                        {0.1, noloop ? 2 : 1}};
        for (const auto& step : timeline) {
            s->update(nullptr, step.dt);
            EXPECT_EQ(shown(), step.shown) << "noloop " << noloop << " cur_step " << s->cur_step;
        }
        if (noloop) {
            // With noloop the step index rests at 4, one past the last of the four steps.
            EXPECT_EQ(s->cur_step, 4);
        }
        // Only the shown renderable is updated.
        EXPECT_EQ(as_probe(s->steps[0].child)->updates.size(), noloop ? 4u : 6u);
    }
}

// A wait of 0 or less still uses one whole update before the next step runs. The box covers every
// shown step, not only the current one: min (-3,0,0) comes from probe 1 and max (0,0,4) from probe
// 2.
TEST(sequence_renderable, ZeroWaitRunsTheNextStepAtTheNextUpdateAndBoxCoversAllSteps) {
    lua_test_state L;
    built b = build(L, "{type='sequence', steps={0, " + probe(1, ", min_x=-3") + ", -1, " +
                           probe(2, ", max_z=4") + "}}");
    auto* s = dynamic_cast<renderable_sequence*>(b.made.get());
    EXPECT_EQ(as_probe(s->shown)->id, 1);
    s->update(nullptr, 0.01);  // wait 0
    s->update(nullptr, 0.01);  // show 1
    s->update(nullptr, 0.01);  // wait -1
    s->update(nullptr, 0.01);  // show 2
    EXPECT_EQ(as_probe(s->shown)->id, 2);
    vecco<double, 3> min, max;
    s->compute_bounding_box(min, max);
    EXPECT_EQ(min, (vecco<double, 3>(-3, 0, 0)));
    EXPECT_EQ(max, (vecco<double, 3>(0, 0, 4)));
}

// The child's box is ±1 on each axis. The fourth row carries the translation: (-1..1)+(2,3,-1)
// gives (1,2,-2) to (3,4,0). Under the 45° turn the corners would reach ±√2, but only the six axis
// points are carried, so the box stays at ±0.7071.
TEST(transform_renderable, BoxCarriesTheSixAxisExtremesThroughTheMatrix) {
    lua_test_state L;
    const struct {
        const char* data;
        vecco<double, 3> min, max;
    } cases[] = {
        {"{{2,0,0,0},{0,2,0,0},{0,0,2,0},{0,0,0,1}}", {-2, -2, -2}, {2, 2, 2}},
        {"{{1,0,0,0},{0,1,0,0},{0,0,1,0},{2,3,-1,1}}", {1, 2, -2}, {3, 4, 0}},
        // 45 degrees about z: the square's corners are not among the six points.
        {"{{0.70710678118654757,0.70710678118654757,0,0},{-0.70710678118654757,0.70710678118654757,"
         "0,0},{0,0,1,0},{0,0,0,1}}",
         {-0.70710678118654757, -0.70710678118654757, -1},
         {0.70710678118654757, 0.70710678118654757, 1}},
    };
    for (const auto& c : cases) {
        built b = build(
            L, std::string("{type='transform', transform={data=") + c.data + "}, base=" +
                   probe(1, ", min_x=-1, min_y=-1, min_z=-1, max_x=1, max_y=1, max_z=1") + "}");
        vecco<double, 3> min, max;
        b.made->compute_bounding_box(min, max);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(min[i], c.min[i], 1e-12) << c.data;
            EXPECT_NEAR(max[i], c.max[i], 1e-12) << c.data;
        }
    }
}

// Covers a missing matrix, a number, a table with no data, three rows, a non-number entry and a
// flat list. Each is reported, and the transform is still made with the identity matrix.
TEST(transform_renderable, MalformedMatrixIsReportedAndTheIdentityUsed) {
    lua_test_state L;
    const char* malformed[] = {"",
                               "transform=5,",
                               "transform={},",
                               "transform={data={{1,0,0,0},{0,1,0,0},{0,0,1,0}}},",
                               "transform={data={{1,0,0,0},{0,1,0,0},{0,0,1,0},{0,0,'x',1}}},",
                               "transform={data={1,2,3,4}},"};
    for (const char* m : malformed) {
        built b = build(L, std::string("{type='transform', ") + m + " base=" + probe(1) + "}");
        auto* t = dynamic_cast<renderable_transform*>(b.made.get());
        ASSERT_NE(t, nullptr) << m;
        EXPECT_EQ(t->matrix, rmatrix()) << m;
        EXPECT_NE(b.printed.find("* renderable transform lua init fatal:"), std::string::npos) << m;
    }
    // No base: the box is the matrix's translation.
    built b = build(L,
                    "{type='transform', base='x', "
                    "transform={data={{1,0,0,0},{0,1,0,0},{0,0,1,0},{2,3,-1,1}}}}");
    EXPECT_NE(b.printed.find("! generate renderable from table: element ``base'' is not a table"),
              std::string::npos);
    vecco<double, 3> min, max;
    b.made->compute_bounding_box(min, max);
    EXPECT_EQ(min, (vecco<double, 3>(2, 3, -1)));
    EXPECT_EQ(max, (vecco<double, 3>(2, 3, -1)));
}

TEST(unbound_renderable, ReportsItsCornersAndLeavesPickingOut) {
    lua_test_state L;
    built never_culled = build(L, "{type='unbound', base=" + probe(1) + "}");
    // An unbound with no corners given gets a radius near sqrt(3)·M ≈ 5.89e38, so it is never
    // culled.
    EXPECT_GT(never_culled.made->compute_bounding_radius(), 5.8e38);
    built given = build(L,
                        "{type='unbound', ulc_x=-1, ulc_y=-1, ulc_z=-2, brc_x=1, brc_y=1, "
                        "brc_z=0, unpick_flag=true, base=" +
                            probe(1) + "}");
    // √6 is the distance to the farther given corner (-1,-1,-2): 1+1+4 = 6.
    EXPECT_NEAR(given.made->compute_bounding_radius(), std::sqrt(6.0), 1e-12);
    auto* u = dynamic_cast<renderable_unbound*>(given.made.get());
    rstate rs;
    // With unpick_flag set, pass 12 is the one pass of the three that is not passed on to the
    // base.
    for (int pass : {1, 12, 3}) {
        rs.cur_pass = pass;
        u->render(nullptr, rs);
    }
    const auto& renders = as_probe(u->base)->renders;
    ASSERT_EQ(renders.size(), 2u);
    EXPECT_EQ(renders[0].pass, 1);
    EXPECT_EQ(renders[1].pass, 3);
}

// Each case nests a description inside itself: directly for u and s, and through a billboard for
// t. 'deep' nests 501 levels, past the limit of 64. Each still yields an object and prints its
// error line.
TEST(composite_descriptions, SelfContainingTablesEndWithAnErrorLine) {
    lua_test_state L;
    ASSERT_TRUE(
        L.run("u = {type='union'}; u.renderables = {u}"
              "; s = {type='sequence'}; s.steps = {s, 1}"
              "; t = {type='transform'}; t.base = {type='billboard', base=t}"
              "; deep = {type='test_probe'}"
              "; for i = 1, 500 do deep = {type='unbound', base=deep} end"));
    const struct {
        const char* name;
        const char* line;
    } cases[] = {
        {"u", "* generate renderable fatal: description contains itself, skipping\n"},
        {"s", "* generate renderable fatal: description contains itself, skipping\n"},
        {"t", "* generate renderable fatal: description contains itself, skipping\n"},
        {"deep", "* generate renderable fatal: description tables nested deeper than 64"},
    };
    for (const auto& c : cases) {
        built b = build(L, c.name);
        EXPECT_TRUE(b.made) << c.name;
        EXPECT_NE(b.printed.find(c.line), std::string::npos) << c.name << ": " << b.printed;
    }
}
