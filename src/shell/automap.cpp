/*
 * Keeps an explored map of one area as one cell value per tile and converts it to and from the
 * scripts' text form. A fill floods from a start tile through open tiles into a working copy. It
 * then commits only a window around the start, so one call reveals a bounded part of the map.
 */
#include "shell/automap.h"

#include <algorithm>

#include "shell/explored_map.h"
#include "util/log.h"
#include "world/area.h"

namespace {

// The half-open range [low, high) of the committed window along one axis. A grid
// narrower than five cells has a step of 0, which would divide by zero: the window
// then covers the whole axis.
void window_range(int start, int size, int& low, int& high) {
    // Example: size 50 gives step 10; start 23 gives low 20 - 15 = 5 and high 25 + 5 = 30, so
    // columns 5 to 29 are committed.
    const int step = size / 5;
    if (step == 0) {
        low = 0;
        high = size;
        return;
    }
    // The start is snapped down to a multiple of step, so every start in the same fifth of the
    // axis gives the same window.
    low = static_cast<int>((start / step) * step - 1.5 * step);
    if (low < 0) low = 0;
    high = static_cast<int>(2.5 * step + low);
    if (high >= size) high = size - 1;
}

}  // namespace

std::string automap_rep_of(const std::vector<int>& cells) {
    std::string rep(cells.size(), '?');
    for (size_t i = 0; i < cells.size(); ++i) {
        if (cells[i] == explored_map::blocked) rep[i] = 'X';
        if (cells[i] == explored_map::open) rep[i] = '.';
    }
    return rep;
}

void automap::init(const vecco<int, 2>& size) {
    w = std::max(size[0], 0);
    h = std::max(size[1], 0);
    if (!explored_map::size_fits(w, h)) {
        log_report('*', "automap init fatal: grid size ", size, " too large, the map stays empty");
        w = h = 0;
    }
    // The size check comes first, so w * h is only computed for a grid that passed it.
    cells.insert(cells.end(), static_cast<size_t>(w) * h, explored_map::unexplored);
}

void automap::init_from_rep(const std::string& rep) {
    if (rep.size() != static_cast<size_t>(w) * h || rep.size() != cells.size()) {
        log_report('*', "automap init from rep fatal: wrong number of chars in rep");
        return;
    }
    for (size_t i = 0; i < rep.size(); ++i) {
        // Any character but 'X' and '.' reads as unexplored, so get_rep of the result shows '?' in
        // its place.
        if (rep[i] == 'X')
            cells[i] = explored_map::blocked;
        else if (rep[i] == '.')
            cells[i] = explored_map::open;
        else
            cells[i] = explored_map::unexplored;
    }
}

std::string automap::get_rep() const {
    return automap_rep_of(cells);
}

void automap::fill_from_area(const ref<area>& a, const vecco<int, 2>& start, double z) {
    if (!a || a->size[0] != w || a->size[1] != h) {
        log_report('*', "automap fill from area fatal: size mismatch");
        return;
    }
    if (start[0] < 0 || start[0] >= w || start[1] < 0 || start[1] >= h) {
        log_report('*', "automap fill from area fatal: initial position ", start, " out of range");
        return;
    }
    // Every tile is tested once up front, so the flood itself never touches the area.
    std::vector<int> open_grid(cells.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) open_grid[x + y * w] = explored_map::tile_value(*a, x, y, z);
    fill_from_open_grid(open_grid, start);
}

void automap::fill_from_open_grid(const std::vector<int>& open_grid, const vecco<int, 2>& start) {
    if (open_grid.size() != cells.size() || start[0] < 0 || start[0] >= w || start[1] < 0 ||
        start[1] >= h)
        return;
    // The flood works on a copy; its findings outside the window are discarded when it ends.
    std::vector<int> work = cells;
    std::vector<vecco<int, 2>> stack{start};
    while (!stack.empty()) {
        const vecco<int, 2> c = stack.back();
        stack.pop_back();
        const int x = c[0], y = c[1];
        int& cell = work[x + y * w];
        // Cells known open stop the flood; cells known blocked are looked at again, so a
        // door that opened since is found.
        if (cell == explored_map::open) continue;
        // An unexplored or blocked cell takes the tile's test; only a newly open one spreads to
        // its neighbours, and being open now it is never spread from twice.
        cell = open_grid[x + y * w];
        if (cell != explored_map::open) continue;
        if (x > 0) stack.emplace_back(x - 1, y);
        if (x < w - 2) stack.emplace_back(x + 1, y);
        if (y > 0) stack.emplace_back(x, y - 1);
        if (y < h - 2) stack.emplace_back(x, y + 1);
    }
    int x0, x1, y0, y1;
    window_range(start[0], w, x0, x1);
    window_range(start[1], h, y0, y1);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) cells[x + y * w] = work[x + y * w];
}
