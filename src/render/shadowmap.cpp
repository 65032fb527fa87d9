/*
 * Produces the sun's shadow in three steps. begin_capture aims an orthographic light view at a
 * fixed centre and prepares depth-only drawing into the window's lower-left corner. end_capture
 * copies that depth into the texture and restores the matrices and viewport. begin_texture then
 * projects the texture onto the scene by eye-linear texture generation on unit 1, combining the
 * bias with the light matrices saved by the last successful begin_capture. end_texture returns
 * both units to untextured modulate.
 */
#include "render/shadowmap.h"

#include <GL/glew.h>

#include <GL/glu.h>

#include <cmath>
#include <initializer_list>
#include <vector>

#include "SDL.h"
#include "util/log.h"
#include "util/texture.h"

double shadowmap::polygon_offset_factor = 0.75;
double shadowmap::polygon_offset_units = 0;

namespace {

const vecco<double, 3> capture_centre(25.1125, 25.1125, 0);

// A 1x1 white texture created on first use; modulating by it leaves the primary colour unchanged.
GLuint white_texture() {
    // One texture per context; the program has one context for its whole run.
    static GLuint name = 0;
    if (name == 0) {
        const GLubyte white[4] = {255, 255, 255, 255};
        glGenTextures(1, &name);
        glBindTexture(GL_TEXTURE_2D, name);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    }
    return name;
}

// Sets the active unit's RGB combiner to op over two sources, each with its operand.
void combine_rgb(GLenum op, GLenum s0, GLenum o0, GLenum s1, GLenum o1) {
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, op);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB, s0);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB, o0);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB, s1);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB, o1);
}

// The active unit's alpha becomes source 0 alpha times source 1 alpha.
void combine_alpha_modulate(GLenum s0, GLenum s1) {
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_MODULATE);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_ALPHA, s0);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_ALPHA, GL_SRC_ALPHA);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_ALPHA, s1);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_ALPHA, GL_SRC_ALPHA);
}

}  // namespace

shadowmap::~shadowmap() = default;

void shadowmap::init(const vecco<int, 2>& new_size) {
    size = new_size;
    // init_blank and set_params make a nearest-filtered, edge-clamped depth texture. The upload
    // below then fills every texel with 1.0, the far depth.
    depth_texture = ref<texture>(new texture);
    depth_texture->init_blank(size[0], size[1], GL_DEPTH_COMPONENT);
    depth_texture->set_params(GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE, GL_NEAREST, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(depth_texture->gl_name));
    glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_FALSE);
    // One float per texel: a 1024x1024 map uploads 1,048,576 ones.
    const std::vector<GLfloat> far_depth(static_cast<size_t>(size[0]) * size[1], 1.0f);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, size[0], size[1], 0, GL_DEPTH_COMPONENT,
                 GL_FLOAT, far_depth.data());
    // With comparison on, a lookup yields 1 where the fragment's depth from the light (r) is at
    // least the stored depth and 0 otherwise. The result is delivered as alpha, with RGB 0.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_R_TO_TEXTURE_ARB);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_GEQUAL);
    glTexParameteri(GL_TEXTURE_2D, GL_DEPTH_TEXTURE_MODE, GL_ALPHA);
    glBindTexture(GL_TEXTURE_2D, 0);
    // In column-major order this scales x, y and z by 0.5 and adds 0.5. It maps the light's clip
    // range -1..1 onto texture range 0..1, so -1 becomes 0 and 1 stays 1.
    const double b[16] = {0.5, 0, 0, 0, 0, 0.5, 0, 0, 0, 0, 0.5, 0, 0.5, 0.5, 0.5, 1};
    for (int i = 0; i < 16; ++i) bias.m[i] = b[i];
}

bool shadowmap::frame_for(const vecco<double, 3>& direction, capture_frame& out) {
    // The eye stands 50 direction-lengths back from the centre. For a unit direction, d is 50, so
    // depth runs from 30 to 62.
    out.centre = capture_centre;
    out.eye = capture_centre - direction * 50.0;
    const double d = (out.centre - out.eye).length();
    // A zero, infinite or NaN direction fails here; !(d > 1e-9) is false for NaN as well.
    if (!(d > 1e-9) || !std::isfinite(d)) return false;
    out.near_plane = d - 20;
    out.far_plane = d + 12;
    // Looking straight along the usual up vector (0, 0, -1) leaves gluLookAt no side
    // direction; north serves as up then.
    out.up = vecco<double, 3>(0, 0, -1);
    vecco<double, 3> side;
    cross_product(direction, out.up, side);
    // Comparing the cross product's length with the direction's makes the test independent of how
    // long direction is. For example, (0, 0, 1) gives a zero cross product and switches up to (0,
    // -1, 0).
    if (side.length() <= 1e-9 * direction.length()) out.up = vecco<double, 3>(0, -1, 0);
    return true;
}

bool shadowmap::begin_capture(rstate&) {
    capture_frame frame;
    if (!depth_texture || !frame_for(light_direction, frame)) return false;
    SDL_Surface* window = SDL_GetVideoSurface();
    if (!window || window->w < size[0] || window->h < size[1]) return false;

    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // The capture covers a 70 by 70 box around the centre, between the frame's near and far
    // planes.
    glOrtho(-35, 35, -35, 35, frame.near_plane, frame.far_plane);
    // Saved so that begin_texture projects through exactly this light view.
    glGetDoublev(GL_PROJECTION_MATRIX, light_projection.m);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    gluLookAt(frame.eye[0], frame.eye[1], frame.eye[2], frame.centre[0], frame.centre[1],
              frame.centre[2], frame.up[0], frame.up[1], frame.up[2]);
    glGetDoublev(GL_MODELVIEW_MATRIX, light_view.m);

    // end_capture restores this viewport.
    glGetIntegerv(GL_VIEWPORT, saved_viewport);
    glViewport(0, 0, size[0], size[1]);
    glClear(GL_DEPTH_BUFFER_BIT);
    // Polygon offset pushes captured depths away from the light, so a lit surface does not compare
    // as lying behind itself.
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(static_cast<float>(polygon_offset_factor),
                    static_cast<float>(polygon_offset_units));
    glCullFace(GL_BACK);
    glEnable(GL_CULL_FACE);
    // Only depth is written during the capture.
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    return true;
}

void shadowmap::end_capture() {
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(depth_texture->gl_name));
    // Copies the lower-left size[0] x size[1] depth pixels into level 0. This needs the depth
    // drawn after a successful begin_capture, and the pops below undo its two pushes.
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, size[0], size[1]);
    glBindTexture(GL_TEXTURE_2D, 0);
    glCullFace(GL_BACK);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glViewport(saved_viewport[0], saved_viewport[1], saved_viewport[2], saved_viewport[3]);
    glDisable(GL_POLYGON_OFFSET_FILL);
}

void shadowmap::begin_texture() {
    if (!depth_texture) return;
    // Both units use the constant (0, 0, 0, 0.25): its alpha is the darkening share and its black
    // RGB is the colour blended in.
    const GLfloat quarter[4] = {0, 0, 0, 0.25f};

    glActiveTexture(GL_TEXTURE0);
    glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, quarter);
    glBindTexture(GL_TEXTURE_2D, white_texture());
    glEnable(GL_TEXTURE_2D);
    // Unit 0's RGB is the primary colour times its texture, either the white one or a drawer's
    // own. Its alpha is unit 1's comparison result times 0.25, read across units.
    combine_rgb(GL_MODULATE, GL_PRIMARY_COLOR, GL_SRC_COLOR, GL_TEXTURE0, GL_SRC_COLOR);
    combine_alpha_modulate(GL_TEXTURE1, GL_CONSTANT);

    glActiveTexture(GL_TEXTURE1);
    glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, quarter);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(depth_texture->gl_name));
    glEnable(GL_TEXTURE_2D);
    // previous x (1 - previous alpha): the constant is black.
    combine_rgb(GL_INTERPOLATE, GL_CONSTANT, GL_SRC_COLOR, GL_PREVIOUS, GL_SRC_COLOR);
    // Worked through: a shadowed fragment has comparison 1, so unit 0's alpha is 0.25 and its
    // colour is multiplied by 0.75. A lit fragment has 0 and keeps its colour.
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE2_RGB, GL_PREVIOUS);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND2_RGB, GL_SRC_ALPHA);
    // Unit 1's alpha is unit 0's texture alpha times the primary alpha, so the fragment's own
    // alpha reaches the alpha test.
    combine_alpha_modulate(GL_TEXTURE0, GL_PRIMARY_COLOR);

    // bias x light projection x light view maps a world point to shadow-texture coordinates.
    // Eye-linear planes are multiplied by the inverse of the modelview current when glTexGen is
    // called, which is why that modelview must hold the camera view alone.
    rmatrix m = bias;
    m *= light_projection;
    m *= light_view;
    const GLenum coords[4] = {GL_S, GL_T, GL_R, GL_Q};
    const GLenum gens[4] = {GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R, GL_TEXTURE_GEN_Q};
    for (int row = 0; row < 4; ++row) {
        // Row r of the column-major matrix is entries r, 4+r, 8+r and 12+r. Each row becomes the
        // plane of one coordinate: S, T, R or Q.
        const GLdouble plane[4] = {m.m[row], m.m[4 + row], m.m[8 + row], m.m[12 + row]};
        glTexGeni(coords[row], GL_TEXTURE_GEN_MODE, GL_EYE_LINEAR);
        glTexGendv(coords[row], GL_EYE_PLANE, plane);
        glEnable(gens[row]);
    }
    glActiveTexture(GL_TEXTURE0);
}

void shadowmap::restore_unit0() {
    // Sets only the texture, its enable and the combine mode. The combiner's sources and operands
    // are whatever begin_texture left on unit 0.
    glBindTexture(GL_TEXTURE_2D, white_texture());
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
}

void shadowmap::end_texture() {
    // Unit 1 loses texturing and all four coordinate generations. Both units return to modulate,
    // and unit 0 is left active and untextured as in the resting state.
    glActiveTexture(GL_TEXTURE1);
    glDisable(GL_TEXTURE_2D);
    for (GLenum gen : {GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R, GL_TEXTURE_GEN_Q})
        glDisable(gen);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glActiveTexture(GL_TEXTURE0);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glDisable(GL_TEXTURE_2D);
}
