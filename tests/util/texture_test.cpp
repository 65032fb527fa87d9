/*
 * Tests how decoded pictures become textures and images under the gl_window fixture's GL context.
 * SDL surfaces of 8, 24 and 32 bits are read through read_surface and texture_create, and the
 * results are read back from GL with glGetTexImage and compared texel by texel. Loader tests build
 * pictures with asset_bytes, pack them into a glob archive in a temporary folder and load them
 * through loader_t, covering downscaling, caching, picture flavours and damaged files. Screen
 * textures, blank textures and display lists are checked through the GL state they leave. Refusals
 * must print exact lines on stdout.
 */
#include "util/texture.h"

#include "shell/globals.h"
#include "support/asset_bytes.h"
#include "support/gl_window.h"
#include "support/glob_bytes.h"
#include "support/temp_folder.h"
#include "util/displaylist.h"
#include "util/loader.h"
#include "util/rendertools.h"
#include "util/screentexture.h"

#include "SDL.h"

#include <gmock/gmock.h>

#include <cstdlib>

using testing::HasSubstr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// A surface of the given depth whose pixel bytes are filled by fill(x, y, byte index).
template <class F>
SDL_Surface* surface_of(int w, int h, int depth, F fill) {
    // Bytes in memory order R, G, B(, A); 8 bits: a palette picture.
    SDL_Surface* s = depth == 8 ? SDL_CreateRGBSurface(0, w, h, 8, 0, 0, 0, 0)
                                : SDL_CreateRGBSurface(0, w, h, depth, 0xFF, 0xFF00, 0xFF0000,
                                                       depth == 32 ? 0xFF000000 : 0);
    // Row y starts at y * pitch, not y * w * b, so padding bytes at the end of each row are left
    // untouched.
    int b = s->format->BytesPerPixel;
    auto* p = static_cast<uint8_t*>(s->pixels);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int i = 0; i < b; ++i) p[y * s->pitch + x * b + i] = fill(x, y, i);
    return s;
}

// The texture of a surface read as the loader reads decoded pictures; the surface is freed.
ref<texture> texture_from(SDL_Surface* surface, bool nearest) {
    pixel_rows pixels;
    std::string problem;
    // The surface is freed before the result is checked, so no path leaks it; texture_create runs
    // even when reading failed.
    const bool read = read_surface(surface, pixels, problem);
    SDL_FreeSurface(surface);
    EXPECT_TRUE(read) << problem;
    return texture_create(pixels, nearest);
}

// Reads one mip level of the bound 2D texture as tightly packed bytes. Pack alignment 1 stops GL
// padding rows to 4 bytes: a 3-wide RGB row is 9 bytes and would be padded to 12, overrunning out.
std::vector<uint8_t> level_bytes(GLint level, GLenum format, int bpp) {
    int w = gl_window::tex_level_int(level, GL_TEXTURE_WIDTH);
    int h = gl_window::tex_level_int(level, GL_TEXTURE_HEIGHT);
    // The buffer is sized from the level's own width and height, so smaller mip levels get smaller
    // buffers.
    std::vector<uint8_t> out(size_t(w) * h * bpp);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, level, format, GL_UNSIGNED_BYTE, out.data());
    return out;
}

}  // namespace

using texture_gl = gl_window;

TEST_F(texture_gl, MaskBitsFollowAlphaAndOnlyThirtyTwoBitPicturesHaveThem) {
    SDL_Surface* s = surface_of(4, 2, 32, [](int x, int y, int i) {
        // Colour bytes are 50 everywhere; alpha is 0 at (3, 0) and 1 elsewhere, so even alpha 1
        // must set a mask bit.
        return i < 3 ? 50 : (x == 3 && y == 0) ? 0 : 1;
    });
    ref<texture> t = texture_from(s, false);
    ASSERT_TRUE(t);
    EXPECT_FALSE(t->check_mask(3, 0));
    EXPECT_TRUE(t->check_mask(2, 0));
    EXPECT_TRUE(t->check_mask(3, 1));
    // Points just outside each edge of the 4 x 2 picture must give false.
    for (auto [x, y] : {std::pair{4, 0}, std::pair{0, -1}, std::pair{-1, 0}, std::pair{0, 2}})
        EXPECT_FALSE(t->check_mask(x, y));
    EXPECT_EQ(t->size, (vecco<double, 3>(4, 2, 0)));
    // orig_size stays zero until set_orig_size_in_pixels records it.
    EXPECT_EQ(t->orig_size, (vecco<double, 3>(0, 0, 0)));
    t->set_orig_size_in_pixels(16, 8);
    EXPECT_EQ(t->orig_size, (vecco<double, 3>(16, 8, 0)));

    for (int depth : {24, 8}) {
        SDL_Surface* flat = surface_of(3, 3, depth, [](int, int, int) { return 255; });
        ref<texture> f = texture_from(flat, false);
        ASSERT_TRUE(f);
        // Even with every byte 255, these surfaces must set no mask bit.
        EXPECT_EQ(std::count(f->mask.begin(), f->mask.end(), true), 0) << depth;
    }
}

TEST_F(texture_gl, RowsAreReadThroughThePitch) {
    // 24 bits, width 3: SDL pads every row to 12 bytes.
    SDL_Surface* s = surface_of(3, 2, 24, [](int x, int y, int i) { return 10 * (y * 3 + x) + i; });
    ASSERT_EQ(s->pitch, 12);
    ref<texture> t = texture_from(s, true);
    ASSERT_TRUE(t);
    glBindTexture(GL_TEXTURE_2D, t->gl_name);
    // Pixel p must read 10p, 10p + 1, 10p + 2 with no pad bytes between rows: pixel 3, first of
    // row 1, reads 30, 31, 32.
    std::vector<uint8_t> got = level_bytes(0, GL_RGB, 3);
    std::vector<uint8_t> expected;
    for (int p = 0; p < 6; ++p)
        for (int i = 0; i < 3; ++i) expected.push_back(10 * p + i);
    EXPECT_EQ(got, expected);
}

TEST_F(texture_gl, NearestSquarePicturesGetTheirOwnMipmapChain) {
    SDL_Surface* s =
        surface_of(8, 8, 32, [](int x, int y, int i) { return i == 3 ? 255 : x * 16 + y; });
    ref<texture> t = texture_from(s, true);
    ASSERT_TRUE(t);
    glBindTexture(GL_TEXTURE_2D, t->gl_name);
    // Nearest filtering on a square picture turns GL's automatic mipmaps off and the texture
    // carries a chain of its own levels.
    EXPECT_EQ(tex_param_int(GL_GENERATE_MIPMAP), GL_FALSE);
    EXPECT_EQ(tex_param_int(GL_TEXTURE_MIN_FILTER), GL_NEAREST);
    EXPECT_EQ(tex_param_int(GL_TEXTURE_MAG_FILTER), GL_NEAREST);
    for (int level = 0, side = 8; level < 4; ++level, side /= 2) {
        SCOPED_TRACE(level);
        EXPECT_EQ(tex_level_int(level, GL_TEXTURE_WIDTH), side);
        std::vector<uint8_t> bytes = level_bytes(level, GL_RGBA, 4);
        // step is how many source pixels one texel spans; at level 2 the side is 2 and step 4, so
        // texel (1, 1) must hold source pixel (4, 4), 4 * 16 + 4 = 68, the top-left pixel of its
        // block.
        int step = 8 / side;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                EXPECT_EQ(bytes[(y * side + x) * 4], x * step * 16 + y * step);
    }

    // A non-square picture gets GL-generated mipmaps even with nearest filtering.
    SDL_Surface* wide = surface_of(8, 4, 32, [](int, int, int) { return 255; });
    ref<texture> w = texture_from(wide, true);
    glBindTexture(GL_TEXTURE_2D, w->gl_name);
    EXPECT_EQ(tex_param_int(GL_GENERATE_MIPMAP), GL_TRUE);
    EXPECT_EQ(tex_level_int(0, GL_TEXTURE_WIDTH), 8);

    // Linear filtering also uses generated mipmaps, with trilinear minification and repeat
    // wrapping.
    SDL_Surface* square = surface_of(8, 8, 24, [](int, int, int) { return 255; });
    ref<texture> l = texture_from(square, false);
    glBindTexture(GL_TEXTURE_2D, l->gl_name);
    EXPECT_EQ(tex_param_int(GL_GENERATE_MIPMAP), GL_TRUE);
    EXPECT_EQ(tex_param_int(GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_LINEAR);
    EXPECT_EQ(tex_param_int(GL_TEXTURE_WRAP_S), GL_REPEAT);
}

TEST_F(texture_gl, UnsupportedDepthsAndEmptyPicturesAreRefused) {
    // The binding is saved first so the test can show that refused pictures leave the bound
    // texture as it was.
    GLint bound_before = gl_int(GL_TEXTURE_BINDING_2D);
    SDL_Surface* s16 = SDL_CreateRGBSurface(0, 4, 4, 16, 0xF800, 0x07E0, 0x001F, 0);
    // Width 0 gives an empty surface; the assertion stops the test if SDL refuses to make one.
    SDL_Surface* empty = SDL_CreateRGBSurface(0, 0, 4, 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000);
    ASSERT_NE(empty, nullptr);
    CaptureStdout();
    EXPECT_FALSE(texture_from(s16, false));
    EXPECT_FALSE(texture_from(empty, true));
    std::string out = GetCapturedStdout();
    EXPECT_THAT(out, HasSubstr("* load texture fatal: unsupported image bpp 16\n"));
    EXPECT_THAT(out, HasSubstr("* load texture fatal: empty image 0x4\n"));
    EXPECT_EQ(gl_int(GL_TEXTURE_BINDING_2D), bound_before);
}

TEST_F(texture_gl, BlankTexturesRecordTheirSizeAsOriginal) {
    texture t;
    // init_blank records the 16 x 8 size as both size and orig_size, and gives the mask one entry
    // per pixel, 16 * 8 = 128.
    t.init_blank(16, 8, GL_LUMINANCE);
    EXPECT_EQ(t.orig_size, t.size);
    EXPECT_EQ(t.size, (vecco<double, 3>(16, 8, 0)));
    EXPECT_EQ(t.mask.size(), 128u);
    glBindTexture(GL_TEXTURE_2D, t.gl_name);
    EXPECT_EQ(tex_level_int(0, GL_TEXTURE_WIDTH), 16);
    EXPECT_EQ(tex_param_int(GL_TEXTURE_MIN_FILTER), GL_NEAREST_MIPMAP_NEAREST);
    // As read back, the first argument sets wrap S and the fourth the minification filter.
    t.set_params(GL_CLAMP, GL_REPEAT, GL_NEAREST, GL_LINEAR);
    EXPECT_EQ(tex_param_int(GL_TEXTURE_WRAP_S), GL_CLAMP);
    EXPECT_EQ(tex_param_int(GL_TEXTURE_MIN_FILTER), GL_LINEAR);
}

TEST_F(texture_gl, LoaderDownscalesTexturesOutsideTheExemptFolders) {
    // Every channel of pixel k is k mod 256, so a texel's value tells which source pixel it came
    // from.
    auto grey = [](int w, int h) {
        std::vector<uint8_t> px(size_t(w) * h * 3);
        for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint8_t>(i / 3);
        return asset_bytes::png(w, h, 2, px);
    };
    temp_folder dir;
    glob_bytes::archive a;
    a.add("data/wide.png", grey(256, 64));
    a.add("data/ui/wide.png", grey(256, 64));
    a.add("data/small.png", grey(16, 16));
    a.add("data/cached.png", grey(64, 64));
    a.add("data/broken.png", "no picture");
    dir.write("data.glob", a.finish());
    loader_t l;
    l.init(false);
    ASSERT_EQ(l.add_glob(dir.file("data.glob")), 0);

    // With downscaler 4 the 256 x 64 picture loads at 64 x 32 while orig_size keeps 256 x 64; the
    // same picture under data/ui/ keeps its full size.
    l.set_texture_downscaler(4);
    ref<texture> wide = l.load_texture("data/wide.png", false);
    ASSERT_TRUE(wide);
    EXPECT_EQ(wide->size, (vecco<double, 3>(64, 32, 0)));
    EXPECT_EQ(wide->orig_size, (vecco<double, 3>(256, 64, 0)));
    EXPECT_EQ(wide->tracer_struct.debug, "data/wide.png");
    ref<texture> ui = l.load_texture("data/ui/wide.png", false);
    EXPECT_EQ(ui->size, (vecco<double, 3>(256, 64, 0)));

    l.set_texture_downscaler(1);
    // At downscaler 1 the 16 x 16 picture loads as 32 x 32 with each source pixel repeated: texel
    // 1 equals texel 0, and texel 2 holds source pixel 1, whose value is 1.
    ref<texture> small = l.load_texture("data/small.png", false);
    EXPECT_EQ(small->size, (vecco<double, 3>(32, 32, 0)));
    glBindTexture(GL_TEXTURE_2D, small->gl_name);
    std::vector<uint8_t> bytes = level_bytes(0, GL_RGB, 3);
    EXPECT_EQ(bytes[0], bytes[3]);  // pixel 0 repeated into pixel 1
    EXPECT_EQ(bytes[6], 1);         // source pixel 1

    // The cache returns the same texture for the same name even when the filter differs, keeping
    // the nearest filter of the first load; clearcache makes the next load build a new one.
    ref<texture> first = l.load_texture("data/cached.png", true);
    ref<texture> second = l.load_texture("data/cached.png", false);
    EXPECT_EQ(first.get(), second.get());
    glBindTexture(GL_TEXTURE_2D, first->gl_name);
    EXPECT_EQ(tex_param_int(GL_TEXTURE_MIN_FILTER), GL_NEAREST);
    l.clearcache();
    EXPECT_NE(l.load_texture("data/cached.png", true).get(), first.get());

    CaptureStdout();
    EXPECT_FALSE(l.load_texture("data/broken.png", true));
    // A downscaler of 0 is raised to 1 with a warning line on stdout.
    l.set_texture_downscaler(0);
    EXPECT_EQ(l.get_texture_downscaler(), 1);
    std::string out = GetCapturedStdout();
    EXPECT_THAT(
        out,
        HasSubstr(
            "* loader load texture fatal: couldn't load surface from block ``data/broken.png''"));
    EXPECT_THAT(out, HasSubstr("! loader set texture downscaler: 0 raised to 1"));
}

TEST_F(texture_gl, ScreenTextureSizesFollowTheView) {
    struct size_case {
        int view_w, view_h, tex_w, tex_h;
    };
    // Each side becomes the smallest power of two not below the view's side: 600 gives 1024, 768
    // gives 1024, 1 stays 1.
    for (size_case c : {size_case{800, 600, 1024, 1024}, size_case{1024, 768, 1024, 1024},
                        size_case{1, 1, 1, 1}}) {
        screentexture st;
        st.update(c.view_w, c.view_h);
        EXPECT_EQ(st.tex_w, c.tex_w);
        EXPECT_EQ(st.tex_h, c.tex_h);
        ASSERT_TRUE(st.tex);
        EXPECT_EQ(st.tex->size, (vecco<double, 3>(c.tex_w, c.tex_h, 0)));
    }
    screentexture st;
    st.update(800, 600);
    texture* made = st.tex.get();
    // Sizes that need the same 1024 x 1024 texture keep the texture object; only last_w and last_h
    // follow the view.
    st.update(800, 600);
    EXPECT_EQ(st.tex.get(), made);
    st.update(900, 700);
    EXPECT_EQ(st.tex.get(), made);
    EXPECT_EQ(st.last_w, 900);
    EXPECT_EQ(st.last_h, 700);
    glBindTexture(GL_TEXTURE_2D, made->gl_name);
    EXPECT_EQ(tex_param_int(GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_LINEAR);
    EXPECT_EQ(tex_level_int(0, GL_TEXTURE_INTERNAL_FORMAT), GL_LUMINANCE);
}

TEST_F(texture_gl, ScreenTextureCapturesTheViewCentredAndBeginMapsViewUnits) {
    screentexture st;
    st.update(100, 60);  // texture 128 x 64, offsets (14, 2)
    set_pixel_projection();
    glColor3ub(255, 255, 255);
    glRecti(0, 0, 50, 60);  // left half white, right half black
    // capture centres the view in the texture: offsets (128 - 100) / 2 = 14 and (64 - 60) / 2 = 2.
    st.capture(0, 0);
    glBindTexture(GL_TEXTURE_2D, st.tex->gl_name);
    std::vector<uint8_t> lum = level_bytes(0, GL_LUMINANCE, 1);
    // Row 2 is the first captured row; columns 14 to 63 hold view columns 0 to 49 (white), column
    // 64 holds view column 50 (black), and texel 0 lies outside the capture and stays 0.
    EXPECT_EQ(lum[2 * 128 + 14], 255);
    EXPECT_EQ(lum[2 * 128 + 63], 255);
    EXPECT_EQ(lum[2 * 128 + 64], 0);
    EXPECT_EQ(lum[0], 0);

    GLdouble with_zero[16], with_view[16];
    // begin must enable 2D texturing and end disable it; the matrices from begin(0, 0) and
    // begin(100, 60) must match entry for entry.
    st.begin(0, 0);
    glGetDoublev(GL_TEXTURE_MATRIX, with_zero);
    EXPECT_TRUE(gl_bool(GL_TEXTURE_2D));
    st.end();
    st.begin(100, 60);
    glGetDoublev(GL_TEXTURE_MATRIX, with_view);
    st.end();
    EXPECT_FALSE(gl_bool(GL_TEXTURE_2D));
    for (int i = 0; i < 16; ++i) EXPECT_DOUBLE_EQ(with_zero[i], with_view[i]);
    // s = 0 lands on the first captured column, 14 / 128.
    EXPECT_DOUBLE_EQ(with_view[12], 14.0 / 128);
}

TEST_F(texture_gl, DisplayListsRecordAndScreenQuadCoversItsSquare) {
    // A list that was never initialised ignores begin_compile and end_compile and keeps gl_list at
    // -1.
    displaylist unused;
    unused.begin_compile();
    unused.end_compile();
    EXPECT_EQ(unused.gl_list, -1);

    displaylist list;
    list.init();
    EXPECT_GT(list.gl_list, 0);
    list.begin_compile();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-10, 10, -10, 10, 0, 20);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glColor3ub(0, 255, 0);
    rendertools::blit_ortho_screen_quad();
    list.end_compile();
    // Compiling records without drawing, so the middle pixel is still clear before glCallList.
    EXPECT_EQ(read_pixel(64, 64), (rgba_pixel{0, 0, 0, 0}));
    glCallList(list.gl_list);
    // The quad fills the whole ortho square, so pixels near both opposite corners turn green.
    EXPECT_EQ(read_pixel(1, 1), (rgba_pixel{0, 255, 0, 255}));
    EXPECT_EQ(read_pixel(126, 126), (rgba_pixel{0, 255, 0, 255}));
}

namespace {

// Four 8-bit channels compared exactly by ==; near allows slack for lossy formats.
struct texel {
    uint8_t r, g, b, a;
    bool operator==(const texel&) const = default;
};

// Each channel within `tolerance` of the other's.
bool near(const texel& x, const texel& y, int tolerance) {
    // Channels are widened to int before subtracting so the difference cannot wrap as an unsigned
    // byte would.
    const auto close = [&](uint8_t a, uint8_t b) { return std::abs(int(a) - int(b)) <= tolerance; };
    return close(x.r, y.r) && close(x.g, y.g) && close(x.b, y.b) && close(x.a, y.a);
}

std::ostream& operator<<(std::ostream& out, const texel& t) {
    return out << int(t.r) << ',' << int(t.g) << ',' << int(t.b) << ',' << int(t.a);
}

}  // namespace

// Pictures as tools write them load with the colours and transparency they show: palette
// pictures through their palette, one-colour transparency as alpha 0, and what the decoder
// describes wrongly (grey with a transparent grey, CMYK, a BMP's unused fourth byte or its
// fourth mask) mended. Image and texture must agree with the source, texel by texel.
TEST_F(texture_gl, PictureFlavoursLoadWithTheirColoursAndTransparency) {
    using asset_bytes::png_palette;
    const std::vector<uint8_t> palette = {255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 20, 30};
    const std::vector<uint8_t> indices = {0, 1, 2, 3, 3, 2, 1, 0};
    const texel red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255},
        dark{10, 20, 30, 255};
    // Keeps the colour and sets alpha 0, for palette entries and colour keys that become
    // transparent.
    const auto clear = [](texel t) { return texel{t.r, t.g, t.b, 0}; };
    // Packs RGB triples into opaque texels; a trailing partial triple is ignored by the i + 2
    // bound.
    const auto opaque_from = [](const std::vector<uint8_t>& rgb) {
        std::vector<texel> out;
        for (size_t i = 0; i + 2 < rgb.size(); i += 3)
            out.push_back({rgb[i], rgb[i + 1], rgb[i + 2], 255});
        return out;
    };
    const std::vector<uint8_t> rgb = {1, 2, 3, 4,   5,   6, 7, 8, 9, 4, 5, 6,
                                      4, 5, 6, 200, 100, 0, 4, 5, 7, 0, 0, 0};
    struct flavour {
        const char* name;
        std::string file;
        std::vector<texel> expected;  // row after row, 4 x 2
        bool has_alpha;               // the texture keeps an alpha channel
        int tolerance = 0;            // for each channel of a lossy file
    };
    const texel brick{200, 100, 50, 255};
    const std::vector<texel> bricks(8, brick);
    // Brick red as a BMP stores it, blue first, with the fourth byte given.
    const auto bmp_bricks = [](std::vector<uint8_t> fourth, bool three_masks) {
        std::vector<uint8_t> bgrx;
        // Each pixel is brick's three colour bytes in reverse order, then the given fourth byte.
        for (uint8_t x : fourth) bgrx.insert(bgrx.end(), {50, 100, 200, x});
        return asset_bytes::bmp32(4, 2, bgrx, three_masks);
    };
    const std::vector<flavour> flavours = {
        // A palette index once became the alpha of a black texel.
        {"palette 8-bit",
         png_palette(4, 2, 8, palette, {}, indices),
         {red, green, blue, dark, dark, blue, green, red},
         false},
        {"palette 4-bit",
         png_palette(4, 2, 4, palette, {}, indices),
         {red, green, blue, dark, dark, blue, green, red},
         false},
        // One transparent entry reaches the decoder's colour key.
        {"palette 8-bit, entry 1 transparent",
         png_palette(4, 2, 8, palette, {255, 0}, indices),
         {red, clear(green), blue, dark, dark, blue, clear(green), red},
         true},
        {"palette 4-bit, entry 0 transparent",
         png_palette(4, 2, 4, palette, {0}, indices),
         {clear(red), green, blue, dark, dark, blue, green, clear(red)},
         true},
        // Interlaced: the decoder puts the seven passes together first.
        {"palette 4-bit interlaced, entry 1 transparent",
         png_palette(4, 2, 4, palette, {255, 0}, indices, true),
         {red, clear(green), blue, dark, dark, blue, clear(green), red},
         true},
        // Partial alphas were right already: the decoder gives RGBA.
        {"palette, partial alphas",
         png_palette(4, 2, 8, palette, {128, 0, 255}, indices),
         {{255, 0, 0, 128}, clear(green), blue, dark, dark, blue, clear(green), {255, 0, 0, 128}},
         true},
        // A truecolour picture with one transparent colour: exact matches only.
        {"truecolour, colour key", asset_bytes::png_rgb_keyed(4, 2, rgb, 4, 5, 6),
         [&] {
             std::vector<texel> t = opaque_from(rgb);
             for (texel& x : t)
                 if (x == texel{4, 5, 6, 255}) x.a = 0;
             return t;
         }(),
         true},
        // Plain truecolour, with and without alpha: unchanged.
        {"truecolour", asset_bytes::png(4, 2, 2, rgb), opaque_from(rgb), false},
        // Grey with a transparent grey, as ImageMagick writes any grey picture with a clear
        // pixel: the decoder's grey and alpha pairs, described as RGB, gave 180,255,0.
        {"grey, transparent grey",
         asset_bytes::png_grey_keyed(4, 2, {180, 180, 180, 0, 180, 180, 180, 180}, 0),
         {{180, 180, 180, 255},
          {180, 180, 180, 255},
          {180, 180, 180, 255},
          {0, 0, 0, 0},
          {180, 180, 180, 255},
          {180, 180, 180, 255},
          {180, 180, 180, 255},
          {180, 180, 180, 255}},
         true},
        // CMYK inks stored inverted under Adobe's marker were handed over as RGBA (64,127,255).
        {"CMYK JPEG",
         asset_bytes::jpeg_cmyk(4, 2,
                                [] {
                                    std::vector<uint8_t> inks;
                                    for (int i = 0; i < 8; ++i)
                                        inks.insert(inks.end(), {255, 127, 64, 200});
                                    return inks;
                                }()),
         bricks, true, 2},
        // The fourth byte of a 32-bit BMP without masks, left 0, made the texture invisible;
        // real alpha in it stays.
        {"BMP 32-bit, fourth byte 0", bmp_bricks(std::vector<uint8_t>(8, 0), false), bricks, true},
        {"BMP 32-bit, fourth byte alpha",
         bmp_bricks({255, 0, 255, 255, 128, 255, 255, 255}, false),
         {brick, {200, 100, 50, 0}, brick, brick, {200, 100, 50, 128}, brick, brick, brick},
         true},
        // Three masks after a 40-byte header: the decoder took the first pixel as the alpha
        // mask, half transparent.
        {"BMP 32-bit, three masks", bmp_bricks({0, 0, 0, 0, 0, 0, 0, 0}, true), bricks, true},
        {"BMP 32-bit, three masks, fourth byte set", bmp_bricks({9, 0, 255, 0, 0, 0, 0, 0}, true),
         bricks, true},
    };
    temp_folder dir;
    glob_bytes::archive a;
    // Every flavour sits under data/ui/, so the loader leaves its 4 x 2 size alone and texels
    // match the expected list one to one.
    for (const flavour& f : flavours) a.add(std::string("data/ui/") + f.name, f.file);
    dir.write("data.glob", a.finish());
    loader_t l;
    l.init(false);
    ASSERT_EQ(l.add_glob(dir.file("data.glob")), 0);
    for (const flavour& f : flavours) {
        SCOPED_TRACE(f.name);
        const std::string name = std::string("data/ui/") + f.name;
        ref<image> img = l.load_image(name);
        ASSERT_TRUE(img);
        ASSERT_EQ(size_t(img->w) * img->h, f.expected.size());
        for (size_t i = 0; i < f.expected.size(); ++i) {
            // Expected texels are row after row, so entry i lies at (i % w, i / w).
            const vecco<float, 4> p =
                img->get_pixel(vecco<int, 2>(int(i) % img->w, int(i) / img->w));
            // get_pixel gives floats in 0 to 1; scaling by 255 and adding 0.5 rounds to the
            // nearest byte before truncation.
            const texel got{uint8_t(p[0] * 255 + 0.5f), uint8_t(p[1] * 255 + 0.5f),
                            uint8_t(p[2] * 255 + 0.5f), uint8_t(p[3] * 255 + 0.5f)};
            EXPECT_PRED3(near, got, f.expected[i], f.tolerance) << "image pixel " << i;
        }
        ref<texture> tex = l.load_texture(name, true);
        ASSERT_TRUE(tex);
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(tex->gl_name));
        // The texture must have an alpha channel exactly when the flavour is marked has_alpha.
        EXPECT_EQ(tex_level_int(0, GL_TEXTURE_ALPHA_SIZE) > 0, f.has_alpha);
        const std::vector<uint8_t> bytes = level_bytes(0, GL_RGBA, 4);
        ASSERT_EQ(bytes.size(), f.expected.size() * 4);
        for (size_t i = 0; i < f.expected.size(); ++i) {
            const texel got{bytes[4 * i], bytes[4 * i + 1], bytes[4 * i + 2], bytes[4 * i + 3]};
            EXPECT_PRED3(near, got, f.expected[i], f.tolerance) << "texel " << i;
            // Mask bits appear only when the texture keeps alpha, and then only on texels whose
            // alpha is above 0.
            EXPECT_EQ(tex->check_mask(int(i % 4), int(i / 4)), f.has_alpha && f.expected[i].a > 0);
        }
    }
}

// A bitfields BMP may give a mask wider than a byte: its channel keeps the mask's top byte
// (the reader once shifted by more than a word's width there).
TEST_F(texture_gl, AMaskWiderThanAByteKeepsItsTopByte) {
    temp_folder dir;
    glob_bytes::archive a;
    a.add("data/wide.bmp",
          asset_bytes::bmp32_masks(1, 1, {0x34, 0x12, 0xCD, 0xAB}, {0xFFFF0000, 0xFF00, 0xFF}));
    dir.write("data.glob", a.finish());
    loader_t l;
    l.init(false);
    ASSERT_EQ(l.add_glob(dir.file("data.glob")), 0);
    ref<image> img = l.load_image("data/wide.bmp");
    ASSERT_TRUE(img);
    const auto p = img->get_pixel(vecco<int, 2>(0, 0));
    EXPECT_EQ(int(p[0] * 255 + 0.5f), 0xAB);
    EXPECT_EQ(int(p[1] * 255 + 0.5f), 0x12);
    EXPECT_EQ(int(p[2] * 255 + 0.5f), 0x34);
}

// Grey pictures stay what 8-bit surfaces have always been: alpha maps for the texture,
// and refused as images.
TEST_F(texture_gl, GreyPicturesStayAlphaMaps) {
    temp_folder dir;
    glob_bytes::archive a;
    a.add("data/ui/grey.png", asset_bytes::png(4, 1, 0, {0, 7, 128, 255}));
    dir.write("data.glob", a.finish());
    loader_t l;
    l.init(false);
    ASSERT_EQ(l.add_glob(dir.file("data.glob")), 0);
    ref<texture> tex = l.load_texture("data/ui/grey.png", true);
    ASSERT_TRUE(tex);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(tex->gl_name));
    // The grey bytes land unchanged in an alpha-only texture with no red channel.
    EXPECT_EQ(level_bytes(0, GL_ALPHA, 1), (std::vector<uint8_t>{0, 7, 128, 255}));
    EXPECT_EQ(tex_level_int(0, GL_TEXTURE_RED_SIZE), 0);
    CaptureStdout();
    EXPECT_FALSE(l.load_image("data/ui/grey.png"));
    // The same file is refused as an image because its surface is 8-bit.
    EXPECT_THAT(GetCapturedStdout(), HasSubstr("* image load fatal: unsupported BPP 8"));
}

// A decoded picture is read by its own format and pitch. Damaged files are refused with the
// loader's line and the reason, as images and as textures at every downscaler power, filter
// and folder: BMPs whose decoded surface claims more memory than it holds (they once read
// past a 1-byte buffer, and their downscale wrote across the heap) and a PNG whose chunk
// runs past its end (its decoder looped for ever). A BMP, stored blue first, keeps its colours.
TEST_F(texture_gl, PicturesAreReadByTheirOwnFormatAndDamagedOnesAreRefused) {
    const std::string surface_damaged =
        "the decoded picture's description is damaged (24 bits but 163 bytes a pixel, rows of 0 "
        "bytes for 2052 pixels); it is not read";
    const std::vector<std::string> bmps = asset_bytes::damaged_bmps();
    const struct {
        const char* name;
        std::string bytes;
        std::string reason;
    } damaged[] = {
        {"found.bmp", bmps[0], surface_damaged},
        {"cut_short.bmp", bmps[1], surface_damaged},
        {"looping.png", asset_bytes::png_looping(),
         "the PNG's chunks run past the end of its bytes or its closing IEND chunk is missing"},
    };
    temp_folder dir;
    glob_bytes::archive a;
    // Each damaged file is stored under data/ and data/ui/, so both the downscaled and the exempt
    // loading paths are run.
    for (const auto& d : damaged)
        for (const char* folder : {"data/", "data/ui/"})
            a.add(folder + std::string(d.name), d.bytes);
    a.add("data/ui/colours.bmp", asset_bytes::bmp(2, 1, {255, 0, 51, 1, 2, 3}));
    dir.write("data.glob", a.finish());
    loader_t l;
    l.init(false);
    ASSERT_EQ(l.add_glob(dir.file("data.glob")), 0);
    for (const auto& d : damaged)
        for (const char* folder : {"data/", "data/ui/"}) {
            const std::string name = folder + std::string(d.name);
            SCOPED_TRACE(name);
            CaptureStdout();
            EXPECT_FALSE(l.load_image(name));
            // The whole captured output must be the loader line and a "--- " line with the reason,
            // nothing more.
            EXPECT_EQ(GetCapturedStdout(),
                      "* loader load image fatal: couldn't load surface from block ``" + name +
                          "''\n--- " + d.reason + "\n");
            // Downscalers 1 up to 1 << 30, with both filters, must each refuse the file with the
            // same two lines.
            for (int power = 0; power <= 30; ++power)
                for (bool nearest : {false, true}) {
                    l.set_texture_downscaler(1 << power);
                    CaptureStdout();
                    EXPECT_FALSE(l.load_texture(name, nearest));
                    EXPECT_EQ(GetCapturedStdout(),
                              "* loader load texture fatal: couldn't load surface from block ``" +
                                  name + "''\n--- " + d.reason + "\n")
                        << power << " " << nearest;
                }
        }
    ref<image> img = l.load_image("data/ui/colours.bmp");
    ASSERT_TRUE(img);
    // The first pixel, given as 255, 0, 51, must read back as 1, 0, 0.2, since 51 / 255 = 0.2.
    EXPECT_EQ(img->get_pixel({0, 0}), (vecco<float, 4>(1, 0, 0.2f, 1)));
    ref<texture> tex = l.load_texture("data/ui/colours.bmp", true);
    ASSERT_TRUE(tex);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(tex->gl_name));
    // The texture holds both pixels red first, in the order the test gave them.
    EXPECT_EQ(level_bytes(0, GL_RGB, 3), (std::vector<uint8_t>{255, 0, 51, 1, 2, 3}));
}
