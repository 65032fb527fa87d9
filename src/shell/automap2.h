// The explore mode's live explored map of one area: a breadth-first fill from the player's
// tile that processes at most 30 cells per update, and a shown map that takes the fill's
// findings only within 15 tiles of the player. The open test of every tile is made once at
// init, so later changes to the area reach the map only through a new one. Keeps its area
// alive through the handle. Main thread only.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "util/ref.h"
#include "util/vecco.h"
#include "world/area.h"

class automap2 {
  public:
    static constexpr int cells_per_update = 30;
    static constexpr double restart_distance = 10;
    static constexpr int shown_radius = 15;

    int w = 0;
    int h = 0;
    std::vector<int> area_blocks;  // the shown map, source of get_rep
    ref<area> area_ref;
    double altitude = 0;
    vecco<double, 3> player_pos;
    int count = 0;
    std::vector<int> raw_blocks;  // open test of every tile at init: 2 open, 1 blocked
    vecco<double, 3> fill_origin;
    std::vector<int> path_blocks;  // the fill's working map
    std::vector<bool> visited;
    std::deque<vecco<int, 2>> queue;

    automap2() = default;
    virtual ~automap2() = default;

    // Without an area the map is empty (0 x 0) and stays so; a report line says why.
    void init(const ref<area>& a, double new_altitude, const std::string& rep);
    // A text of the wrong length gives an all-unexplored map, without a message.
    void init_area_blocks_from_rep(const std::string& rep);
    void init_raw_blocks();
    void init_path_blocks();

    void set_player_pos(const vecco<double, 3>& p) { player_pos = p; }
    void update(double dt);
    void update_path_blocks();
    void copy_area_blocks_chunk();
    std::string get_rep() const;
};
