// The sprite under the mouse pointer: colour-ID picking or OpenGL selection mode, both over
// the world's pick pass. Selection mode switches the render mode through the play
// controller, so replays answer the recorded hit count.
#include <GL/glew.h>

#include "render/picking.h"
#include "render/render_switches.h"
#include "shell/globals.h"
#include "shell/play_explore.h"
#include "shell/playcontroller.h"
#include "util/to_int.h"
#include "world/world.h"

namespace {

bool has_current_area() {
    return cur_world && cur_world->cur_area;
}

// Window coordinates kept far inside the int range, so turning them into GL rows cannot
// overflow.
int pick_coordinate(double v) {
    return to_int_clamped(v, -1000000, 1000000);
}

}  // namespace

ref<sprite> play_explore::pick_sprite() {
    return gl_select_flag ? pick_sprite_using_gl_select() : pick_sprite_using_colour_id();
}

ref<sprite> play_explore::pick_sprite_using_colour_id() {
    if (!has_current_area()) return ref<sprite>();
    const int name = pick_colour_id(
        render_state,
        [this] {
            copy_camera_to_render_state();
            render_world_pass(pass_pick);
        },
        pick_coordinate(mouse_pos[0]), pick_coordinate(mouse_pos[1]));
    return sprite_of_pick_name(name);
}

ref<sprite> play_explore::pick_sprite_using_gl_select() {
    if (!has_current_area()) return ref<sprite>();
    const int name = pick_select(
        render_state,
        [this] {
            copy_camera_to_render_state();
            render_world_pass(pass_pick);
        },
        [](int mode) {
            return control ? control->gl_render_mode(mode)
                           : glRenderMode(static_cast<GLenum>(mode));
        },
        pick_coordinate(mouse_pos[0]), pick_coordinate(mouse_pos[1]));
    return sprite_of_pick_name(name);
}

// The pick pass may have changed the world; the name is looked up in the area current now.
ref<sprite> play_explore::sprite_of_pick_name(int name) const {
    if (!has_current_area()) return ref<sprite>();
    return cur_world->cur_area->get_pick_sprite(name);
}
