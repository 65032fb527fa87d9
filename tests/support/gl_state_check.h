// The resting OpenGL state as a table, and the check that the live state matches it.
// Each row names one piece of state, reads it from the live context and gives its resting
// value; drawing tests run the check after every pass and drawer. Reading the state
// changes nothing (the active texture unit is put back).
#pragma once

#include <GL/glew.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

struct gl_state_item {
    std::string name;
    std::vector<double> value;
};
using gl_state = std::vector<gl_state_item>;

// The view rectangle in window pixels; the resting projection takes its aspect from w / h.
struct gl_view {
    int x = 0, y = 0, w = 0, h = 0;
};

// The live values of every row of the table, in table order.
gl_state gl_state_capture();
// The resting values of every row for a view.
gl_state gl_resting_state(const gl_view& view);
// Changes rows of a state by name; an unknown name is a test failure.
void gl_state_override(gl_state& state, const std::string& name, std::vector<double> value);

// Success when every row of `live` equals `expected` (matrices within 1e-5); the failure
// message lists each differing row with both values.
::testing::AssertionResult gl_state_equal(const gl_state& expected, const gl_state& live);
// Shorthand: the live state is the resting state of the view.
::testing::AssertionResult gl_state_rests(const gl_view& view);
