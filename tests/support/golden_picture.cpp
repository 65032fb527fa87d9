/*
 * Compares a picture a test drew with a PNG under tests/data/golden. The pixels arrive bottom row
 * first, as GL reads them, and are turned into top-down RGBA bytes. With OSSAWAY_WRITE_GOLDEN set
 * to "1" those bytes are written as the PNG. Otherwise the PNG is loaded with SDL_image, blitted
 * onto a 32-bit RGBA surface and compared byte for byte. The failure message counts the differing
 * pixels and gives the first in top-down coordinates.
 */
#include "support/golden_picture.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "SDL.h"
#include "SDL_image.h"
#include "support/asset_bytes.h"

namespace {

std::string golden_path(const std::string& name) {
    return std::string(OSSAWAY_SOURCE_DIR) + "/tests/data/golden/" + name + ".png";
}

// PNG rows run from the top; GL's from the bottom.
std::vector<uint8_t> top_down_bytes(int w, int h, const std::vector<rgba_pixel>& pixels) {
    std::vector<uint8_t> bytes;
    bytes.reserve(pixels.size() * 4);
    // Starts at GL's last row, the picture's top, so byte row 0 is the top. With h = 2, source row
    // 1 comes out first.
    for (int y = h - 1; y >= 0; --y)
        for (int x = 0; x < w; ++x) {
            const rgba_pixel& p = pixels[static_cast<size_t>(y) * w + x];
            bytes.insert(bytes.end(), {p.r, p.g, p.b, p.a});
        }
    return bytes;
}

bool read_golden(const std::string& path, int w, int h, std::vector<uint8_t>& bytes) {
    SDL_Surface* loaded = IMG_Load(path.c_str());
    if (!loaded) return false;
    // The masks put red in the lowest byte of each 32-bit pixel, so on a little-endian host the
    // memory order is R, G, B, A, matching the drawn bytes.
    SDL_Surface* rgba = SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 32, 0x000000ff, 0x0000ff00,
                                             0x00ff0000, 0xff000000);
    // A picture of another size counts as missing, but both surfaces are still freed below.
    bool ok = rgba && loaded->w == w && loaded->h == h;
    if (ok) {
        SDL_SetAlpha(loaded, 0, 255);  // copy alpha as it is, no blending
        SDL_BlitSurface(loaded, nullptr, rgba, nullptr);
        SDL_LockSurface(rgba);
        bytes.resize(static_cast<size_t>(w) * h * 4);
        // Rows are copied one at a time because the surface's pitch can be wider than w * 4 bytes.
        for (int y = 0; y < h; ++y)
            std::memcpy(&bytes[static_cast<size_t>(y) * w * 4],
                        static_cast<const uint8_t*>(rgba->pixels) + y * rgba->pitch,
                        static_cast<size_t>(w) * 4);
        SDL_UnlockSurface(rgba);
    }
    if (rgba) SDL_FreeSurface(rgba);
    SDL_FreeSurface(loaded);
    return ok;
}

}  // namespace

::testing::AssertionResult matches_golden_picture(const std::string& name, int w, int h,
                                                  const std::vector<rgba_pixel>& pixels) {
    const std::vector<uint8_t> drawn = top_down_bytes(w, h, pixels);
    const std::string path = golden_path(name);
    const char* write = std::getenv("OSSAWAY_WRITE_GOLDEN");
    if (write && std::string(write) == "1") {
        std::ofstream(path, std::ios::binary) << asset_bytes::png(w, h, 6, drawn);
        // In writing mode nothing is compared; the result is success, naming the path written.
        return ::testing::AssertionSuccess() << "wrote " << path;
    }
    std::vector<uint8_t> golden;
    if (!read_golden(path, w, h, golden))
        return ::testing::AssertionFailure()
               << "no golden picture " << path << " of " << w << " x " << h;
    size_t differing = 0, first = 0;
    for (size_t i = 0; i < drawn.size(); i += 4)
        if (std::memcmp(&drawn[i], &golden[i], 4) != 0 && differing++ == 0) first = i / 4;
    if (differing == 0) return ::testing::AssertionSuccess();
    std::ostringstream where;
    where << differing << " pixels differ from " << path << ", first at (" << first % w << ", "
          << first / w << " from the top): drawn " << int(drawn[first * 4]) << ","
          << int(drawn[first * 4 + 1]) << "," << int(drawn[first * 4 + 2]) << ","
          << int(drawn[first * 4 + 3]) << " golden " << int(golden[first * 4]) << ","
          << int(golden[first * 4 + 1]) << "," << int(golden[first * 4 + 2]) << ","
          << int(golden[first * 4 + 3]);
    return ::testing::AssertionFailure() << where.str();
}
