// The "automap" UI renderable: a map of explored ground from a text of one character per
// cell ("X" wall, "." open, anything else unknown), cleaned of lone walls and grown by one
// cell, then shown as a texture of one texel per cell over rep_size desktop units. A map
// wider or taller than the GL texture limit (or max_side), or of zero or negative size, is
// refused with an error line and draws nothing; a text shorter than the map reads its
// missing cells as unknown.
#pragma once

#include <string>

#include "nisk/renderable.h"
#include "util/texture.h"

namespace nisk {

class renderable_automap : public renderable {
  public:
    // A side above this is refused like one above the GL's limit: a script's map size
    // must not ask for gigabytes.
    static constexpr int max_side = 4096;

    void lua_init(lua_State* L) override;
    void control(const std::map<std::string, std::string>& m) override;
    void render() override;

    void despeckle_rep();
    void bleed_rep();
    void init_rep_texture();
    // The texel bytes R, G, B, A of each cell, row by row in a tex_size square.
    std::vector<unsigned char> texel_bytes() const;

    vecco<double, 2> rep_size;
    std::string rep;
    vecco<float, 4> shade_color;
    vecco<float, 4> unknown_color;
    vecco<float, 4> open_color;
    vecco<float, 4> wall_color;
    int tex_size = 0;
    vecco<double, 2> tex_extent;
    ref<texture> rep_texture;

  private:
    int width() const;
    int height() const;
    // The representation padded with unknown cells to width x height.
    void fit_rep();
    bool refused = false;
};

// The two cleaning passes on a text of width x height cells (at least that long); the
// border rows and columns stay as they are.
std::string automap_despeckle(const std::string& rep, int width, int height);
std::string automap_bleed(const std::string& rep, int width, int height);

}  // namespace nisk
