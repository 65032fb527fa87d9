// Shared pieces of the world tests: a renderable that records its calls, a transition
// whose answers the test sets, and a listener state for updates that never read it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "render/rstate.h"
#include "render/trans.h"
#include "renderables/renderable.h"
#include "util/particle.h"
#include "util/ref.h"
#include "world/area.h"

class sstate;

// The world and its areas only hand the listener state on to soundables; no test reads it.
sstate& unused_listener();

// A new cur_world (any earlier one deleted) holding one open area of that name and size,
// made current; the log lines of the set-up are swallowed. Returns the area.
ref<area> open_world_with_area(lua_State* L, const std::string& name, const vecco<int, 2>& size);
// Closes and deletes cur_world, swallowing its log lines.
void close_world_quietly();

struct recorded_draw {
    int pass;
    int pick_name;
};

class recording_renderable : public renderable {
  public:
    std::vector<recorded_draw>* draws = nullptr;
    int updates = 0;
    double last_dt = 0;
    double half = 0.5;
    std::function<void()> on_update;

    void update(particle*, double dt) override {
        ++updates;
        last_dt = dt;
        if (on_update) on_update();
    }
    void render(particle*, rstate& rs) override {
        if (draws) draws->push_back({rs.cur_pass, rs.pick_name});
    }
    void compute_bounding_box(vecco<double, 3>& min, vecco<double, 3>& max) override {
        min = vecco<double, 3>(-half, -half, -half);
        max = vecco<double, 3>(half, half, half);
    }
};

class scripted_trans : public trans {
  public:
    int updates = 0;
    int finish_after = 1;  // reports finished from this update on
    bool paused = false;
    std::vector<int>* renders = nullptr;

    void update(double) override { ++updates; }
    void render(rstate& rs) override {
        if (renders) renders->push_back(rs.cur_pass);
    }
    bool is_finished() override { return updates >= finish_after; }
    bool is_paused() override { return paused; }
};
