/*
 * Keeps a luminance texture sized to the view rounded up to powers of two and copies the frame
 * into its centre. Between begin and end, view-unit texture coordinates map onto that copy. update
 * sets the sizes that capture and begin read, and begin pushes the texture matrix that end pops.
 */
#include "util/screentexture.h"

#include <GL/glew.h>

namespace {

int power_of_two_at_least(int n) {
    int p = 1;
    while (p < n && p < (1 << 30)) p <<= 1;
    return p;
}

}  // namespace

void screentexture::update(int view_w, int view_h) {
    if (view_w == last_w && view_h == last_h) return;
    last_w = view_w;
    last_h = view_h;
    // For example, an 800 x 600 view gets a 1024 x 1024 texture, and a later 900 x 600 view keeps
    // it.
    int tw = power_of_two_at_least(view_w), th = power_of_two_at_least(view_h);
    if (tw == tex_w && th == tex_h) return;
    tex_w = tw;
    tex_h = th;
    tex = mkref(new texture);
    tex->init_blank(tw, th, GL_LUMINANCE);
    tex->set_params(GL_REPEAT, GL_REPEAT, GL_LINEAR, GL_LINEAR_MIPMAP_LINEAR);
    tex->set_generate_mipmap(true);
}

void screentexture::capture(int view_x, int view_y) {
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(tex->gl_name));
    // With 800 x 600 in 1024 x 1024, the copy lands at texel (112, 212), centred.
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, (tex_w - last_w) / 2, (tex_h - last_h) / 2, view_x,
                        view_y, last_w, last_h);
    glDisable(GL_TEXTURE_2D);
}

void screentexture::begin(double w, double h) {
    if (w == 0) w = last_w;
    if (h == 0) h = last_h;
    glMatrixMode(GL_TEXTURE);
    glPushMatrix();
    glScaled(1, -1, 1);
    glScaled((double(last_w) / tex_w) / w, (double(last_h) / tex_h) / h, 1);
    glTranslated((tex_w - last_w) / 2, (tex_h - last_h) / 2, 0);
    glMatrixMode(GL_MODELVIEW);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(tex->gl_name));
    glEnable(GL_TEXTURE_2D);
}

void screentexture::end() {
    glDisable(GL_TEXTURE_2D);
    glMatrixMode(GL_TEXTURE);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
}
