// A drawing fixture for the leaf and composite kinds: a real OpenGL window at rest, a
// loader over a temporary folder of PNG textures written by the test, a Lua state and a
// camera looking down on the origin. Kinds are drawn one pass at a time; every draw checks
// that the GL state is back at rest and that no GL error was raised.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "render/rstate.h"
#include "renderables/renderable.h"
#include "support/asset_folder.h"
#include "support/gl_state_check.h"
#include "support/gl_window.h"
#include "support/lua_test_state.h"
#include "support/process_values.h"

class particle;

class kind_scene : public gl_window {
  protected:
    using v3 = vecco<double, 3>;

    lua_test_state L;
    std::unique_ptr<asset_folder> assets;
    rstate rs;
    const gl_view view{0, 0, gl_window::width, gl_window::height};
    process_values values;
    std::string printed;  // the report lines of the last build

    void SetUp() override;
    void TearDown() override;

    // The factory's result for a description; printed holds what it reported.
    ref<renderable> build(const std::string& description);
    // Draws in one pass under the camera (pick name 401 in the pick pass), then checks rest.
    void draw(const ref<renderable>& r, int pass, particle* body = nullptr);
    // Clears to black and draws the explore passes 1, 3 and 8 as the world offers them.
    void draw_scene(const ref<renderable>& r, particle* body = nullptr);
    // Leaves an ambient and diffuse material of this colour, as a sprite drawn before may
    // under lighting; TearDown puts GL's default material back.
    void leave_material(float r, float g, float b);
    // The window pixel where a point of the area lands under the camera.
    rgba_pixel pixel_at(const v3& p);
    // The pick name under a point of the area, by colour ID and by selection mode.
    int colour_pick_at(const ref<renderable>& r, const v3& p);
    int select_pick_at(const ref<renderable>& r, const v3& p);
    // An RGBA PNG of w x h whose pixels come row by row (top row first) from colour(x, y).
    void write_picture(const std::string& name, int w, int h,
                       const std::function<std::vector<uint8_t>(int x, int y)>& colour);

  private:
    // The mouse position (view pixels from the top-left) over a point of the area.
    vecco<int, 2> mouse_over(const v3& p);
};
