// Shared pieces of the world tests: a renderable that records its calls, a transition
// whose answers the test sets, and a listener state for updates that never read it.
#pragma once

#include <functional>
#include <vector>

#include "render/rstate.h"
#include "render/trans.h"
#include "renderables/renderable.h"
#include "util/particle.h"

class sstate;

// The world and its areas only hand the listener state on to soundables; no test reads it.
sstate& unused_listener();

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
