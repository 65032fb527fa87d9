/*
 * Packs the low 24 bits of a name into red, green and blue bytes, lowest first, and decode
 * reverses it; for example 300 encodes to (44, 1, 0, 255).
 */
#include "render/pick_colour.h"

namespace pick_colour {

std::array<std::uint8_t, 4> encode(int name) {
    const unsigned n = static_cast<unsigned>(name);
    return {static_cast<std::uint8_t>(n & 255), static_cast<std::uint8_t>((n >> 8) & 255),
            static_cast<std::uint8_t>((n >> 16) & 255), 255};
}

int decode(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return r + 256 * g + 65536 * b;
}

}  // namespace pick_colour
