// One bit per block level of a cell, 64 levels to a word. The first word is held inline:
// nearly every stack and barrier stays below level 64, so a ground query reads it without
// following a pointer. Higher words grow on demand and are kept when their bits clear, so a
// cell that is rebuilt again and again reuses its memory; levels stop at max_stack_levels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class blocksurf_level_bits {
  public:
    static constexpr int bits_per_word = 64;

    bool test(int level) const {
        return level >= 0 && (word(level / bits_per_word) >> (level % bits_per_word)) & 1;
    }
    // level must not be negative.
    void set(int level, bool on) {
        const int k = level / bits_per_word;
        if (k > 0 && std::size_t(k) > high.size()) {
            if (!on) return;
            high.resize(std::size_t(k), 0);
        }
        std::uint64_t& w = k == 0 ? low : high[std::size_t(k - 1)];
        const std::uint64_t bit = std::uint64_t(1) << (level % bits_per_word);
        w = on ? w | bit : w & ~bit;
    }
    // Every bit off, the memory kept.
    void clear() {
        low = 0;
        for (std::uint64_t& w : high) w = 0;
    }

    // Word k holds levels 64k to 64k + 63; words past the held ones are 0.
    std::uint64_t word(int k) const {
        if (k == 0) return low;
        return std::size_t(k) <= high.size() ? high[std::size_t(k - 1)] : 0;
    }
    // Words that may hold a set bit.
    int words() const { return 1 + int(high.size()); }

  private:
    std::uint64_t low = 0;
    std::vector<std::uint64_t> high;
};
