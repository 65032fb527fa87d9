// A power-of-two luminance texture that receives a copy of the finished frame, so a
// full-screen lens effect can redraw the frame distorted. Main thread only, inside the GL
// context; update must have run once before capture and begin.
#pragma once

#include "util/ref.h"
#include "util/texture.h"

#include <cstdint>

class screentexture {
  public:
    ref<texture> tex;
    int32_t last_w = 0, last_h = 0;  // view size seen by the last update
    int32_t tex_w = 0, tex_h = 0;    // power-of-two size of tex

    virtual ~screentexture() = default;

    // Fits the texture to the view's size, which capture and begin then use; a new texture
    // is made only when the view needs other powers of two.
    void update(int view_w, int view_h);
    // Copies the view's pixels into the texture, centred; (view_x, view_y) is the view's
    // bottom-left window pixel as GL counts it, past any letterbox bars.
    void capture(int view_x, int view_y);
    // Texture coordinates in view units (w, h; 0 means the view size) address the frame,
    // t running from its top row down.
    void begin(double w, double h);
    void end();
};
