// Bitmap-font descriptions: a description table (read from a value record, as a hostile
// script could build any table) given to the font, then measured. The font's texture
// needs OpenGL, so this target opens a small window (run it under tools/with-display.sh).
#include <GL/glew.h>

#include <sstream>

#include "SDL.h"
#include "harness.h"
#include "nisk/font.h"
#include "support/asset_bytes.h"
#include "util/lua_value_record.h"

namespace {

// The sample game's description: 16 x 16 cells, glyph sizes as texture fractions.
const char* const sample_font =
    "(function() local f = {texture = 'font.png', pixelsize = 256}"
    " for code = 32, 126 do f['glyph_' .. code] = {texcoord_x = (code % 16) / 16,"
    " texcoord_y = math.floor(code / 16) / 16, size_x = 1 / 16, size_y = 1 / 16,"
    " bearing_x = 0, bearing_y = 12 / 256, advance = 9 / 256} end return f end)()";

void open_window_and_texture() {
    setenv("SDL_VIDEODRIVER", "x11", 0);
    if (SDL_Init(SDL_INIT_VIDEO) < 0 || !SDL_SetVideoMode(32, 32, 0, SDL_OPENGL) ||
        glewInit() != GLEW_OK) {
        fprintf(stderr, "fuzz font description: no OpenGL window: %s\n", SDL_GetError());
        std::exit(2);
    }
    fuzz::write_file(fuzz::scratch_file("font.png"),
                     asset_bytes::png(2, 2, 6, std::vector<uint8_t>(16, 255)));
    loader = &fuzz::loose_file_loader();
}

std::vector<std::string> seeds() {
    open_window_and_texture();
    return fuzz::seeds_from_lua_values(
        {sample_font, "{texture = 'font.png', pixelsize = 16, glyph_65 = {advance = 1}}"});
}

}  // namespace

FUZZ_SEEDS(seeds)

// The X library keeps the visual information of the window's GL context for the life of
// the process; the leak check at exit would count it as lost.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libX11.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!loader) open_window_and_texture();
    lua_State* L = fuzz::lua();
    const int top = lua_gettop(L);
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    fget_lua_object(L, in);
    if (lua_istable(L, -1)) {
        nisk::font f;
        f.init(L);
        fuzz::require(lua_gettop(L) == top + 1, "the font leaves the stack as found");
        std::string every_byte;
        for (int code = 0; code < 256; ++code) every_byte += static_cast<char>(code);
        f.get_length(vecco<double, 3>(1, 1, 1), every_byte);
        f.drawable();
    }
    lua_settop(L, top);
    return 0;
}
