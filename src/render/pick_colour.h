// The colour encoding of pick names for colour-ID picking: a name is drawn as a flat
// unsigned-byte colour and a pixel read back decodes to the same name. Black names nothing.
#pragma once

#include <array>
#include <cstdint>

namespace pick_colour {

// The (r, g, b, 255) colour that stands for pick name n.
std::array<std::uint8_t, 4> encode(int name);
// The pick name of a read-back pixel (r + 256 g + 65536 b).
int decode(std::uint8_t r, std::uint8_t g, std::uint8_t b);

}  // namespace pick_colour
