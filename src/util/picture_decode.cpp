#include "util/picture_decode.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>

#include "SDL_image.h"

namespace {

using bytes_t = std::vector<unsigned char>;

bool starts_with(const bytes_t& bytes, const char* magic, size_t length) {
    return bytes.size() >= length && std::memcmp(bytes.data(), magic, length) == 0;
}

long long be32(const unsigned char* p) {
    return (long long)p[0] << 24 | p[1] << 16 | p[2] << 8 | p[3];
}
long long le16(const unsigned char* p) {
    return p[0] | p[1] << 8;
}
long long le32_signed(const unsigned char* p) {
    return static_cast<std::int32_t>(std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 |
                                     std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24);
}

// Whether a chunk of that type comes before the image data; the walk stops where a chunk runs
// past the bytes.
bool png_has_chunk_before_data(const bytes_t& bytes, const char* type) {
    for (size_t at = 8; bytes.size() - at >= 12;) {
        if (std::memcmp(bytes.data() + at + 4, type, 4) == 0) return true;
        if (std::memcmp(bytes.data() + at + 4, "IDAT", 4) == 0) return false;
        const long long length = be32(bytes.data() + at);
        if (length > static_cast<long long>(bytes.size() - at - 12)) return false;
        at += 12 + static_cast<size_t>(length);
    }
    return false;
}

constexpr unsigned char png_grey = 0;

// The PNG decoder refuses a file whose first chunk is not the header chunk.
bool png_size(const bytes_t& bytes, picture_header& header) {
    if (bytes.size() < 24 || std::memcmp(bytes.data() + 12, "IHDR", 4) != 0) return false;
    header.width = be32(bytes.data() + 16);
    header.height = be32(bytes.data() + 20);
    if (bytes.size() > 25 && bytes[25] == png_grey && png_has_chunk_before_data(bytes, "tRNS"))
        header.slip = decoder_slip::grey_alpha_pairs;
    return true;
}

// SDL_image's PNG reader ignores short reads: past the end of the bytes libpng met the last
// chunk header again and again, and a damaged 90-byte file looped for ever. So a PNG is
// decoded only when every chunk (length, type, data and checksum) lies within its bytes, up
// to the closing IEND chunk.
bool png_chunks_whole(const bytes_t& bytes) {
    size_t at = 8;
    while (bytes.size() - at >= 12) {
        const long long length = be32(bytes.data() + at);
        if (length > static_cast<long long>(bytes.size() - at - 12)) return false;
        const bool end = std::memcmp(bytes.data() + at + 4, "IEND", 4) == 0;
        at += 12 + static_cast<size_t>(length);
        if (end) return true;
    }
    return false;
}

constexpr long long bmp_no_masks = 0;   // BI_RGB
constexpr long long bmp_bitfields = 3;  // BI_BITFIELDS
constexpr long long bmp_info_40 = 40;   // BITMAPINFOHEADER, whose masks follow it
// Where a fourth mask after the file header and a 40-byte header would end.
constexpr long long bmp_fourth_mask_end = 14 + bmp_info_40 + 16;

// A 32-bit BMP's fourth byte without masks, and a fourth mask after a 40-byte header whose
// pixels start right after three, are read as alpha by the decoder.
decoder_slip bmp_slip(const bytes_t& bytes) {
    if (bytes.size() < 34 || le16(bytes.data() + 28) != 32) return decoder_slip::none;
    const long long info = le32_signed(bytes.data() + 14);
    const long long compression = le32_signed(bytes.data() + 30);
    if (compression == bmp_no_masks) return decoder_slip::unused_fourth_byte;
    if (compression == bmp_bitfields && info == bmp_info_40 &&
        le32_signed(bytes.data() + 10) < bmp_fourth_mask_end)
        return decoder_slip::three_masks;
    return decoder_slip::none;
}

// The BMP decoder reads 16-bit sizes from the old 12-byte header and signed 32-bit ones
// from every later one; a negative height only turns the rows over.
bool bmp_size(const bytes_t& bytes, picture_header& header) {
    if (bytes.size() < 26) return false;
    const unsigned char* info = bytes.data() + 14;
    if (le32_signed(info) == 12) {
        header.width = le16(info + 4);
        header.height = le16(info + 6);
    } else {
        header.width = le32_signed(info + 4);
        const long long height = le32_signed(info + 8);
        header.height = height < 0 ? -height : height;
        header.slip = bmp_slip(bytes);
    }
    return true;
}

// The GIF decoder makes its surface the size of the first image, found after the colour
// table and any extension blocks; bytes that start nothing are skipped, as it skips them.
bool gif_size(const bytes_t& bytes, picture_header& header) {
    if (bytes.size() < 13) return false;
    size_t at = 13;
    const unsigned char flags = bytes[10];
    if (flags & 0x80) at += 3 * (size_t(2) << (flags & 7));
    while (at < bytes.size()) {
        const unsigned char c = bytes[at++];
        if (c == ';') return false;
        if (c == '!') {
            ++at;  // the extension's label
            while (at < bytes.size() && bytes[at] != 0) at += size_t(bytes[at]) + 1;
            ++at;
        } else if (c == ',') {
            if (bytes.size() - at < 9) return false;
            header.width = le16(bytes.data() + at + 4);
            header.height = le16(bytes.data() + at + 6);
            return true;
        }
    }
    return false;
}

// libjpeg reports a failure by calling error_exit, which must not return.
struct jpeg_failure {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

void leave_jpeg(j_common_ptr info) {
    std::longjmp(reinterpret_cast<jpeg_failure*>(info->err)->jump, 1);
}
void quiet_jpeg(j_common_ptr) {}

// The JPEG decoder's own header reader, so the size checked is the size it will decode.
// No C++ object lives in this frame: longjmp would skip its destructor.
bool jpeg_size(const bytes_t& bytes, picture_header& header) {
    jpeg_decompress_struct info;
    jpeg_failure failure;
    info.err = jpeg_std_error(&failure.manager);
    failure.manager.error_exit = leave_jpeg;
    failure.manager.output_message = quiet_jpeg;
    if (setjmp(failure.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    const bool read = jpeg_read_header(&info, TRUE) == JPEG_HEADER_OK;
    header.width = info.image_width;
    header.height = info.image_height;
    // The decoder turns YCCK into CMYK too; Adobe's marker means inverted inks.
    if (info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK)
        header.slip = info.saw_Adobe_marker ? decoder_slip::inverted_cmyk : decoder_slip::cmyk;
    jpeg_destroy_decompress(&info);
    return read;
}

}  // namespace

bool read_picture_header(const bytes_t& bytes, picture_header& header, std::string& problem) {
    header = picture_header();
    bool read = false;
    if (starts_with(bytes, "\x89PNG\r\n\x1a\n", 8)) {
        header.format = picture_format::png;
        read = png_size(bytes, header);
    } else if (starts_with(bytes, "\xff\xd8", 2)) {
        header.format = picture_format::jpeg;
        read = jpeg_size(bytes, header);
    } else if (starts_with(bytes, "BM", 2)) {
        header.format = picture_format::bmp;
        read = bmp_size(bytes, header);
    } else if (starts_with(bytes, "GIF87a", 6) || starts_with(bytes, "GIF89a", 6)) {
        header.format = picture_format::gif;
        read = gif_size(bytes, header);
    } else {
        problem = "not a PNG, JPEG, BMP or GIF picture";
        return false;
    }
    if (!read) problem = "the picture's header is damaged or cut short";
    return read;
}

bool picture_size_allowed(const picture_header& header, size_t file_bytes, std::string& problem) {
    const long long w = header.width, h = header.height;
    // Sides beyond the bound are refused before their product, which could overflow.
    const long long pixels = w > max_picture_side || h > max_picture_side ? 0 : w * h;
    const long long allowance =
        small_picture_pixels + max_picture_pixels_per_byte * static_cast<long long>(file_bytes);
    if (w < 1 || h < 1) {
        problem = "the picture declares no pixels";
    } else if (w > max_picture_side || h > max_picture_side || pixels > max_picture_pixels) {
        problem = "the picture declares " + std::to_string(w) + " x " + std::to_string(h) +
                  " pixels, more than " + std::to_string(max_picture_side) + " a side or " +
                  std::to_string(max_picture_pixels) + " in all";
    } else if (pixels > allowance) {
        problem = "the picture declares " + std::to_string(w) + " x " + std::to_string(h) +
                  " pixels, more than its " + std::to_string(file_bytes) + " bytes can hold";
    } else {
        return true;
    }
    return false;
}

SDL_Surface* decode_picture(const bytes_t& bytes, std::string& problem) {
    picture_header header;
    if (!read_picture_header(bytes, header, problem) ||
        !picture_size_allowed(header, bytes.size(), problem))
        return nullptr;
    if (header.format == picture_format::gif) {
        // SDL_image's GIF decoder can spin for seconds on a damaged picture of a few hundred
        // bytes, whatever size it declares, so a GIF is told apart only to be refused.
        problem = "GIF pictures are not read; use PNG, JPEG or BMP";
        return nullptr;
    }
    if (header.format == picture_format::png && !png_chunks_whole(bytes)) {
        problem =
            "the PNG's chunks run past the end of its bytes or its closing IEND chunk is "
            "missing";
        return nullptr;
    }
    SDL_RWops* stream = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!stream) {
        problem = SDL_GetError();
        return nullptr;
    }
    SDL_Surface* surface = nullptr;
    switch (header.format) {
        case picture_format::png:
            surface = IMG_LoadPNG_RW(stream);
            break;
        case picture_format::jpeg:
            surface = IMG_LoadJPG_RW(stream);
            break;
        case picture_format::bmp:
            surface = IMG_LoadBMP_RW(stream);
            break;
        case picture_format::gif:
        case picture_format::unknown:
            break;
    }
    SDL_RWclose(stream);
    if (!surface) {
        problem = SDL_GetError();
    } else if (!surface_is_readable(surface, problem)) {
        SDL_FreeSurface(surface);
        surface = nullptr;
    } else {
        surface = mend_decoder_slip(surface, header.slip, problem);
    }
    return surface;
}

bool decode_picture_pixels(const bytes_t& bytes, pixel_rows& pixels, std::string& problem) {
    SDL_Surface* surface = decode_picture(bytes, problem);
    if (!surface) return false;
    const bool read = read_surface(surface, pixels, problem);
    SDL_FreeSurface(surface);
    return read;
}
