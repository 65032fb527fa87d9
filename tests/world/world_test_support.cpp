/*
 * Helpers for the world tests: they hand out one shared listener state for updates, and build and
 * tear down the global cur_world while capturing and discarding its log output.
 */
#include "world_test_support.h"

#include <gtest/gtest.h>

#include "shell/play.h"
#include "world/world.h"

sstate& unused_listener() {
    // A function-local static, so every call returns the same object.
    static sstate listener;
    return listener;
}

ref<area> open_world_with_area(lua_State* L, const std::string& name, const vecco<int, 2>& size) {
    testing::internal::CaptureStdout();
    delete cur_world;
    cur_world = nullptr;  // a world is made only while there is none
    cur_world = new world;
    cur_world->init(nullptr);
    ref<area> a = mkref(new area);
    a->init(L, name, size);
    cur_world->open_area(a);
    cur_world->set_cur_area(name);
    testing::internal::GetCapturedStdout();
    return a;
}

void close_world_quietly() {
    testing::internal::CaptureStdout();
    // The world is closed before it is deleted, as at shut-down.
    cur_world->close();
    delete cur_world;
    cur_world = nullptr;
    testing::internal::GetCapturedStdout();
}
