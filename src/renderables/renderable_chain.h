// The chain renderable: a string of small textured boxes hanging from an anchor of the
// body, each compiled once into a display list (so lua_init needs the GL context). Static
// links stay put, dragged links are pulled after the one before as the body moves, and
// following links lie along the path the anchor travelled. Link positions are in the
// body's frame, so a chain is drawn under a composite that places the body.
#pragma once

#include <vector>

#include "renderables/renderable.h"
#include "util/displaylist.h"
#include "util/rngen.h"
#include "util/texture.h"

class renderable_chain : public renderable {
  public:
    struct link {
        vecco<double, 3> rest_p;
        double length = 0;
        double width = 0, height = 0;
        vecco<float, 4> color;
        vecco<double, 3> p;
        double angle = 0;
        ref<displaylist> list;

        // Fills the link and compiles its box, which runs back from the pivot along -x.
        void init(const vecco<double, 3>& pivot, double link_length, double half_width,
                  double half_height, const vecco<float, 4>& link_color, rngen& rn);
    };
    static constexpr int mode_static = 0;
    static constexpr int mode_drag = 1;
    static constexpr int mode_follow = 2;

    TRACER_STRUCT(renderable_chain);
    int mode = mode_static;
    rngen rn;
    bool texture_flag = false;
    ref<::texture> texture;
    vecco<double, 3> anchor;
    double rigidity = 0;
    std::vector<link> links;
    int trail_head = 0;
    double trail_spacing = 0;
    std::vector<vecco<double, 3>> trail;

    renderable_chain();
    void lua_init(lua_State* L) override;
    // Moves the links by mode; without a body nothing moves.
    void update(particle* body, double dt) override;
    void render(particle* body, rstate& rs) override;
    // Widens the box to every link's pivot; the boxes' own size is not added.
    void compute_bounding_box(vecco<double, 3>& min, vecco<double, 3>& max) override;

  private:
    void read_links(lua_State* L, double width, double height, const vecco<float, 4>& color);
    void update_drag(const particle& body);
    void update_follow(const particle& body);
};
