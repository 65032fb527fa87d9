#include "terrain/blocksurf.h"

#include <algorithm>
#include <cmath>

#include "terrain/blockgrid.h"
#include "terrain/label_table.h"
#include "util/log.h"
#include "util/to_int.h"

namespace {

// The level an altitude lies in: levels are half a unit, up is negative z.
int level_of(double z) {
    return to_int_clamped(z * -2);
}

bool counts_for(const std::string& name, const std::set<std::string>& reqs) {
    return name.empty() || !reqs.count(name);
}

}  // namespace

bool blocksurf::block::is_barrier(int level, const std::set<std::string>& reqs) const {
    if (level < 0) return false;
    for (const auto& [name, counters] : barriers)
        if (level < int(counters.size()) && counters[size_t(level)] > 0 && counts_for(name, reqs))
            return true;
    return false;
}

int blocksurf::block::max_barrier_size(const std::set<std::string>& reqs) const {
    size_t longest = 0;
    for (const auto& [name, counters] : barriers)
        if (counts_for(name, reqs)) longest = std::max(longest, counters.size());
    return int(longest);
}

void blocksurf::block::set_label(int level, int label) {
    if (level < 0) return;
    if (size_t(level) >= labels.size()) labels.resize(size_t(level) + 1, 0);
    labels[size_t(level)] = label;
}

void blocksurf::init(int surface_width, int surface_height) {
    const int old_width = width;
    width = std::max(surface_width, 0);
    height = std::max(surface_height, 0);
    std::unordered_map<std::int64_t, block> kept;
    for (auto& [at, cell] : cells) {
        const int x = int(at % std::max(old_width, 1)), y = int(at / std::max(old_width, 1));
        if (inside(x, y)) kept.emplace(key(x, y), std::move(cell));
    }
    cells.swap(kept);
}

void blocksurf::add_stack(const blockgrid& grid, int x, int y) {
    if (!grid.inside(x, y)) return;
    const std::vector<blockgrid::block>& s = grid.stack(x, y);
    if (s.empty()) return;
    block& cell = cells[key(x, y)];
    if (cell.solid.size() < s.size()) cell.solid.resize(s.size(), false);
    for (size_t i = 0; i < s.size(); ++i) {
        if (!grid.is_block_walkthrough(s[i])) cell.solid[i] = true;
        const int type = s[i].type;
        const bool known = type >= 0 && type < int(grid.types.size());
        cell.set_label(int(i), known ? grid.types[size_t(type)].label_id : 0);
    }
}

void blocksurf::refresh(std::vector<ref<blockgrid>>& grids) {
    // The same as refreshing every point, y outer and x inner: per cell the grids still
    // come in list order, but only stored cells and non-empty stacks are visited.
    for (auto& entry : cells) entry.second.solid.clear();
    for (const ref<blockgrid>& grid : grids) {
        if (!grid) continue;
        const int w = std::min(grid->width, width), h = std::min(grid->height, height);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) add_stack(*grid, x, y);
    }
}

void blocksurf::refresh_point(std::vector<ref<blockgrid>>& grids, int x, int y) {
    if (!inside(x, y)) {
        log_report('*', "blocksurf refresh point fatal: point ", x, ", ", y, " out of range");
        return;
    }
    const auto found = cells.find(key(x, y));
    if (found != cells.end()) found->second.solid.clear();
    for (const ref<blockgrid>& grid : grids)
        if (grid) add_stack(*grid, x, y);
}

const blocksurf::block* blocksurf::find_cell(int x, int y) const {
    if (!inside(x, y)) return nullptr;
    const auto found = cells.find(key(x, y));
    return found == cells.end() ? nullptr : &found->second;
}

const blocksurf::block& blocksurf::cell_or_empty(int x, int y) const {
    static const block empty;
    const block* cell = find_cell(x, y);
    return cell ? *cell : empty;
}

const blocksurf::block& blocksurf::clamped_cell(int x, int y) const {
    return cell_or_empty(std::clamp(x, 0, std::max(width - 1, 0)),
                         std::clamp(y, 0, std::max(height - 1, 0)));
}

bool blocksurf::is_solid(int x, int y, double z) const {
    const block& cell = cell_or_empty(x, y);
    const int level = level_of(z);
    return level >= 0 && level < int(cell.solid.size()) && cell.solid[size_t(level)];
}

int blocksurf::get_label(int x, int y, double z, bool skip_air) const {
    const block& cell = clamped_cell(x, y);
    const int level = level_of(z);
    if (level < 0 || level >= int(cell.labels.size())) return 0;
    if (!skip_air) return cell.labels[size_t(level)];
    for (int i = level; i >= 0; --i)
        if (!blocklabel::is_label_air(cell.labels[size_t(i)])) return cell.labels[size_t(i)];
    return 0;
}

template <class Note>
void blocksurf::walk_standing_levels(const block& cell, const std::set<std::string>& reqs,
                                     Note note) const {
    const int top = std::max(int(cell.solid.size()), cell.max_barrier_size(reqs));
    bool below_blocked = true;  // the ground under level 0
    for (int i = 0; i <= top + 1; ++i) {
        const bool blocked =
            (i < int(cell.solid.size()) && cell.solid[size_t(i)]) || cell.is_barrier(i, reqs);
        if (!blocked && below_blocked && !note(i)) return;
        below_blocked = blocked;
    }
}

double blocksurf::get_drop_altitude(int x, int y, double z,
                                    const std::set<std::string>& reqs) const {
    const block& cell = clamped_cell(x, y);
    const int start = level_of(z);
    int found = -1;
    walk_standing_levels(cell, reqs, [&](int level) {
        if (level > start) return false;
        found = level;
        return true;
    });
    return found < 0 ? 0 : -0.5 * found;
}

double blocksurf::get_highest_altitude(int x, int y, const std::set<std::string>& reqs) const {
    const block& cell = clamped_cell(x, y);
    int found = -1;
    walk_standing_levels(cell, reqs, [&](int level) {
        found = level;
        return true;
    });
    return found < 0 ? 0 : -0.5 * found;
}

double blocksurf::get_altitude(int x, int y, double z, const std::set<std::string>& reqs) const {
    const block& cell = clamped_cell(x, y);
    int found = -1;
    double distance = 1000;
    walk_standing_levels(cell, reqs, [&](int level) {
        const double d = std::fabs(-0.5 * level - z);
        if (d < distance) {
            distance = d;
            found = level;
        }
        return true;
    });
    return found < 0 ? 0 : -0.5 * found;
}

void blocksurf::inc_barrier(int x, int y, int level, const std::string& label,
                            const std::string& name) {
    if (!inside(x, y) || level < 0) return;
    if (level > max_barrier_level) {
        log_report('*', "blocksurf inc barrier fatal: z = ", level, " above ", max_barrier_level,
                   "; x = ", x, " y = ", y);
        return;
    }
    block& cell = cells[key(x, y)];
    cell.set_label(level, blocklabel::get_label_id(blocklabel::label_sprite, label, false));
    std::vector<int>& counters = cell.barriers[name];
    if (size_t(level) >= counters.size()) counters.resize(size_t(level) + 1, 0);
    ++counters[size_t(level)];
}

void blocksurf::dec_barrier(int x, int y, int level, const std::string& name) {
    if (!inside(x, y) || level < 0) return;
    // A name never raised here gets no entry: it would turn up as a requirement.
    const auto cell = cells.find(key(x, y));
    std::vector<int>* counters = nullptr;
    if (cell != cells.end()) {
        const auto found = cell->second.barriers.find(name);
        if (found != cell->second.barriers.end()) counters = &found->second;
    }
    if (!counters || level >= int(counters->size())) {
        log_report('*', "blocksurf dec barrier fatal: z = ", level, " out of range; x = ", x,
                   " y = ", y);
    } else if ((*counters)[size_t(level)] == 0) {
        log_report('*', "blocksurf dec barrier fatal: already zero at z = ", level, ", x = ", x,
                   " y = ", y);
    } else {
        --(*counters)[size_t(level)];
    }
}

bool blocksurf::is_barrier(int x, int y, int level, const std::string& name) const {
    if (level < 0) return false;
    const block& cell = cell_or_empty(x, y);
    const auto found = cell.barriers.find(name);
    return found != cell.barriers.end() && level < int(found->second.size()) &&
           found->second[size_t(level)] > 0;
}

void blocksurf::get_all_reqs(std::set<std::string>& names) const {
    for (const auto& [at, cell] : cells)
        for (const auto& entry : cell.barriers)
            if (!entry.first.empty()) names.insert(entry.first);
}

double blocksurf::get_shadow(const vecco<double, 3>& from, const vecco<double, 3>& step) const {
    double factor = 0.65;
    vecco<double, 3> p = from;
    for (int n = 0; n < 37; ++n, p += step) {
        const int x = to_int_clamped(p[0]), y = to_int_clamped(p[1]);
        if (!inside(x, y)) return 0;
        const block& cell = cell_or_empty(x, y);
        // Whole units here, not half units.
        const int level = to_int_clamped(-p[2]);
        if (level >= 0 && level < int(cell.solid.size()) && cell.solid[size_t(level)])
            return factor;
        factor *= 0.95;
    }
    return 0;
}
