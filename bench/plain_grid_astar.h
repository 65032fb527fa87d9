// The yardstick for the area's path search: a plain A* over a flat array grid. A wall flag
// per cell, unit steps to the four neighbours in the area search's order (west, north, east,
// south), the straight-line distance as heuristic, and a binary heap (std::priority_queue)
// that keeps stale entries and drops them when they come out. Each search clears its arrays,
// as a plain implementation does.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

class plain_grid_astar {
  public:
    // walls holds side x side flags, cell (x, y) at y * side + x.
    plain_grid_astar(int grid_side, std::vector<std::uint8_t> grid_walls)
        : side(grid_side), walls(std::move(grid_walls)) {
        const std::size_t cells = std::size_t(side) * std::size_t(side);
        g.resize(cells);
        closed.resize(cells);
    }

    // The number of cells on a shortest path from start to goal, both included, or 0 when
    // the goal cannot be reached; expansions grows by the cells taken from the heap.
    int search(int sx, int sy, int gx, int gy, long& expansions) {
        std::fill(g.begin(), g.end(), std::numeric_limits<double>::infinity());
        std::fill(closed.begin(), closed.end(), std::uint8_t(0));
        heap.clear();
        const auto h = [&](int x, int y) {
            const double dx = x - gx, dy = y - gy;
            return std::sqrt(dx * dx + dy * dy);
        };
        const int start = sy * side + sx, goal = gy * side + gx;
        g[std::size_t(start)] = 0;
        push({h(sx, sy), start});
        while (!heap.empty()) {
            std::pop_heap(heap.begin(), heap.end(), later);
            const int at = heap.back().second;
            heap.pop_back();
            if (closed[std::size_t(at)]) continue;
            closed[std::size_t(at)] = 1;
            ++expansions;
            if (at == goal) return int(g[std::size_t(at)]) + 1;
            const int x = at % side, y = at / side;
            const int steps[4][2] = {{-1, 0}, {0, -1}, {1, 0}, {0, 1}};
            for (const auto& step : steps) {
                const int nx = x + step[0], ny = y + step[1];
                if (nx < 0 || ny < 0 || nx >= side || ny >= side) continue;
                const int next = ny * side + nx;
                if (walls[std::size_t(next)] || closed[std::size_t(next)]) continue;
                const double next_g = g[std::size_t(at)] + 1;
                if (next_g >= g[std::size_t(next)]) continue;
                g[std::size_t(next)] = next_g;
                push({next_g + h(nx, ny), next});
            }
        }
        return 0;
    }

  private:
    using entry = std::pair<double, int>;  // (f, cell)
    static constexpr std::greater<entry> later{};

    void push(const entry& e) {
        heap.push_back(e);
        std::push_heap(heap.begin(), heap.end(), later);
    }

    int side;
    std::vector<std::uint8_t> walls;
    std::vector<double> g;
    std::vector<std::uint8_t> closed;
    std::vector<entry> heap;  // kept between searches for its memory
};
