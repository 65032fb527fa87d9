// The letterboxed view and the UI's desktop for each window shape.
#include "render/screen_geometry.h"

#include <gtest/gtest.h>

#include <string>

TEST(screen_geometry, letterbox_of_each_window_shape) {
    struct row {
        int window_w, window_h, view_w, view_h, offset_x, offset_y;
        double ui_scale;
        int ui_w, ui_h;
    };
    const row rows[] = {
        {1280, 1024, 1280, 960, 0, 32, 1.6, 800, 600},  // 5:4, below 4:3: bars above and below
        {1920, 1200, 1920, 1200, 0, 0, 2.0, 960, 600},  // 16:10: no bars, the height sets the scale
        {800, 600, 800, 600, 0, 0, 1.0, 800, 600},      // the UI's own size
        {1920, 1080, 1920, 1080, 0, 0, 1.8, 1066, 600},    // exactly 16:9: no bars
        {2560, 1080, 1920, 1080, 320, 0, 1.8, 1066, 600},  // wider than 16:9: bars left and right
        {1366, 768, 1365, 768, 0, 0, 1.28, 1066, 600},     // just wider: the width is truncated
        {640, 480, 640, 480, 0, 0, 0.8, 800, 600},         // smallest window: the UI scales down
    };
    for (const row& r : rows) {
        const screen_geometry v = screen_geometry::of_window(r.window_w, r.window_h);
        SCOPED_TRACE(std::to_string(r.window_w) + "x" + std::to_string(r.window_h));
        EXPECT_EQ(v.view_w, r.view_w);
        EXPECT_EQ(v.view_h, r.view_h);
        EXPECT_EQ(v.offset_x, r.offset_x);
        EXPECT_EQ(v.offset_y, r.offset_y);
        EXPECT_DOUBLE_EQ(v.ui_scale, r.ui_scale);
        EXPECT_EQ(v.ui_w, r.ui_w);
        EXPECT_EQ(v.ui_h, r.ui_h);
    }
}
