/*
 * Tests the gl_window fixture itself. The first test draws an orange quad that writes stencil
 * value 5, then checks the colour, stencil, depth and state readers. The second test checks that
 * each test starts with default texture state and a viewport matching the window.
 */
#include "support/gl_window.h"

using gl_window_fixture = gl_window;

// The fixture itself: what it draws and what it reads back must agree, so that the
// drawing tests of every subsystem can trust it.
TEST_F(gl_window_fixture, ReadsBackColourStencilAndState) {
    // Maps vertex coordinates to pixels, so the quad covers 10 to 20.
    set_pixel_projection();
    glEnable(GL_STENCIL_TEST);
    glStencilFunc(GL_ALWAYS, 5, 0xFF);
    glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
    glColor4ub(255, 128, 0, 255);
    glBegin(GL_QUADS);
    glVertex2i(10, 10);
    glVertex2i(20, 10);
    glVertex2i(20, 20);
    glVertex2i(10, 20);
    glEnd();
    glDisable(GL_STENCIL_TEST);

    EXPECT_EQ(read_pixel(15, 15), (rgba_pixel{255, 128, 0, 255}));
    EXPECT_EQ(read_pixel(5, 5), (rgba_pixel{0, 0, 0, 0}));
    EXPECT_EQ(read_stencil(15, 15), 5);
    EXPECT_EQ(read_stencil(5, 5), 0);
    // Untouched pixels keep the clear depth of 1.0.
    EXPECT_FLOAT_EQ(read_depth(5, 5), 1.0f);
    EXPECT_FALSE(gl_bool(GL_STENCIL_TEST));
    EXPECT_GE(gl_int(GL_STENCIL_BITS), 8);
    auto block = read_pixels(9, 9, 3, 3);
    ASSERT_EQ(block.size(), 9u);
    // Index 0 is pixel (9,9), outside the quad; index 4 is the centre of the 3x3 block, inside it.
    EXPECT_EQ(block[0], (rgba_pixel{0, 0, 0, 0}));
    EXPECT_EQ(block[4], (rgba_pixel{255, 128, 0, 255}));
}

TEST_F(gl_window_fixture, EachTestStartsFromDefaultState) {
    EXPECT_FALSE(gl_bool(GL_TEXTURE_2D));
    EXPECT_EQ(gl_int(GL_TEXTURE_BINDING_2D), 0);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], width);
    EXPECT_EQ(viewport[3], height);
    EXPECT_NE(glActiveTexture, nullptr);
}
