// The open set of the A* search: a four-way min-heap of (f, record index) packed into one
// 128-bit unsigned key, so that each comparison is a single branch-free integer compare, and
// indexed by record, so that a record replaced by a better one is re-keyed in place instead
// of leaving a stale entry to pop. Holds no node data. Main thread only.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace astar {

class open_set {
  public:
    __extension__ using key = unsigned __int128;

    // f's bits made to order as unsigned integers (negatives flipped whole, the sign bit set
    // on the rest) sit above the record index: among equal f the earlier record comes first.
    // -0 counts as 0, and NaN orders after every number rather than nowhere.
    static key make_key(double f, std::size_t record) {
        std::uint64_t bits = std::bit_cast<std::uint64_t>(f + 0.0);
        bits = (bits >> 63) != 0 ? ~bits : bits | (std::uint64_t(1) << 63);
        return (key(bits) << 64) | key(record);
    }
    static std::size_t record_of(key k) { return std::size_t(std::uint64_t(k)); }

    // Empties the set, keeping its memory.
    void clear() { keys.clear(); }
    bool empty() const { return keys.empty(); }

    // k's record must not be in the set.
    void push(key k) {
        const std::size_t record = record_of(k);
        if (record >= where.size()) where.resize(record + 1);
        keys.push_back(k);
        sift_up(keys.size() - 1, k);
    }

    // The entry of old_record, which must be in the set, becomes k, whose record must not be.
    void replace(std::size_t old_record, key k) {
        const std::size_t record = record_of(k);
        if (record >= where.size()) where.resize(record + 1);
        const std::size_t at = where[old_record];
        if (k < keys[at])
            sift_up(at, k);
        else
            sift_down(at, k);
    }

    // The smallest key, taken out. The set must not be empty.
    key pop() {
        const key top = keys.front();
        const key last = keys.back();
        keys.pop_back();
        if (!keys.empty()) sift_down(0, last);
        return top;
    }

  private:
    void place(std::size_t at, key k) {
        keys[at] = k;
        where[record_of(k)] = std::uint32_t(at);
    }

    void sift_up(std::size_t hole, key k) {
        while (hole > 0) {
            const std::size_t parent = (hole - 1) / 4;
            if (!(k < keys[parent])) break;
            place(hole, keys[parent]);
            hole = parent;
        }
        place(hole, k);
    }

    // The hole goes down to a leaf along the smallest children, then k rises from there, so
    // one walk serves a larger and a smaller k alike. Four children are picked from in two
    // levels of compares that branch on nothing, over half the levels of a binary heap.
    void sift_down(std::size_t hole, key k) {
        const std::size_t n = keys.size();
        for (;;) {
            const std::size_t first = 4 * hole + 1;
            std::size_t child;
            if (first + 3 < n) {
                const std::size_t a = first + std::size_t(keys[first + 1] < keys[first]);
                const std::size_t b = first + 2 + std::size_t(keys[first + 3] < keys[first + 2]);
                child = keys[b] < keys[a] ? b : a;
            } else if (first < n) {
                child = first;
                for (std::size_t c = first + 1; c < n; ++c)
                    if (keys[c] < keys[child]) child = c;
            } else {
                break;
            }
            place(hole, keys[child]);
            hole = child;
        }
        sift_up(hole, k);
    }

    std::vector<key> keys;
    // The heap position of each record in the set, indexed by record.
    std::vector<std::uint32_t> where;
};

}  // namespace astar
