// The particle's frame changes and its Lua table form.
#include "util/particle.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using v3 = vecco<double, 3>;

// With face_angle pi/2 the local x axis turns onto +y, so (1, 0, 0) becomes (0, 1, 0), and adding
// p = (10, 20, -1) gives (10, 21, -1); inverse_transform undoes both steps and returns the local
// point.
TEST(particle_frames, transform_and_back) {
    particle body;
    body.face_angle = M_PI / 2;
    body.p = v3(10, 20, -1);
    v3 w(1, 0, 0);
    body.transform(w);
    EXPECT_NEAR(w[0], 10, 1e-12);
    EXPECT_NEAR(w[1], 21, 1e-12);
    EXPECT_NEAR(w[2], -1, 1e-12);
    body.inverse_transform(w);
    EXPECT_NEAR(w[0], 1, 1e-12);
    EXPECT_NEAR(w[1], 0, 1e-12);
    EXPECT_NEAR(w[2], 0, 1e-12);

    // prev_transform uses prev_p and prev_face_angle, not the current pose; at angle 0 it only
    // adds (1, 1, 1), so (2, 3, 4) becomes exactly (3, 4, 5).
    body.prev_p = v3(1, 1, 1);
    body.prev_face_angle = 0;
    v3 q(2, 3, 4);
    body.prev_transform(q);
    EXPECT_EQ(q, v3(3, 4, 5));
}

// Each test gets a fresh Lua state, closed in TearDown; push runs "return <table>" so the table is
// left on top of the stack for the reader.
class particle_lua : public ::testing::Test {
  protected:
    lua_State* L = luaL_newstate();
    void TearDown() override { lua_close(L); }
    void push(const char* table) {
        ASSERT_EQ(luaL_dostring(L, (std::string("return ") + table).c_str()), 0);
    }
};

// An absent field, a boolean or a table reads as 0, and a numeric string is converted;
// prev_face_angle keeps its 0.75, and the reader leaves only the table on the stack for the caller
// to pop.
TEST_F(particle_lua, missing_fields_read_as_zero_and_strings_as_numbers) {
    particle body;
    body.prev_face_angle = 0.75;
    push("{p_x = 3, v_y = '2.5', radius = true, face_angle = {}}");
    luahelp_table_to_particle(L, &body);
    lua_pop(L, 1);
    EXPECT_EQ(body.p, v3(3, 0, 0));
    EXPECT_EQ(body.v, v3(0, 2.5, 0));
    EXPECT_EQ(body.radius, 0);
    EXPECT_EQ(body.face_angle, 0);
    EXPECT_EQ(body.prev_face_angle, 0.75);
    EXPECT_EQ(lua_gettop(L), 0);
}

// particle_to_table pushes the table that table_to_particle then reads from the top of the stack;
// every field must come back exactly.
TEST_F(particle_lua, round_trip_keeps_every_field) {
    particle body;
    body.p = v3(1, 2, 3);
    body.v = v3(-1, 0.5, 9);
    body.radius = 2.5;
    body.face_angle = 1.25;
    body.prev_p = v3(7, 8, 9);
    body.sway_f = v3(0.1, 0.2, 0.3);
    luahelp_particle_to_table(L, &body);
    particle back;
    luahelp_table_to_particle(L, &back);
    lua_pop(L, 1);
    EXPECT_EQ(back.p, body.p);
    EXPECT_EQ(back.v, body.v);
    EXPECT_EQ(back.radius, body.radius);
    EXPECT_EQ(back.face_angle, body.face_angle);
    EXPECT_EQ(back.prev_p, body.prev_p);
    EXPECT_EQ(back.sway_f, body.sway_f);
}

}  // namespace
