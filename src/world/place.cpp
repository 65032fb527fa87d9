/*
 * Keeps a place's tile list and answers questions over it. Every lookup is a linear scan comparing
 * whole positions exactly, so find_tile, set_tile and has_tile each cost one pass, and fill_tiles
 * is built from has_tile and set_tile.
 */
#include "world/place.h"

#include <cmath>
#include <set>

#include "util/log.h"

void place::init(const std::string& place_name) {
    name = place_name;
    tiles.clear();
}

int place::find_tile(const vecco<double, 3>& p) const {
    for (size_t i = 0; i < tiles.size(); ++i)
        if (tiles[i] == p) return int(i);
    return -1;
}

void place::set_tile(const vecco<double, 3>& p, bool add) {
    const int found = find_tile(p);
    if (add) {
        if (found < 0) tiles.push_back(p);
    } else if (found >= 0) {
        tiles.erase(tiles.begin() + found);
    }
}

void place::fill_tiles(const vecco<double, 3>& seed, bool add) {
    // The visited set orders positions; a NaN would break that order.
    if (std::isnan(seed[0]) || std::isnan(seed[1]) || std::isnan(seed[2])) {
        log_report('*', "place fill tiles fatal: seed of place ``", name, "'' is not a number");
        return;
    }
    // The fill spreads over cells whose membership matches the seed's. From an empty cell it
    // covers the empty region that tiles bound; from a tile it covers the connected tiles.
    const bool inside = has_tile(seed);
    std::vector<vecco<double, 3>> stack{seed};
    std::set<vecco<double, 3>> visited;
    std::vector<vecco<double, 3>> result;
    static const int offsets[4][2] = {{-1, 0}, {0, -1}, {1, 0}, {0, 1}};
    while (!stack.empty()) {
        const vecco<double, 3> c = stack.back();
        stack.pop_back();
        // Cells are marked on pop, so a cell pushed twice before its pop is handled twice;
        // set_tile ignores the repeat.
        visited.insert(c);
        if (has_tile(c) != inside) continue;
        result.push_back(c);
        for (const auto& offset : offsets) {
            // Neighbours keep the seed's z, so the fill stays at one altitude.
            const vecco<double, 3> n(c[0] + offset[0], c[1] + offset[1], c[2]);
            if (n[0] >= 0 && n[0] < fill_limit && n[1] >= 0 && n[1] < fill_limit &&
                !visited.count(n))
                stack.push_back(n);
        }
    }
    // Changes wait until the search ends, so has_tile sees the original tiles throughout.
    for (const vecco<double, 3>& r : result) set_tile(r, add);
}

bool place::is_on_tile(const vecco<double, 3>& p) const {
    for (const vecco<double, 3>& t : tiles) {
        const double dx = p[0] - t[0];
        const double dy = p[1] - t[1];
        // Example: tile (2, 3, 0) holds p = (2.5, 3.9, 0.2), but not p = (2.5, 3.9, 0.5).
        if (dx >= 0 && dx <= 1 && dy >= 0 && dy <= 1 && std::fabs(p[2] - t[2]) < 0.5) return true;
    }
    return false;
}

vecco<double, 3> place::get_central_tile() const {
    if (tiles.empty()) return vecco<double, 3>(0, 0, 0);
    vecco<double, 3> mean(0, 0, 0);
    for (const vecco<double, 3>& t : tiles) mean += t;
    mean /= double(tiles.size());
    size_t best = 0;
    double best_distance = INFINITY;
    for (size_t i = 0; i < tiles.size(); ++i) {
        const vecco<double, 3> d = tiles[i] - mean;
        const double distance = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        // The strict < keeps the first tile on a tie. With tiles (0,0,0), (1,0,0) and (2,0,0), the
        // mean is (1,0,0), so the middle tile wins.
        if (distance < best_distance) {
            best_distance = distance;
            best = i;
        }
    }
    return tiles[best];
}
