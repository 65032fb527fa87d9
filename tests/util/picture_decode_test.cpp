// Pictures are decoded only after the size their header declares has passed its bound, so a
// small damaged or hostile file never makes the decoder allocate and fill millions of pixels.
#include "util/picture_decode.h"

#include "support/asset_bytes.h"
#include "support/glob_bytes.h"
#include "support/temp_folder.h"
#include "util/loader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using testing::HasSubstr;

namespace {

using bytes_t = std::vector<unsigned char>;

bytes_t bytes_of(const std::string& text) {
    return bytes_t(text.begin(), text.end());
}

// All bytes are 128; the size_t cast keeps w * h * 3 from being computed in int.
std::vector<uint8_t> grey_rgb(int w, int h) {
    return std::vector<uint8_t>(size_t(w) * h * 3, 128);
}

// The PNG with its header chunk declaring another size (the chunk's checksum is not fixed).
std::string png_declaring(uint32_t w, uint32_t h) {
    // PNG width and height are big-endian at bytes 16 and 20, after the signature and the header
    // chunk's length and type; the shifts write the most significant byte first.
    std::string bytes = asset_bytes::png(2, 2, 2, grey_rgb(2, 2));
    for (int i = 0; i < 4; ++i) {
        bytes[size_t(16 + i)] = char(w >> (24 - 8 * i));
        bytes[size_t(20 + i)] = char(h >> (24 - 8 * i));
    }
    return bytes;
}

// The BMP with its header declaring another size.
std::string bmp_declaring(int32_t w, int32_t h) {
    // BMP width and height are little-endian at bytes 18 and 22; the uint32_t cast lets a negative
    // size be written as its two's complement bytes.
    std::string bytes = asset_bytes::bmp(1, 1, grey_rgb(1, 1));
    for (int i = 0; i < 4; ++i) {
        bytes[size_t(18 + i)] = char(uint32_t(w) >> (8 * i));
        bytes[size_t(22 + i)] = char(uint32_t(h) >> (8 * i));
    }
    return bytes;
}

// Maps the enum to the text the cases compare; unknown breaks out and takes the return below the
// switch.
std::string format_name(picture_format f) {
    switch (f) {
        case picture_format::png:
            return "png";
        case picture_format::jpeg:
            return "jpeg";
        case picture_format::bmp:
            return "bmp";
        case picture_format::gif:
            return "gif";
        case picture_format::unknown:
            break;
    }
    return "unknown";
}

}  // namespace

TEST(PictureDecode, HeadersGiveTheSizeTheirDecoderWouldMake) {
    // The eight bytes laid over offset 14 turn the header into the old form with 16-bit sizes,
    // which the case expects to read as 300 x 200.
    std::string os2_bmp = asset_bytes::bmp(1, 1, grey_rgb(1, 1));
    os2_bmp.replace(14, 8, std::string("\x0c\x00\x00\x00\x2c\x01\xc8\x00", 8));
    const struct {
        const char* why;
        std::string bytes;
        const char* format;
        long long w, h;
    } cases[] = {
        {"a PNG", asset_bytes::png(3, 2, 2, grey_rgb(3, 2)), "png", 3, 2},
        {"a JPEG", asset_bytes::jpeg(5, 4, grey_rgb(5, 4)), "jpeg", 5, 4},
        {"a BMP stored bottom up", asset_bytes::bmp(2, 3, grey_rgb(2, 3)), "bmp", 2, 3},
        {"a BMP stored top down has a negative height", asset_bytes::bmp(2, -3, grey_rgb(2, 3)),
         "bmp", 2, 3},
        {"the old BMP header holds 16-bit sizes", os2_bmp, "bmp", 300, 200},
        {"a GIF's size is its first image's, past the extensions", asset_bytes::gif(7, 9), "gif", 7,
         9},
        {"a JPEG declaring 256 x 63524 in a few hundred bytes",
         asset_bytes::jpeg_declaring(256, 63524), "jpeg", 256, 63524},
    };
    // Reading a header never checks the size against the file: the last case declares far more
    // pixels than its bytes hold, and it must still be read.
    for (const auto& c : cases) {
        picture_header header;
        std::string problem;
        ASSERT_TRUE(read_picture_header(bytes_of(c.bytes), header, problem)) << c.why << problem;
        EXPECT_EQ(format_name(header.format), c.format) << c.why;
        EXPECT_EQ(header.width, c.w) << c.why;
        EXPECT_EQ(header.height, c.h) << c.why;
    }
}

// A file whose start matches no known format is unknown; one that starts like a format but whose
// header is cut or out of order is damaged.
TEST(PictureDecode, UnknownFormatsAndDamagedHeadersAreRefused) {
    const std::string unknown = "not a PNG, JPEG, BMP or GIF picture";
    const std::string damaged = "the picture's header is damaged or cut short";
    const std::string png = asset_bytes::png(2, 2, 2, grey_rgb(2, 2));
    const struct {
        const char* why;
        std::string bytes;
        std::string problem;
    } cases[] = {
        {"nothing", "", unknown},
        {"text", "not a picture", unknown},
        {"a TGA has no magic to tell it by", std::string("\0\0\2\0\0\0\0\0", 8), unknown},
        {"a PNG cut inside its header", png.substr(0, 20), damaged},
        {"a PNG whose first chunk is not the header", png.substr(0, 12) + "IDAT" + png.substr(16),
         damaged},
        {"a JPEG of its start marker alone", "\xff\xd8", damaged},
        {"a JPEG cut before its frame header",
         asset_bytes::jpeg(4, 4, grey_rgb(4, 4)).substr(0, 30), damaged},
        {"a BMP cut inside its header", asset_bytes::bmp(1, 1, grey_rgb(1, 1)).substr(0, 20),
         damaged},
        {"a GIF that ends before any image", "GIF89a" + std::string(7, '\0') + ";", damaged},
        {"a GIF whose extension runs off the end", "GIF89a" + std::string(7, '\0') + "!\xfe\x40",
         damaged},
    };
    // Refusal must also set the exact reason text.
    for (const auto& c : cases) {
        picture_header header;
        std::string problem;
        EXPECT_FALSE(read_picture_header(bytes_of(c.bytes), header, problem)) << c.why;
        EXPECT_EQ(problem, c.problem) << c.why;
    }
}

// 4096 x 4096 is exactly 16777216 pixels, the count the loader names; 1024 x 1024 (1048576) from
// 1000 bytes passes while 2048 x 2048 (4194304) does not, and 256 x 256 passes from no bytes at
// all.
TEST(PictureDecode, DeclaredSizesAreBoundedBySideCountAndFileBytes) {
    const struct {
        const char* why;
        long long w, h;
        size_t file_bytes;
        bool allowed;
    } cases[] = {
        {"the 203-byte JPEG of 256 x 63524 that decoded for 5 s", 256, 63524, 203, false},
        {"a side one beyond the bound", max_picture_side + 1, 1, 1 << 20, false},
        {"the longest side, thin", max_picture_side, 16, 1 << 20, true},
        {"8192 x 8192 is beyond the count", 8192, 8192, 1 << 30, false},
        {"4096 x 4096 from 16 KB is the most", 4096, 4096, 16384, true},
        {"no pixels", 0, 5, 100, false},
        {"a negative size", -4, 4, 100, false},
        {"a small picture needs no bytes", 256, 256, 0, true},
        {"1024 x 1024 from 1000 bytes", 1024, 1024, 1000, true},
        {"2048 x 2048 from 1000 bytes", 2048, 2048, 1000, false},
    };
    for (const auto& c : cases) {
        picture_header header;
        header.format = picture_format::png;
        header.width = c.w;
        header.height = c.h;
        std::string problem;
        EXPECT_EQ(picture_size_allowed(header, c.file_bytes, problem), c.allowed)
            << c.why << ": " << problem;
        // The problem is filled exactly when the size is refused.
        EXPECT_EQ(problem.empty(), c.allowed) << c.why;
    }
}

// SDL_image's GIF decoder can spin for seconds on a few hundred damaged bytes: a GIF is refused.
TEST(PictureDecode, AGifIsRefusedBeforeItsDecoderRuns) {
    std::string problem;
    // The GIF here is well formed, yet decode_picture returns null with the reason.
    EXPECT_EQ(decode_picture(bytes_of(asset_bytes::gif(2, 2)), problem), nullptr);
    EXPECT_EQ(problem, "GIF pictures are not read; use PNG, JPEG or BMP");
}

// Every picture of up to 1 KB, damaged at each byte or declaring a size beyond its bytes, is
// refused or decodes into no more pixels than its bytes allow; none crashes.
TEST(PictureDecode, SmallHostilePicturesAreRefusedOrStayWithinTheirAllowance) {
    // Seeds include sizes with the top bit set, all ones, a BMP height of the least int32_t and a
    // negative width.
    std::vector<std::string> files = {
        asset_bytes::png(4, 4, 2, grey_rgb(4, 4)),
        asset_bytes::jpeg(16, 16, grey_rgb(16, 16)),
        asset_bytes::bmp(3, 3, grey_rgb(3, 3)),
        asset_bytes::gif(2, 2),
        asset_bytes::jpeg_declaring(256, 63524),
        asset_bytes::jpeg_declaring(2048, 2048),
        asset_bytes::jpeg_declaring(1000, 1000),
        png_declaring(60000, 60000),
        png_declaring(0x80000000u, 1),
        png_declaring(0xffffffffu, 0xffffffffu),
        asset_bytes::gif(65535, 65535),
        bmp_declaring(1, -2147483647 - 1),
        bmp_declaring(-5, 5),
    };
    // whole is taken first because push_back grows files; only the seeds are cut and flipped,
    // never the files made from them.
    const size_t whole = files.size();
    for (size_t f = 0; f < whole; ++f) {
        // Cuts every seventh length from 0, so the empty file is among them.
        for (size_t cut = 0; cut < files[f].size(); cut += 7)
            files.push_back(files[f].substr(0, cut));
        for (size_t at = 0; at < files[f].size(); at += 5) {
            std::string flipped = files[f];
            // Every fifth byte is replaced by its bitwise complement, one flip per copy.
            flipped[at] = char(~flipped[at]);
            files.push_back(flipped);
        }
    }
    int decoded = 0;
    for (const std::string& file : files) {
        // No derived file is longer than its seed, so every seed must be within 1 KB.
        ASSERT_LE(file.size(), 1024u);
        std::string problem;
        SDL_Surface* surface = decode_picture(bytes_of(file), problem);
        // A refusal must always come with a reason.
        if (!surface) {
            EXPECT_FALSE(problem.empty());
            continue;
        }
        ++decoded;
        // Multiplying in long long keeps w * h from overflowing int for the largest sides.
        EXPECT_LE(static_cast<long long>(surface->w) * surface->h,
                  small_picture_pixels + max_picture_pixels_per_byte * (long long)file.size());
        SDL_FreeSurface(surface);
    }
    // More than four must decode, so the bound above is not checked on refusals alone.
    EXPECT_GT(decoded, 4);
}

// load_image fails and prints the loader's own line, then the decoder's reason after "--- ".
TEST(PictureDecode, TheLoaderReportsARefusedPictureAndWhy) {
    temp_folder dir;
    glob_bytes::archive archive;
    archive.add("tall.jpg", asset_bytes::jpeg_declaring(256, 63524));
    dir.write("data.glob", archive.finish());
    loader_t l;
    l.init(false);
    ASSERT_EQ(l.add_glob(dir.file("data.glob")), 0);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(l.load_image("tall.jpg"));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "* loader load image fatal: couldn't load surface from block ``tall.jpg''\n"
              "--- the picture declares 256 x 63524 pixels, more than 8192 a side or 16777216 in "
              "all\n");
}
