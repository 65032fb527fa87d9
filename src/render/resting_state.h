// The OpenGL state that holds between render passes and between drawers. The screen set-up
// establishes it once; every drawer finds it on entry and puts back what it changed.
// Main thread only, with the OpenGL context current.
#pragma once

// Vertical field of view, near and far plane of the resting perspective.
constexpr double resting_fov_degrees = 50.0;
constexpr double resting_near = 1.0;
constexpr double resting_far = 100.0;

// Sets the whole resting state for a view at (x, y) of size w x h in window pixels,
// with identity modelview and the resting perspective of aspect w / h.
void apply_resting_gl_state(int x, int y, int w, int h);

// Loads the resting perspective into the current matrix (the caller chose the mode).
void load_resting_perspective(int w, int h);
