/*
 * Draws one renderable in a real GL window through a camera set at 10 from the origin, checking
 * after each pass that the GL state is back at rest and no GL error was raised. build turns a Lua
 * description into a renderable while capturing what it prints. pixel_at and mouse_over project
 * world points through the camera matrices captured in SetUp. The two pick helpers run colour and
 * selection picking at a point's pixel, with 401 as the expected name. write_picture puts a
 * generated picture into the fixture's asset folder.
 */
#include "kind_scene.h"

#include <GL/glew.h>
#include <GL/glu.h>

#include <cmath>

#include "render/picking.h"
#include "render/renderpass.h"
#include "render/resting_state.h"
#include "shell/globals.h"
#include "support/asset_bytes.h"
#include "render/screen_geometry.h"

void kind_scene::SetUp() {
    gl_window::SetUp();
    values.keep(screen);
    // The screen geometry matches the window exactly with no offset, so projected points land on
    // the pixels read back.
    screen.window_w = screen.view_w = width;
    screen.window_h = screen.view_h = height;
    screen.offset_x = screen.offset_y = 0;
    apply_resting_gl_state(view.x, view.y, view.w, view.h);
    assets = std::make_unique<asset_folder>();
    rs.set_camera(10, v3(0, 0, 0));
    // Captures the camera's matrices for pixel_at before any draw.
    glPushMatrix();
    rs.cur_pass = pass_opaque;
    rs.gl_look();
    glPopMatrix();
}

void kind_scene::TearDown() {
    // These are the GL default material values. Restoring them keeps material changes, such as
    // those from leave_material, from leaking into later tests that share the context.
    const GLfloat ambient[4] = {0.2f, 0.2f, 0.2f, 1}, diffuse[4] = {0.8f, 0.8f, 0.8f, 1};
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, ambient);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
    assets.reset();
    gl_window::TearDown();
}

ref<renderable> kind_scene::build(const std::string& description) {
    L.push(description);
    const int top = lua_gettop(L);
    testing::internal::CaptureStdout();
    ref<renderable> made = generate_renderable(L);
    printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(lua_gettop(L), top) << description;
    lua_pop(L, 1);
    return made;
}

// Depth writes are turned off only around the transparent pass and turned back on before the
// resting-state check, which would otherwise fail. LIGHT0 is enabled only while the renderable
// draws.
void kind_scene::draw(const ref<renderable>& r, int pass, particle* body) {
    glPushMatrix();
    rs.cur_pass = pass;
    rs.pick_name = 401;
    rs.gl_look();
    glEnable(GL_LIGHT0);
    if (pass == pass_transparent) glDepthMask(GL_FALSE);
    r->render(body, rs);
    if (pass == pass_transparent) glDepthMask(GL_TRUE);
    glDisable(GL_LIGHT0);
    glPopMatrix();
    EXPECT_TRUE(gl_state_rests(view)) << "after pass " << pass;
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "in pass " << pass;
}

void kind_scene::draw_scene(const ref<renderable>& r, particle* body) {
    clear(0, 0, 0, 0);
    for (int pass : {pass_opaque, pass_transparent, pass_overlay}) draw(r, pass, body);
}

// Leaves a material colour set, as a renderable might, so a test can check what a draw does with
// it. TearDown restores the defaults.
void kind_scene::leave_material(float r, float g, float b) {
    const GLfloat colour[4] = {r, g, b, 1};
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, colour);
}

rgba_pixel kind_scene::pixel_at(const v3& p) {
    GLdouble x = 0, y = 0, z = 0;
    // gluProject gives window coordinates counted from the bottom-left. Flooring picks the pixel
    // containing the point, and read_pixel takes that bottom-up row as it is.
    gluProject(p[0], p[1], p[2], rs.modelview, rs.projection, rs.viewport, &x, &y, &z);
    return read_pixel(static_cast<int>(std::floor(x)), static_cast<int>(std::floor(y)));
}

vecco<int, 2> kind_scene::mouse_over(const v3& p) {
    GLdouble x = 0, y = 0, z = 0;
    gluProject(p[0], p[1], p[2], rs.modelview, rs.projection, rs.viewport, &x, &y, &z);
    // Mouse rows count from the top, so GL row y becomes height-1-y. For example, GL row 0 is the
    // last mouse row.
    return vecco<int, 2>(static_cast<int>(std::floor(x)),
                         height - 1 - static_cast<int>(std::floor(y)));
}

int kind_scene::colour_pick_at(const ref<renderable>& r, const v3& p) {
    const vecco<int, 2> mouse = mouse_over(p);
    auto render_pick = [&] {
        glPushMatrix();
        rs.cur_pass = pass_pick;
        rs.pick_name = 401;
        rs.gl_look();
        r->render(nullptr, rs);
        glPopMatrix();
    };
    const int name = pick_colour_id(rs, render_pick, mouse[0], mouse[1]);
    EXPECT_TRUE(gl_state_rests(view)) << "after the colour pick";
    return name;
}

int kind_scene::select_pick_at(const ref<renderable>& r, const v3& p) {
    const vecco<int, 2> mouse = mouse_over(p);
    auto render_pick = [&] {
        glPushMatrix();
        rs.cur_pass = pass_pick;
        rs.gl_look();
        glLoadName(401);
        r->render(nullptr, rs);
        glPopMatrix();
    };
    auto render_mode = [](int mode) { return glRenderMode(static_cast<GLenum>(mode)); };
    const int name = pick_select(rs, render_pick, render_mode, mouse[0], mouse[1]);
    // The selection mode is cleared after the pick, before the resting-state check.
    rs.select_mode = 0;
    EXPECT_TRUE(gl_state_rests(view)) << "after the selection pick";
    return name;
}

void kind_scene::write_picture(const std::string& name, int w, int h,
                               const std::function<std::vector<uint8_t>(int x, int y)>& colour) {
    std::vector<uint8_t> pixels;
    // Bytes are appended row by row from y = 0, so the callback must return the same number of
    // bytes for every pixel.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::vector<uint8_t> c = colour(x, y);
            pixels.insert(pixels.end(), c.begin(), c.end());
        }
    assets->write(name, asset_bytes::png(w, h, 6, pixels));
}
