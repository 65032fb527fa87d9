/*
 * Two picking routes share the mouse-to-GL conversion and the caller's pick pass: colour-ID
 * picking clears, draws and reads one pixel, while selection picking installs a pick matrix, draws
 * in GL_SELECT through the caller's render-mode switch and takes the nearest name from the hit
 * records.
 */
#include "render/picking.h"

#include <GL/glew.h>

#include <GL/glu.h>

#include <vector>

#include "SDL.h"
#include "render/pick_colour.h"
#include "render/resting_state.h"
#include "render/rstate.h"
#include "render/screen_geometry.h"

namespace {

constexpr int select_buffer_size = 1024;

}  // namespace

int pick_colour_id(rstate& rs, const std::function<void()>& render_pick, int mouse_x, int mouse_y) {
    rs.select_mode = 0;
    glDisable(GL_LIGHTING);
    // Dithering and lighting would change the flat pick colours and so the decoded name.
    glDisable(GL_DITHER);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    render_pick();
    glEnable(GL_DITHER);
    glEnable(GL_LIGHTING);
    const vecco<int, 2> at = screen.window_to_gl(mouse_x, mouse_y);
    GLubyte pixel[3] = {0, 0, 0};
    // Byte alignment lets the three-byte read land exactly in the three-byte array.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(at[0], at[1], 1, 1, GL_RGB, GL_UNSIGNED_BYTE, pixel);
    return pick_colour::decode(pixel[0], pixel[1], pixel[2]);
}

int select_nearest_name(const std::uint32_t* buffer, int buffer_size, int hits) {
    int best_name = -1;
    std::uint32_t best_depth = 0;
    bool found = false;
    int at = 0;
    // A negative count (buffer overflow) still names the records that fitted.
    const int records = hits < 0 ? buffer_size : hits;
    for (int i = 0; i < records; ++i) {
        // Each record holds a name count, the minimum and maximum depth, then the names; the last
        // name, the top of the name stack, is the one taken.
        if (at + 3 > buffer_size) break;
        const std::uint32_t names = buffer[at];
        if (names > static_cast<std::uint32_t>(buffer_size - at - 3)) break;
        const std::uint32_t min_depth = buffer[at + 1];
        if (names >= 1) {
            const std::uint32_t name = buffer[at + 3 + names - 1];
            if (name != 0 && (!found || min_depth <= best_depth)) {
                found = true;
                best_depth = min_depth;
                best_name = static_cast<int>(name);
            }
        }
        at += 3 + static_cast<int>(names);
    }
    return best_name;
}

int pick_select(rstate& rs, const std::function<void()>& render_pick,
                const std::function<int(int mode)>& render_mode, int mouse_x, int mouse_y) {
    rs.select_mode = 1;
    std::vector<GLuint> buffer(select_buffer_size, 0);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    glSelectBuffer(select_buffer_size, buffer.data());
    render_mode(GL_SELECT);
    glInitNames();
    // A zero name lies under everything drawn, so hits with no pushed name carry 0 and are
    // skipped.
    glPushName(0);

    const vecco<int, 2> at = screen.window_to_gl(mouse_x, mouse_y);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // The 2 x 2 region is centred on the mouse in GL pixels, and the view's own perspective is
    // multiplied after it.
    gluPickMatrix(at[0], at[1], 2, 2, viewport);
    load_resting_perspective(screen.view_w, screen.view_h);
    glMatrixMode(GL_MODELVIEW);

    render_pick();
    SDL_GL_SwapBuffers();

    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    // Leaving GL_SELECT ends selection, and the count the switch returns is taken as the number of
    // hit records.
    const int hits = render_mode(GL_RENDER);
    // The pick matrix widens the view's frustum around the point, so a point on a letterbox
    // bar would still hit what lies beyond the view's edge; nothing is drawn there.
    const bool in_view = at[0] >= viewport[0] && at[0] < viewport[0] + viewport[2] &&
                         at[1] >= viewport[1] && at[1] < viewport[1] + viewport[3];
    if (!in_view) return -1;
    return select_nearest_name(buffer.data(), select_buffer_size, hits);
}
