// A named set of tiles of one area, drawn by scripts: a destination, a region or a link to a
// neighbouring area. A tile is kept as the position the script gave and covers the tile whose
// corner of smallest x and y it names, at its altitude. Held through ref<place>; main thread.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "util/tracer.h"
#include "util/vecco.h"

// The longest place name in bytes: add_place refuses longer names, and the places file's
// writer and reader hold to the same limit, so every name accepted is read back.
constexpr std::size_t max_place_name_length = std::size_t(1) << 16;

class place {
  public:
    TRACER_STRUCT(place);

    std::string name;
    std::vector<vecco<double, 3>> tiles;  // in the order they were added, never twice

    place() = default;
    virtual ~place() = default;

    // Names the place and drops every tile.
    void init(const std::string& place_name);
    // Appends p unless an equal tile is there (add), or removes the equal tile (not add).
    void set_tile(const vecco<double, 3>& p, bool add);
    // Adds (or removes) the 4-connected region around seed at its altitude whose membership
    // equals the seed's, bounded by the place's tiles and by 0 <= x, y < fill_limit.
    void fill_tiles(const vecco<double, 3>& seed, bool add);
    // True when p lies over a tile: 0 <= p - t <= 1 on x and y and |p.z - t.z| < 0.5.
    bool is_on_tile(const vecco<double, 3>& p) const;
    // The tile nearest the mean of all tiles (the first on a tie); (0, 0, 0) without tiles.
    vecco<double, 3> get_central_tile() const;
    int find_tile(const vecco<double, 3>& p) const;
    bool has_tile(const vecco<double, 3>& p) const { return find_tile(p) >= 0; }

    // The flood fill's fixed bound on x and y, whatever the area's size.
    static constexpr int fill_limit = 49;
};
