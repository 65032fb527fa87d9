// The stack-map reader of block grids: any bytes are read into a 10 x 10 grid of known types;
// a file it takes is written again, and that file must read back to the same stacks.
#include <sstream>

#include "harness.h"
#include "terrain/blockgrid.h"

namespace {

constexpr int side = 10;

// A 10 x 10 grid of three block types, with air walkable; the type table is popped, so the shared
// Lua stack is left as found.
ref<blockgrid> make_grid() {
    lua_State* L = fuzz::lua();
    fuzz::push_lua_value(L, "{air = {walkthrough_flag = true}, stone = {}, glass = {}}");
    ref<blockgrid> grid = generate_blockgrid("fuzz", side, side, L, blockgrid_script_calls());
    lua_pop(L, 1);
    return grid;
}

// Block types per cell, bottom to top, in the order of `cells`.
std::vector<std::vector<int>> stacks_of(const blockgrid& grid) {
    std::vector<std::vector<int>> stacks;
    for (const auto& s : grid.cells) {
        stacks.emplace_back();
        for (const blockgrid::block& b : s) stacks.back().push_back(b.type);
    }
    return stacks;
}

std::vector<std::string> seeds() {
    ref<blockgrid> grid = make_grid();
    std::vector<std::string> made;
    std::ostringstream empty;
    grid->save_stackmap(empty);
    made.push_back(empty.str());
    // Cell (x, x) gets x + 1 blocks of type (x + k) % 3; cell (3, 3) holds 0, 1, 2, 0.
    for (int x = 0; x < side; ++x) {
        auto& s = grid->stack(x, x);
        s.resize(size_t(x) + 1);
        for (int k = 0; k <= x; ++k) grid->init_block(s[size_t(k)], (x + k) % 3, {x, x, k});
    }
    std::ostringstream full;
    grid->save_stackmap(full);
    made.push_back(full.str());
    return made;
}

}  // namespace

FUZZ_SEEDS(seeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // One grid for the run; each input starts from 100 empty stacks, so nothing read before
    // carries over.
    static ref<blockgrid> grid = make_grid();
    grid->cells.assign(size_t(side) * side, {});
    if (!grid->load_stackmap(std::string(reinterpret_cast<const char*>(data), size))) {
        for (const auto& s : grid->cells)
            fuzz::require(s.empty(), "a refused file changes nothing");
        return 0;
    }
    // Trimmed before the snapshot, so the rewrite and the comparison start from the same stacks.
    grid->trim_stacks();
    const std::vector<std::vector<int>> loaded = stacks_of(*grid);
    std::ostringstream written;
    grid->save_stackmap(written);
    // Emptied again, so the re-read cannot pass on blocks the first read left behind.
    grid->cells.assign(size_t(side) * side, {});
    fuzz::require(grid->load_stackmap(written.str()), "a written file is taken");
    fuzz::require(stacks_of(*grid) == loaded, "a written file reads back the same stacks");
    return 0;
}
