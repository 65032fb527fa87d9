#include <gtest/gtest.h>

#include <vector>

#include "render/picking.h"

namespace {

// Hit records of one name each: (names, min depth, max depth, name).
std::vector<std::uint32_t> records(
    std::initializer_list<std::pair<std::uint32_t, std::uint32_t>> hits) {
    std::vector<std::uint32_t> out;
    for (const auto& [depth, name] : hits) out.insert(out.end(), {1u, depth, depth + 5, name});
    return out;
}

}  // namespace

TEST(select_hits, NearestNonZeroNameWins) {
    const struct {
        std::vector<std::uint32_t> buffer;
        int hits;
        int name;
    } cases[] = {
        {{}, 0, -1},
        {records({{100, 0}, {50, 0}}), 2, -1},
        {records({{300, 401}, {200, 402}, {0x90000000u, 403}}), 3, 402},
        {records({{0x80000000u, 401}, {0x7fffffffu, 402}}), 2, 402},  // unsigned comparison
        {records({{200, 401}, {200, 405}}), 2, 405},                  // later record on ties
        {records({{10, 0}, {20, 404}}), 2, 404},
    };
    for (const auto& c : cases)
        EXPECT_EQ(select_nearest_name(c.buffer.data(), int(c.buffer.size()), c.hits), c.name);
}

TEST(select_hits, ReplayedHitCountsStayInsideTheBuffer) {
    std::vector<std::uint32_t> buffer = records({{300, 401}, {200, 402}});
    const int size = int(buffer.size());
    for (int hits : {3, 1000000, -1, 0x7fffffff})
        EXPECT_EQ(select_nearest_name(buffer.data(), size, hits), hits == 0 ? -1 : 402) << hits;
    // A name count that runs past the end stops the walk at that record.
    buffer[4] = 0xffffffffu;
    EXPECT_EQ(select_nearest_name(buffer.data(), size, 2), 401);
    // Cut at every length: never a read past the cut.
    const std::vector<std::uint32_t> full = records({{300, 401}, {200, 402}, {100, 403}});
    for (size_t cut = 0; cut <= full.size(); ++cut) {
        std::vector<std::uint32_t> part(full.begin(), full.begin() + cut);
        const int name = select_nearest_name(part.data(), int(part.size()), 3);
        EXPECT_EQ(name, cut >= 12 ? 403 : cut >= 8 ? 402 : cut >= 4 ? 401 : -1) << cut;
    }
}
