/*
 * Builds an 8 by 8 area with no parent for each test, gives it a meadow terrain generated from an
 * empty Lua table, and closes it quietly at the end. The factories run with stdout captured, so
 * their log lines come back as strings.
 */
#include "mover_fixture.h"

#include "terrain/terrain.h"

ref<area> mover_fixture::make_area(const std::string& name) {
    ref<area> made = mkref(new area);
    made->init(nullptr, name, vecco<int, 2>(8, 8));
    return made;
}

void mover_fixture::SetUp() {
    L.push("{}");
    ref<terrain> meadow = generate_terrain(a.get(), "meadow", 8, 8, L);
    // Drops the empty table that was pushed for the terrain generator.
    lua_pop(L.get(), 1);
    a->add_terrain(meadow);
}

void mover_fixture::TearDown() {
    testing::internal::CaptureStdout();
    a->close();
    testing::internal::GetCapturedStdout();
}

ref<mover> mover_fixture::make(const std::string& description, std::string* log) {
    L.push(description);
    // Read after the push, so the factory must leave the description, and only it, on the stack.
    const int top = lua_gettop(L);
    testing::internal::CaptureStdout();
    ref<mover> made = generate_mover(a.get(), L);
    const std::string lines = testing::internal::GetCapturedStdout();
    EXPECT_EQ(lua_gettop(L), top) << description;
    lua_pop(L.get(), 1);
    if (log) *log = lines;
    return made;
}

ref<sprite> mover_fixture::add(const std::string& name, v3 p) {
    ref<sprite> s = generate_sprite(a.get(), name, p);
    a->add_sprite(s);
    return s;
}

void mover_fixture::set_altitude(int x, int y, double altitude) {
    a->set_altitude("meadow", x, y, altitude);
}

std::string mover_fixture::apply_logged(mover& m, particle& body, double dt) {
    testing::internal::CaptureStdout();
    m.apply(&body, dt);
    return testing::internal::GetCapturedStdout();
}
