/*
 * Keeps the camera and everything derived from it. Each camera setter except set_camera_constrain
 * stores its values and recomputes the eye, the look-at point and the forward, right and up axes.
 * gl_look multiplies that view onto the GL matrix and, outside picking, captures the matrices,
 * viewport and frustum planes that culling and the window-to-world unprojections read afterwards.
 * The shadow toggles switch texturing on unit 1, and the pick helpers draw a sprite in its pick
 * colour.
 */
#include <GL/glew.h>

#include "render/rstate.h"

#include <GL/glu.h>

#include <cmath>

#include "render/pick_colour.h"
#include "render/render_switches.h"
#include "render/screen_geometry.h"

rstate::rstate() : view_angle(M_PI / 2) {
    // Both matrices start as identity: of the 16 entries only indices 0, 5, 10 and 15 (i % 5 == 0)
    // lie on the diagonal.
    for (int i = 0; i < 16; ++i) modelview[i] = projection[i] = (i % 5 == 0) ? 1.0 : 0.0;
}

void rstate::set_camera(double new_distance, const vecco<double, 3>& new_target) {
    distance = new_distance;
    target = new_target;
    refresh_camera_state();
}

void rstate::set_view_angle(double angle) {
    view_angle = angle;
    refresh_camera_state();
}

void rstate::set_tilt_angle(double angle) {
    tilt_angle = angle;
    refresh_camera_state();
}

void rstate::set_camera_offset(const vecco<double, 3>& new_offset) {
    offset = new_offset;
    refresh_camera_state();
}

void rstate::set_camera_constrain(const vecco<int, 2>& constrain) {
    camera_constrain = constrain;
}

void rstate::refresh_camera_state() {
    // The eye sits distance back along -z and sin(view_angle) * distance along y. With the default
    // angle of pi/2 and distance 10, it lies at target + offset + (0, 10, -10).
    eye = target + offset + vecco<double, 3>(0.0, std::sin(view_angle) * distance, -distance);
    look_at = target;
    // A tilt rotates the eye-to-target vector about the x axis, which moves the look-at point
    // while the eye stays where it is.
    if (tilt_angle != 0) {
        rmatrix tilt;
        tilt.build_rotation(vecco<double, 3>(1, 0, 0), tilt_angle);
        vecco<double, 3> to_target = target - eye;
        tilt.apply(to_target);
        look_at = eye + to_target;
    }
    // gl_look aims at the same look_at + offset, so forward agrees with the view GL is given.
    forward = look_at + offset - eye;
    safe_normalize(forward);
    // The reference is north (0, -1, 0), not the world up, so a straight-down view still
    // has a right axis.
    cross_product(forward, vecco<double, 3>(0, -1, 0), right);
    safe_normalize(right);
    // right is perpendicular to forward by construction, so their cross product is already
    // perpendicular to both and of unit length.
    cross_product(right, forward, up);
}

void rstate::gl_look() {
    const vecco<double, 3> centre = look_at + offset;
    gluLookAt(eye[0], eye[1], eye[2], centre[0], centre[1], centre[2], up[0], up[1], up[2]);
    // A pick render keeps the last scene's frustum, so culling agrees with what was shown.
    if (cur_pass == pass_pick) return;
    // These captured values serve the frustum test and the unprojections until the next gl_look
    // outside the pick pass.
    glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);
    extract_frustum();
    align.build_align(right, -up, forward);
}

void rstate::extract_frustum() {
    const double* m = modelview;
    const double* p = projection;
    double clip[16];
    // clip holds modelview times projection when the arrays are read row-major. Read in OpenGL's
    // column-major layout, that is projection times modelview.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            clip[4 * i + j] = m[4 * i] * p[j] + m[4 * i + 1] * p[4 + j] + m[4 * i + 2] * p[8 + j] +
                              m[4 * i + 3] * p[12 + j];
    // Column k of clip holds row k of projection x modelview; each plane combines row 3
    // with one of the others.
    static const int rows[6] = {0, 0, 1, 1, 2, 2};
    static const double signs[6] = {-1, 1, 1, -1, -1, 1};
    // Example: plane 0 is row 3 minus row 0 (right) and plane 1 is row 3 plus row 0 (left).
    // Bottom, top, far and near follow the same way from rows 1 and 2.
    for (int plane = 0; plane < 6; ++plane) {
        for (int e = 0; e < 4; ++e)
            frustum[plane][e] = clip[4 * e + 3] + signs[plane] * clip[4 * e + rows[plane]];
        const double length = std::sqrt(frustum[plane][0] * frustum[plane][0] +
                                        frustum[plane][1] * frustum[plane][1] +
                                        frustum[plane][2] * frustum[plane][2]);
        // Dividing by the normal's length turns ax+by+cz+d into a signed distance that can be
        // compared with a radius. A plane whose normal has zero length is left unscaled.
        if (length > 0)
            for (double& e : frustum[plane]) e /= length;
    }
}

bool rstate::sphere_in_frustum(const vecco<double, 3>& c, double radius) const {
    for (const auto& plane : frustum)
        if (plane[0] * c[0] + plane[1] * c[1] + plane[2] * c[2] + plane[3] <= -radius) return false;
    return true;
}

vecco<double, 3> rstate::window_to_worldpos(double wx, double wy, double z) const {
    vecco<double, 3> far_point;
    // Unprojects the window point at depth 1, the far plane, then walks along the ray from the eye
    // toward it until z reaches the requested altitude.
    gluUnProject(wx, wy, 1.0, modelview, projection, viewport, &far_point[0], &far_point[1],
                 &far_point[2]);
    // s is the fraction of that ray at which z is met. For example, eye z -10, far z 90 and
    // altitude 0 give s = 0.1.
    const double s = (z - eye[2]) / (far_point[2] - eye[2]);
    return eye + (far_point - eye) * s;
}

vecco<double, 3> rstate::mousepos_to_worldpos(const vecco<double, 3>& mouse, double z) const {
    // SDL counts y downward and GL counts it upward, hence window_h - y.
    return window_to_worldpos(mouse[0], screen.window_h - mouse[1], z);
}

vecco<double, 3> rstate::screenpos_to_worldpos(const vecco<double, 3>& p) const {
    // Both axes of p are scaled by half the view height from the view's centre, and p[1] grows
    // downward before being flipped to GL's y. Example: in an 800x600 view filling the window, (0,
    // 0) maps to GL pixel (400, 300).
    const double wx = screen.view_w / 2.0 + p[0] * screen.view_h / 2.0;
    const double wy = screen.window_h - (screen.view_h / 2.0 + p[1] * screen.view_h / 2.0);
    return window_to_worldpos(wx, wy, 0.0);
}

double rstate::get_field_width() const {
    return distance * 0.4663076581549986;
}

void rstate::enable_shadows() {
    // With the global switch off, both toggles do nothing and shadows_on keeps its value.
    if (!shadows_flag) return;
    glActiveTexture(GL_TEXTURE1);
    glEnable(GL_TEXTURE_2D);
    // Unit 0 is made active again because drawers set up their own textures on it.
    glActiveTexture(GL_TEXTURE0);
    shadows_on = true;
}

void rstate::disable_shadows() {
    if (!shadows_flag) return;
    glActiveTexture(GL_TEXTURE1);
    glDisable(GL_TEXTURE_2D);
    glActiveTexture(GL_TEXTURE0);
    shadows_on = false;
}

void rstate::pick_begin_sprite_material() {
    glDisable(GL_LIGHTING);
    // The object's pick name becomes an RGB colour. With lighting off, that colour reaches the
    // framebuffer unchanged, so the pixel identifies the object.
    const auto colour = pick_colour::encode(pick_name);
    glColor4ub(colour[0], colour[1], colour[2], 255);
}

void rstate::pick_begin_sprite_texture(int texture) {
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture);
    // The combiner takes RGB from the pick colour alone and alpha from the texture. The sprite's
    // outline survives the alpha test while its colours are replaced.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_REPLACE);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB, GL_PRIMARY_COLOR);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB, GL_SRC_COLOR);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_REPLACE);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_ALPHA, GL_TEXTURE0);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_ALPHA, GL_SRC_ALPHA);
}

void rstate::pick_end_sprite_texture() {
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glDisable(GL_TEXTURE_2D);
}

void rstate::pick_end_sprite_material() {
    // White is the resting current colour; it is set back before lighting returns.
    glColor4f(1, 1, 1, 1);
    glEnable(GL_LIGHTING);
}
