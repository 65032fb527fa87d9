// The text renderable: a string written in the scene with one of the UI's bitmap fonts,
// lying on the ground or standing upright, centred on its offset along its reading
// direction. Never drawn in the pick pass and never changing; its box is empty. Not the
// UI's own text renderable (nisk::renderable_text), which draws on the screen.
#pragma once

#include "renderables/renderable.h"
#include "renderables/text_face.h"

class renderable_text : public renderable {
  public:
    TRACER_STRUCT(renderable_text);
    ref<text_face> font;  // empty when the name was unknown
    std::string text;
    vecco<double, 3> scale;
    vecco<double, 3> offset;
    bool upright_flag = false;

    renderable_text();
    void lua_init(lua_State* L) override;
    void update(particle* body, double dt) override;
    void render(particle* body, rstate& rs) override;
    void compute_bounding_box(vecco<double, 3>& min, vecco<double, 3>& max) override;
};
