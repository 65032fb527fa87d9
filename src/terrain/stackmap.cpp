// Stack maps: a grid's block type names and every stack as stored type indices. Types are
// stored by name because their ids follow the Lua table traversal, which may differ
// between runs. The reader trusts nothing: every count is checked against the bytes left
// before anything is allocated, and the grid changes only once the whole file has passed.
#include <cstring>
#include <ostream>

#include "terrain/blockgrid.h"
#include "terrain/blocksurf.h"
#include "util/filehelp.h"
#include "util/log.h"

namespace {

constexpr int stackmap_magic = 0x33001144;

// Little-endian fields taken from a byte buffer; a read past the end marks the cursor bad.
class byte_cursor {
  public:
    explicit byte_cursor(const std::string& bytes) : data(bytes) {}

    bool ok() const { return good; }
    size_t left() const { return data.size() - at; }

    int take_int() {
        if (left() < 4) return fail();
        const auto* p = reinterpret_cast<const unsigned char*>(data.data() + at);
        at += 4;
        return int(std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
                   std::uint32_t(p[3]) << 24);
    }

    std::string take_string() {
        const int length = take_int();
        if (!good || length < 0 || size_t(length) > left()) return fail(), std::string();
        std::string text = data.substr(at, size_t(length));
        at += size_t(length);
        return text;
    }

  private:
    int fail() {
        good = false;
        return 0;
    }
    const std::string& data;
    size_t at = 0;
    bool good = true;
};

}  // namespace

void blockgrid::save_stackmap(std::ostream& out) {
    trim_stacks();
    fput_int(out, stackmap_magic);
    fput_int(out, width);
    fput_int(out, height);
    fput_int(out, int(types.size()));
    for (const block_type& type : types) fput_string(out, type.name);
    for (const std::vector<block>& s : cells) {
        fput_int(out, int(s.size()));
        for (const block& b : s) fput_int(out, b.type);
    }
}

bool blockgrid::load_stackmap(const std::string& bytes) {
    byte_cursor in(bytes);
    if (in.take_int() != stackmap_magic || !in.ok()) {
        log_line('*', "blockgrid load stackmap fatal: not a blockgrid file");
        return false;
    }
    const int stored_width = in.take_int();
    const int stored_height = in.take_int();
    if (!in.ok() || stored_width != width || stored_height != height) {
        log_line('*', "blockgrid load stackmap fatal: mismatch width or height");
        return false;
    }
    const auto damaged = [] {
        log_line('*',
                 "blockgrid load stackmap fatal: the file ends early or counts beyond its "
                 "bytes; the grid stays as it was");
        return false;
    };

    // Each name takes at least its four length bytes.
    const int name_count = in.take_int();
    if (!in.ok() || name_count < 0 || size_t(name_count) > in.left() / 4) return damaged();
    std::vector<int> type_of_index(size_t(name_count), -1);
    for (int i = 0; i < name_count; ++i) {
        const std::string stored = in.take_string();
        if (!in.ok()) return damaged();
        for (size_t t = 0; t < types.size(); ++t) {
            if (types[t].name == stored) {
                type_of_index[size_t(i)] = int(t);
                break;
            }
        }
        if (type_of_index[size_t(i)] < 0) {
            log_report('!', "blockgrid load stackmap warning: unrecognized type ``", stored,
                       "''; will ignore these blocks");
        }
    }

    // First pass: the stored indices of every stack, all checked before anything is made.
    std::vector<std::vector<int>> stored_stacks(size_t(width) * height);
    for (std::vector<int>& s : stored_stacks) {
        const int count = in.take_int();
        if (in.ok() && count > max_stack_levels && size_t(count) <= in.left() / 4) {
            log_report('*', "blockgrid load stackmap fatal: a stack of ", count,
                       " blocks is higher than ", max_stack_levels,
                       " levels; the grid stays as it was");
            return false;
        }
        if (!in.ok() || count < 0 || size_t(count) > in.left() / 4) return damaged();
        s.resize(size_t(count));
        for (int& index : s) {
            index = in.take_int();
            const bool known =
                index >= 0 && index < name_count && type_of_index[size_t(index)] >= 0;
            index = known ? type_of_index[size_t(index)] : -1;
        }
    }

    // A block of no known type is left out and the blocks above it follow directly, each
    // made with the level slot it was stored at. The file loads all the same: refusing it
    // would leave the grid empty, and the next save would write the empty grid over every
    // block of the file.
    std::vector<std::vector<block>> loaded(stored_stacks.size());
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::vector<int>& s = stored_stacks[size_t(y) * width + x];
            std::vector<block>& out = loaded[size_t(y) * width + x];
            out.reserve(s.size());
            for (size_t slot = 0; slot < s.size(); ++slot) {
                if (s[slot] < 0) continue;
                out.emplace_back();
                init_block(out.back(), s[slot], {x, y, int(slot)});
            }
        }
    }
    cells.swap(loaded);
    lists_dirty = true;
    return true;
}
