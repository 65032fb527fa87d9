/*
 * Keeps a live explored map of one area for explore mode. init builds three views: the shown map
 * from the scripts' text, the open test of every tile at the given altitude, and the fill's
 * working map starting from the shown one. Each update advances a breadth-first fill from the
 * player's tile by a fixed number of cells. It then copies the working map into the shown one
 * around the player.
 */
#include "shell/automap2.h"

#include <algorithm>
#include <cmath>

#include "shell/automap.h"
#include "shell/explored_map.h"
#include "util/log.h"
#include "util/to_int.h"
#include "world/area.h"

namespace {

// The tile of a coordinate, truncated toward zero; kept far inside the int range so that
// a position from a script can neither overflow the cast nor the window sums.
int tile_of(double coordinate) {
    return to_int_clamped(coordinate, -1000000, 1000000);
}

}  // namespace

void automap2::init(const ref<area>& a, double new_altitude, const std::string& rep) {
    area_ref = a;
    altitude = new_altitude;
    if (a) {
        w = std::max(a->size[0], 0);
        h = std::max(a->size[1], 0);
    } else {
        log_report('*', "automap2 init fatal: no area, the map stays empty");
        w = h = 0;
    }
    if (!explored_map::size_fits(w, h)) {
        log_report('*', "automap2 init fatal: area size ", a->size,
                   " too large, the map stays empty");
        w = h = 0;
    }
    count = w * h;
    // The order matters: the working map is copied from the shown map, so that map must be read
    // first.
    init_area_blocks_from_rep(rep);
    init_raw_blocks();
    init_path_blocks();
}

void automap2::init_area_blocks_from_rep(const std::string& rep) {
    area_blocks.resize(count, explored_map::unexplored);
    if (rep.size() != static_cast<size_t>(count)) {
        std::fill(area_blocks.begin(), area_blocks.end(), explored_map::unexplored);
        return;
    }
    for (int i = 0; i < count; ++i) {
        if (rep[i] == '.') area_blocks[i] = explored_map::open;
        if (rep[i] == 'X') area_blocks[i] = explored_map::blocked;
        if (rep[i] == '?') area_blocks[i] = explored_map::unexplored;
    }
}

void automap2::init_raw_blocks() {
    raw_blocks.resize(count);
    if (!area_ref) return;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            raw_blocks[x + y * w] = explored_map::tile_value(*area_ref, x, y, altitude);
}

void automap2::init_path_blocks() {
    path_blocks = area_blocks;
    path_blocks.resize(count);
    visited.assign(count, false);
}

void automap2::update(double /*dt*/) {
    update_path_blocks();
    copy_area_blocks_chunk();
}

void automap2::update_path_blocks() {
    vecco<double, 3> moved = player_pos;
    moved -= fill_origin;
    const double distance =
        std::sqrt(moved[0] * moved[0] + moved[1] * moved[1] + moved[2] * moved[2]);
    // An empty queue or a move of more than 10 since the fill began, measured in three dimensions,
    // restarts the fill from the player's tile; a move of (6, 8, 0) is exactly 10 and does not.
    if (queue.empty() || distance > restart_distance) {
        fill_origin = player_pos;
        queue.clear();
        queue.emplace_back(tile_of(player_pos[0]), tile_of(player_pos[1]));
    }
    // At most 30 cells leave the queue per update, skipped ones included.
    for (int taken = 0; taken < cells_per_update && !queue.empty(); ++taken) {
        const vecco<int, 2> c = queue.front();
        queue.pop_front();
        const int x = c[0], y = c[1];
        // The last two columns and rows are never processed.
        if (x < 0 || x >= w - 2 || y < 0 || y >= h - 2) continue;
        const int i = x + y * w;
        // visited is only cleared in init_path_blocks, so each tile is processed at most once for
        // the map's life, across restarts too.
        if (visited[i]) continue;
        visited[i] = true;
        if (path_blocks[i] == explored_map::open) continue;
        path_blocks[i] = raw_blocks[i];
        if (path_blocks[i] != explored_map::open) continue;
        if (x > 0) queue.emplace_back(x - 1, y);
        if (x < w - 2) queue.emplace_back(x + 1, y);
        if (y > 0) queue.emplace_back(x, y - 1);
        if (y < h - 2) queue.emplace_back(x, y + 1);
    }
}

void automap2::copy_area_blocks_chunk() {
    const int px = tile_of(player_pos[0]);
    const int py = tile_of(player_pos[1]);
    // The window is half-open and clipped below w - 2: player tile 20 with w 50 copies columns 5
    // to 34, tile 3 copies 0 to 17.
    const int x0 = std::max(0, px - shown_radius), x1 = std::min(px + shown_radius, w - 2);
    const int y0 = std::max(0, py - shown_radius), y1 = std::min(py + shown_radius, h - 2);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) area_blocks[x + y * w] = path_blocks[x + y * w];
}

std::string automap2::get_rep() const {
    return automap_rep_of(area_blocks);
}
