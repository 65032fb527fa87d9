/*
 * Checks that a pick name maps to RGBA bytes (low byte in red, next in green, third in blue, alpha
 * 255) and back again.
 */
#include "render/pick_colour.h"

#include <gtest/gtest.h>

TEST(PickColour, NamesRoundTripThroughTheirColour) {
    const struct {
        int name;
        std::array<std::uint8_t, 4> colour;
    } cases[] = {{0, {0, 0, 0, 255}},
                 {400, {144, 1, 0, 255}},
                 {1234, {210, 4, 0, 255}},
                 {0x123456, {0x56, 0x34, 0x12, 255}}};
    for (const auto& c : cases) {
        // 400 is 1 × 256 + 144, so it encodes as red 144, green 1, blue 0.
        EXPECT_EQ(pick_colour::encode(c.name), c.colour) << c.name;
        EXPECT_EQ(pick_colour::decode(c.colour[0], c.colour[1], c.colour[2]), c.name);
    }
}
