/*
 * Builds and answers the per-tile collision store. init sizes the tile table and renumbers the
 * cells it keeps. refresh and refresh_point rebuild solid bits and labels from the grids' stacks,
 * and inc_barrier and dec_barrier change per-name counters. Each writing path ends in summarize,
 * which copies the cell's low 32 blocked levels and its tall and named flags into the tile entry.
 * The ground queries go through walk_standing_levels, which reads only that entry when it can and
 * otherwise reads the cell's words through blocked_word. It hands standing levels, bottom up, to a
 * lambda that picks the drop, highest or nearest level.
 */
#include "terrain/blocksurf.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "terrain/blockgrid.h"
#include "terrain/label_table.h"
#include "terrain/terrain.h"
#include "util/log.h"
#include "util/to_int.h"

namespace {

// The level an altitude lies in: levels are half a unit, up is negative z.
int level_of(double z) {
    // Example: z = -1.5 gives level 3. A positive z gives a negative level, which the bit tests
    // read as empty and set_label ignores.
    return to_int_clamped(z * -2);
}

}  // namespace

void blocksurf::block::set_label(int level, int label) {
    if (level < 0) return;
    // Levels between the old end and this one are filled with 0, the air label, so a label set
    // high up leaves air below it.
    if (size_t(level) >= labels.size()) labels.resize(size_t(level) + 1, 0);
    labels[size_t(level)] = label;
}

void blocksurf::init(int surface_width, int surface_height) {
    const int old_width = width, old_height = height;
    width = std::max(surface_width, 0);
    height = std::max(surface_height, 0);
    // Every tile has an entry, so the size is bounded as a terrain's is.
    if (width > max_terrain_side || height > max_terrain_side) {
        log_report('*', "blocksurf init fatal: size ", surface_width, " x ", surface_height,
                   " is beyond ", max_terrain_side, " tiles a side, the surface stays empty");
        width = height = 0;
    }
    // The new table starts all zero, with no cells; the swap leaves the previous entries in
    // old_tiles, to be read with old_width.
    std::vector<tile_entry> old_tiles(size_t(width) * size_t(height));
    old_tiles.swap(tiles);
    std::vector<block> old_cells;
    old_cells.swap(cells);
    // Row by row, as the cells were stored: the kept cells stay in their order.
    for (int y = 0; y < std::min(old_height, height); ++y)
        for (int x = 0; x < std::min(old_width, width); ++x) {
            // The entry is copied whole, so its low bits and flags carry over; only its cell index
            // is rewritten.
            tile_entry t = old_tiles[size_t(y) * size_t(old_width) + x];
            if (t.cell == 0) continue;
            // Cells are renumbered 1-based by their new position. A cell whose tile falls outside
            // the new size stays in old_cells and is freed: shrinking 3 x 2 to 2 x 2 drops the
            // cells at x = 2 and packs the rest.
            cells.push_back(std::move(old_cells[t.cell - 1]));
            t.cell = std::uint32_t(cells.size());
            tiles[tile(x, y)] = t;
        }
}

const blocksurf::tile_entry blocksurf::empty_tile;

void blocksurf::summarize(size_t at) {
    tile_entry& t = tiles[at];
    const block& cell = cells[t.cell - 1];
    // solid and raised are ORed, so a raised barrier of any name counts as blocked in the summary.
    // Bits 32-63 of the first word, or any bit in a higher word, set tall.
    const std::uint64_t low = cell.solid.word(0) | cell.raised.word(0);
    bool tall = (low >> 32) != 0;
    for (int k = 1; k < std::max(cell.solid.words(), cell.raised.words()); ++k)
        tall = tall || (cell.solid.word(k) | cell.raised.word(k)) != 0;
    bool named = false;
    // Any barrier entry with a non-empty name sets named, whether or not it is raised now.
    for (const barrier& b : cell.barriers) named = named || !barrier_names[size_t(b.name)].empty();
    t.low_blocked = std::uint32_t(low);
    t.tall = tall;
    t.named = named;
}

blocksurf::block* blocksurf::stored_cell(int x, int y) {
    if (!inside(x, y)) return nullptr;
    const std::uint32_t at = tiles[tile(x, y)].cell;
    return at == 0 ? nullptr : &cells[at - 1];
}

// (x, y) must be inside. The entry's other fields stay stale until summarize runs, and
// emplace_back can move every cell, so a block reference taken before this call must not be used
// after it.
blocksurf::block& blocksurf::cell_for_writing(int x, int y) {
    tile_entry& t = tiles[tile(x, y)];
    if (t.cell == 0) {
        cells.emplace_back();
        t.cell = std::uint32_t(cells.size());
    }
    return cells[t.cell - 1];
}

// Solid bits are ORed in and labels are overwritten level by level, and nothing is cleared. The
// caller clears solid first, and labels above the stack and all barriers survive. An unknown block
// type gets label 0.
void blocksurf::add_stack(const blockgrid& grid, int x, int y) {
    if (!grid.inside(x, y)) return;
    const std::vector<blockgrid::block>& s = grid.stack(x, y);
    if (s.empty()) return;
    block& cell = cell_for_writing(x, y);
    for (size_t i = 0; i < s.size(); ++i) {
        if (!grid.is_block_walkthrough(s[i])) cell.solid.set(int(i), true);
        const int type = s[i].type;
        const bool known = type >= 0 && type < int(grid.types.size());
        cell.set_label(int(i), known ? grid.types[size_t(type)].label_id : 0);
    }
}

void blocksurf::refresh(std::vector<ref<blockgrid>>& grids) {
    // The same as refreshing every point, y outer and x inner: per cell the grids still
    // come in list order, but only stored cells and non-empty stacks are visited.
    for (block& cell : cells) cell.solid.clear();
    for (const ref<blockgrid>& grid : grids) {
        if (!grid) continue;
        // A grid larger than the surface is cut to it, and a smaller one touches only its own
        // area.
        const int w = std::min(grid->width, width), h = std::min(grid->height, height);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) add_stack(*grid, x, y);
    }
    // Summaries run once, after every grid has ORed its bits in.
    for (size_t at = 0; at < tiles.size(); ++at)
        if (tiles[at].cell != 0) summarize(at);
}

void blocksurf::refresh_point(std::vector<ref<blockgrid>>& grids, int x, int y) {
    if (!inside(x, y)) {
        log_report('*', "blocksurf refresh point fatal: point ", x, ", ", y, " out of range");
        return;
    }
    // The cell may not exist yet. add_stack creates it on the first non-empty stack, which is why
    // the entry is checked again before summarizing.
    if (block* cell = stored_cell(x, y)) cell->solid.clear();
    for (const ref<blockgrid>& grid : grids)
        if (grid) add_stack(*grid, x, y);
    if (tiles[tile(x, y)].cell != 0) summarize(tile(x, y));
}

const blocksurf::block* blocksurf::find_cell(int x, int y) const {
    if (!inside(x, y)) return nullptr;
    const std::uint32_t at = tiles[tile(x, y)].cell;
    return at == 0 ? nullptr : &cells[at - 1];
}

const blocksurf::block& blocksurf::cell_or_empty(int x, int y) const {
    // One shared empty block answers for points outside the surface and for tiles without a cell,
    // so readers need no null checks.
    static const block empty;
    const block* cell = find_cell(x, y);
    return cell ? *cell : empty;
}

const blocksurf::block& blocksurf::clamped_cell(int x, int y) const {
    // With width or height 0 the clamp gives 0, which is outside, so the empty block answers.
    return cell_or_empty(std::clamp(x, 0, std::max(width - 1, 0)),
                         std::clamp(y, 0, std::max(height - 1, 0)));
}

bool blocksurf::is_solid(int x, int y, double z) const {
    // Not clamped: outside the surface this is false.
    return cell_or_empty(x, y).solid.test(level_of(z));
}

int blocksurf::get_label(int x, int y, double z, bool skip_air) const {
    const block& cell = clamped_cell(x, y);
    const int level = level_of(z);
    if (level < 0 || level >= int(cell.labels.size())) return 0;
    if (!skip_air) return cell.labels[size_t(level)];
    // Walks down from the level to 0 and returns the first label that is not air. Labels {0, 5, 0}
    // read at level 2 with skip_air give 5.
    for (int i = level; i >= 0; --i)
        if (!blocklabel::is_label_air(cell.labels[size_t(i)])) return cell.labels[size_t(i)];
    return 0;
}

std::uint64_t blocksurf::blocked_word(const block& cell, int k,
                                      const std::set<std::string>& reqs) const {
    // With no reqs every barrier blocks, so the cell's combined raised word serves. Otherwise a
    // barrier lets a walker through only when its name is non-empty and in reqs. Example: barriers
    // "gate" and "" are raised at level 4 and reqs is {"gate"}; level 4 stays blocked by the
    // unnamed one.
    std::uint64_t blocked = cell.solid.word(k);
    if (reqs.empty()) return blocked | cell.raised.word(k);
    for (const barrier& b : cell.barriers) {
        const std::string& name = barrier_names[size_t(b.name)];
        if (name.empty() || !reqs.count(name)) blocked |= b.raised.word(k);
    }
    return blocked;
}

namespace {

// Notes the standing levels among 64 from first_level on, given which are blocked and
// whether the level below the first is; false when note said stop.
template <class Note>
bool note_standing(std::uint64_t blocked, std::uint64_t below_first_blocked, int first_level,
                   Note& note) {
    // A standing level is free with a blocked level (or the ground) right below it.
    for (std::uint64_t standing = ~blocked & ((blocked << 1) | below_first_blocked); standing != 0;
         standing &= standing - 1)
        if (!note(first_level + std::countr_zero(standing))) return false;
    return true;
}

}  // namespace

// note_standing marks bit i as standing when level i is free and level i - 1 is blocked, with
// below_first_blocked as the level under bit 0. Example: blocked 0b0110 over the ground gives
// ~0b0110 & 0b1101 = 0b1001, so levels 0 and 3 are noted, lowest first.
template <class Note>
void blocksurf::walk_standing_levels(const tile_entry& t, const std::set<std::string>& reqs,
                                     Note note) const {
    // The low levels alone: nothing above level 31 is blocked, so level 32 is the highest
    // that may stand, and the 64 bits hold it.
    if (!t.tall && (!t.named || reqs.empty())) {
        // The summary's bits are exact here. With no reqs every raised barrier blocks, and with no
        // named barrier reqs can open nothing, because a barrier with the empty name always
        // blocks.
        note_standing(t.low_blocked, 1, 0, note);
        return;
    }
    // Only tiles with a cell get here: an entry without one has tall and named at 0, so it takes
    // the branch above.
    const block& cell = cells[t.cell - 1];
    const int words = std::max(cell.solid.words(), cell.raised.words());
    std::uint64_t below_blocked = 1;  // the ground under level 0
    for (int k = 0; k < words; ++k) {
        const std::uint64_t blocked = blocked_word(cell, k, reqs);
        if (!note_standing(blocked, below_blocked, k * blocksurf_level_bits::bits_per_word, note))
            return;
        // Bit 63 of this word becomes the level below the next word's first bit.
        below_blocked = blocked >> (blocksurf_level_bits::bits_per_word - 1);
    }
    // Nothing is blocked past the held words: only the level right above them may stand.
    if (below_blocked) note(words * blocksurf_level_bits::bits_per_word);
}

double blocksurf::get_drop_altitude(int x, int y, double z,
                                    const std::set<std::string>& reqs) const {
    // The last standing level not above start is kept, and since levels arrive bottom up, the
    // first one above start ends the walk. With standing levels 0 and 3, z = -2 (level 4) gives 3,
    // altitude -1.5, and z = -1 (level 2) gives 0.
    const int start = level_of(z);
    int found = -1;
    walk_standing_levels(clamped_tile(x, y), reqs, [&](int level) {
        if (level > start) return false;
        found = level;
        return true;
    });
    return found < 0 ? 0 : -0.5 * found;
}

double blocksurf::get_highest_altitude(int x, int y, const std::set<std::string>& reqs) const {
    // The last level noted is the highest; a tile with nothing reports level 0, the ground.
    int found = -1;
    walk_standing_levels(clamped_tile(x, y), reqs, [&](int level) {
        found = level;
        return true;
    });
    return found < 0 ? 0 : -0.5 * found;
}

double blocksurf::nearest_standing_altitude(const tile_entry& t, double z,
                                            const std::set<std::string>& reqs) const {
    int found = -1;
    // Distances are in altitude units. The strict < keeps the earlier, lower level on a tie: with
    // levels 0 and 3 (altitudes 0 and -1.5) and z = -0.75, both are 0.75 away, so 0 wins.
    double distance = 1000;
    walk_standing_levels(t, reqs, [&](int level) {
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
    block& cell = cell_for_writing(x, y);
    // The level takes a sprite label named by label and loses the label it had; dec_barrier leaves
    // the sprite label in place.
    cell.set_label(level, blocklabel::get_label_id(blocklabel::label_sprite, label, false));
    // A name gets the next number on its first raise anywhere and keeps it. The empty name is
    // numbered like any other but never sets named.
    const auto [numbered, added] =
        barrier_numbers.try_emplace(name, std::int32_t(barrier_names.size()));
    if (added) barrier_names.push_back(name);
    barrier* b = find_barrier(cell, numbered->second);
    if (!b) b = &cell.barriers.emplace_back(barrier{numbered->second, {}, {}});
    if (size_t(level) >= b->counters.size()) b->counters.resize(size_t(level) + 1, 0);
    // Counters count nested raises per level, so two incs need two decs before the level opens.
    ++b->counters[size_t(level)];
    b->raised.set(level, true);
    cell.raised.set(level, true);
    summarize(tile(x, y));
}

void blocksurf::dec_barrier(int x, int y, int level, const std::string& name) {
    if (!inside(x, y) || level < 0) return;
    // A name never raised here gets no entry: it would turn up as a requirement.
    block* cell = stored_cell(x, y);
    barrier* b = cell ? find_barrier(*cell, find_barrier_name(name)) : nullptr;
    if (!b || level >= int(b->counters.size())) {
        log_report('*', "blocksurf dec barrier fatal: z = ", level, " out of range; x = ", x,
                   " y = ", y);
    } else if (b->counters[size_t(level)] == 0) {
        log_report('*', "blocksurf dec barrier fatal: already zero at z = ", level, ", x = ", x,
                   " y = ", y);
    } else if (--b->counters[size_t(level)] == 0) {
        b->raised.set(level, false);
        bool still_raised = false;
        for (const barrier& other : cell->barriers) still_raised |= other.raised.test(level);
        cell->raised.set(level, still_raised);
        summarize(tile(x, y));
    }
}

bool blocksurf::is_barrier(int x, int y, int level, const std::string& name) const {
    const block* cell = find_cell(x, y);
    const std::int32_t number = find_barrier_name(name);
    if (!cell || number < 0) return false;
    // A negative level, or one the barrier never reached, tests false.
    for (const barrier& b : cell->barriers)
        if (b.name == number) return b.raised.test(level);
    return false;
}

std::int32_t blocksurf::find_barrier_name(const std::string& name) const {
    const auto found = barrier_numbers.find(name);
    return found == barrier_numbers.end() ? -1 : found->second;
}

blocksurf::barrier* blocksurf::find_barrier(block& cell, std::int32_t name) {
    for (barrier& b : cell.barriers)
        if (b.name == name) return &b;
    return nullptr;
}

void blocksurf::get_all_reqs(std::set<std::string>& names) const {
    // Adds to names without clearing it. A name stays listed while its barrier entry exists, even
    // with every counter back at 0.
    for (const block& cell : cells)
        for (const barrier& b : cell.barriers)
            if (!barrier_names[size_t(b.name)].empty()) names.insert(barrier_names[size_t(b.name)]);
}

double blocksurf::get_shadow(const vecco<double, 3>& from, const vecco<double, 3>& step) const {
    // Up to 37 points from `from` are sampled along step. The first solid point returns a factor
    // that starts at 0.65 and shrinks by 0.95 per step, so a hit at the third sample gives 0.65 ×
    // 0.95² ≈ 0.587. Leaving the surface or hitting nothing gives 0.
    double factor = 0.65;
    vecco<double, 3> p = from;
    for (int n = 0; n < 37; ++n, p += step) {
        const int x = to_int_clamped(p[0]), y = to_int_clamped(p[1]);
        if (!inside(x, y)) return 0;
        // Whole units here, not half units.
        if (cell_or_empty(x, y).solid.test(to_int_clamped(-p[2]))) return factor;
        factor *= 0.95;
    }
    return 0;
}
