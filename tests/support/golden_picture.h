// Pictures kept under tests/data/golden/ as RGBA PNG files, compared pixel for pixel with
// what a test drew. With OSSAWAY_WRITE_GOLDEN=1 in the environment the comparison writes
// the picture instead (taken once, before a change that must not alter what is drawn).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/gl_window.h"

// Success when `pixels` (w x h, rows from the bottom as GL reads them) equal the golden
// picture `name`; the failure message counts the differing pixels and names the first.
::testing::AssertionResult matches_golden_picture(const std::string& name, int w, int h,
                                                  const std::vector<rgba_pixel>& pixels);
