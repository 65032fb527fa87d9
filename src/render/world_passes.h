// The fixed pass protocol of the world's render: what each numbered pass sets up, whom it
// offers the pass to and what it tears down, so that every drawer finds the resting OpenGL
// state (with the pass's own changes) on entry. The world supplies its drawers; this code
// owns the order and the OpenGL set-up. Main thread only, with the OpenGL context current.
#pragma once

#include <functional>

class rstate;
class shadowmap;
class sky;

struct world_pass_drawers {
    sky* sky_drawer = nullptr;
    // Used only while shadows_flag is set.
    shadowmap* shadows = nullptr;
    // A transition is held (also during its finishing frames): passes 4, 5 and 6 run.
    bool transition_held = false;
    std::function<void(rstate&)> draw_transition;
    // The current area's render of a pass; empty without a current area.
    std::function<void(rstate&, int pass)> draw_area;
    // Daylight: lights 0 and 1 for the level, and switching them off again.
    std::function<void(int level, rstate&)> begin_lighting;
    std::function<void()> end_lighting;
    // The current area's world-offset z truncated; 0 without a current area.
    int level = 0;
};

// Stores the pass in the render state and runs it.
void render_world_pass(rstate& rs, int pass, const world_pass_drawers& drawers);

// The explore mode's frame order before its lens effects, and the pass after them.
constexpr int explore_passes_before_lenses[] = {10, 0, 1, 2, 3, 4, 5, 6};
constexpr int explore_pass_after_lenses = 8;
