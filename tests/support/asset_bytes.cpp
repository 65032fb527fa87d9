/*
 * Builds image and sound files byte by byte in memory: PNGs with zlib's compress and crc32, JPEGs
 * through libjpeg's memory destination, and BMP, GIF and WAV headers by hand, plus two fixed
 * damaged files. The helpers be32 and le produce big-endian and little-endian integers, and chunk
 * frames PNG data with its length and CRC. Every PNG builder packs its rows into the layout its
 * colour type, bit depth and interlacing need, then hands them to png_file, which adds the filter
 * bytes, compresses the data and assembles signature, IHDR, any extra chunks, IDAT and IEND.
 */
#include "support/asset_bytes.h"

#include <zlib.h>

#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

namespace asset_bytes {

namespace {

// Most significant byte first, as PNG stores integers: be32(0x01020304) gives bytes 01 02 03 04.
std::string be32(uint32_t v) {
    return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

// Least significant byte first, keeping only the given number of bytes: le(0x1234, 2) gives 34 12,
// and le(70000, 2) drops the third byte.
std::string le(uint32_t v, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) out += char(v >> (8 * i));
    return out;
}

std::string chunk(const std::string& type, const std::string& data) {
    std::string body = type + data;
    // The CRC covers the type and the data but not the length field, while the length counts only
    // the data.
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size());
    return be32(static_cast<uint32_t>(data.size())) + body + be32(static_cast<uint32_t>(crc));
}

}  // namespace

namespace {

// A whole PNG from scanlines already packed (the filter byte added here: 0, none, unless
// given), with the extra chunks placed between the header and the image data.
std::string png_file(int w, int h, int bit_depth, int colour_type,
                     const std::vector<std::string>& rows, const std::string& extra_chunks,
                     bool interlaced = false, char filter = 0) {
    std::string raw;
    // Each scanline is prefixed with its filter byte, so the raw size is h * (1 + bytes per row).
    for (const std::string& row : rows) raw += filter + row;
    // compressBound gives the worst-case output size; compress then lowers size to the actual
    // length, and resize trims the buffer to it.
    uLongf size = compressBound(raw.size());
    std::string packed(size, '\0');
    compress(reinterpret_cast<Bytef*>(packed.data()), &size,
             reinterpret_cast<const Bytef*>(raw.data()), raw.size());
    packed.resize(size);
    // These are the 13 IHDR bytes: width, height, bit depth, colour type, compression 0, filter
    // method 0 and the interlace flag.
    std::string header =
        be32(w) + be32(h) + char(bit_depth) + char(colour_type) + '\0' + '\0' + char(interlaced);
    return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + extra_chunks +
           chunk("IDAT", packed) + chunk("IEND", "");
}

// Adam7's seven passes: start x, start y, step x, step y.
const int adam7[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                         {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};

std::vector<std::string> byte_rows(int w, int h, int bpp, const std::vector<uint8_t>& pixels) {
    std::vector<std::string> rows;
    for (int y = 0; y < h; ++y)
        rows.emplace_back(reinterpret_cast<const char*>(pixels.data()) + size_t(y) * w * bpp,
                          size_t(w) * bpp);
    return rows;
}

}  // namespace

std::string png(int w, int h, int colour_type, const std::vector<uint8_t>& pixels) {
    // Colour type 0 gives 1 byte a pixel, type 2 gives 3, and any other type gives 4.
    int bpp = colour_type == 0 ? 1 : colour_type == 2 ? 3 : 4;
    return png_file(w, h, 8, colour_type, byte_rows(w, h, bpp, pixels), "");
}

std::string png_palette(int w, int h, int bit_depth, const std::vector<uint8_t>& palette_rgb,
                        const std::vector<uint8_t>& alphas, const std::vector<uint8_t>& indices,
                        bool interlaced) {
    // At depth 8 each index is one byte; at depth 4 an even x starts a new byte in the high nibble
    // and an odd x fills the low nibble, so {1, 2, 3} packs to 0x12, 0x30.
    const auto pack = [&](const std::vector<uint8_t>& row_indices) {
        std::string row;
        for (size_t x = 0; x < row_indices.size(); ++x) {
            if (bit_depth == 8)
                row += char(row_indices[x]);
            else if (x % 2 == 0)
                row += char(row_indices[x] << 4);
            else
                row.back() = char(row.back() | row_indices[x]);
        }
        return row;
    };
    // A plain picture is one pass.
    const int plain[1][4] = {{0, 0, 1, 1}};
    std::vector<std::string> rows;
    for (int pass = 0; pass < (interlaced ? 7 : 1); ++pass) {
        const int* p = interlaced ? adam7[pass] : plain[0];
        // Each pass takes rows from start y in steps of y and columns from start x in steps of x;
        // the plain pass covers every pixel in order.
        for (int y = p[1]; y < h; y += p[3]) {
            std::vector<uint8_t> row_indices;
            for (int x = p[0]; x < w; x += p[2]) row_indices.push_back(indices[size_t(y) * w + x]);
            // A pass with no pixels in a row stores no row at all: for w = 1, the pass starting at
            // x = 4 has no columns, so it adds nothing.
            if (!row_indices.empty()) rows.push_back(pack(row_indices));
        }
    }
    // PLTE and then tRNS go between IHDR and IDAT, in that order.
    std::string extra = chunk("PLTE", std::string(palette_rgb.begin(), palette_rgb.end()));
    if (!alphas.empty()) extra += chunk("tRNS", std::string(alphas.begin(), alphas.end()));
    return png_file(w, h, bit_depth, 3, rows, extra, interlaced);
}

std::string png_costliest(int w, int h) {
    std::vector<std::string> rows;
    for (const auto& p : adam7)
        for (int y = p[1]; y < h; y += p[3]) {
            // The pass width is rounded up, (w - start + step - 1) / step: w = 5 with start 4 and
            // step 8 gives 1, while w = 4 gives 0 and the row is skipped.
            const int pass_w = (w - p[0] + p[2] - 1) / p[2];
            // Each pixel takes 8 bytes: four channels of two bytes each, all zero.
            if (pass_w > 0) rows.emplace_back(size_t(pass_w) * 8, '\0');
        }
    return png_file(w, h, 16, 6, rows, "", true, 4);
}

std::string png_rgb_keyed(int w, int h, const std::vector<uint8_t>& pixels, uint8_t r, uint8_t g,
                          uint8_t b) {
    // An RGB key is three 16-bit big-endian samples, so each high byte is zero.
    const std::string key = {'\0', char(r), '\0', char(g), '\0', char(b)};
    return png_file(w, h, 8, 2, byte_rows(w, h, 3, pixels), chunk("tRNS", key));
}

std::string png_grey_keyed(int w, int h, const std::vector<uint8_t>& greys, uint8_t key) {
    // A grey key is one 16-bit sample, high byte zero.
    return png_file(w, h, 8, 0, byte_rows(w, h, 1, greys), chunk("tRNS", {'\0', char(key)}));
}

std::string wav(int channels, int rate, int bits, const std::string& data, int format_tag) {
    // align is the bytes in one frame: 2 channels of 16 bits give 4, and at 44100 Hz the byte rate
    // is 176400.
    int align = channels * bits / 8;
    std::string fmt = le(format_tag, 2) + le(channels, 2) + le(rate, 4) +
                      le(static_cast<uint32_t>(rate) * static_cast<uint32_t>(align), 4) +
                      le(align, 2) + le(bits, 2);
    // The fmt chunk is 16 bytes long, and the data chunk's length is the number of raw bytes
    // given.
    std::string body = "WAVE" + std::string("fmt ") + le(16, 4) + fmt + "data" +
                       le(static_cast<uint32_t>(data.size()), 4) + data;
    // The RIFF length counts everything after its own field, starting with "WAVE".
    return "RIFF" + le(static_cast<uint32_t>(body.size()), 4) + body;
}

std::string le32(uint32_t value) {
    return le(value, 4);
}

std::string s16(const std::vector<int16_t>& values) {
    std::string out;
    // The cast keeps the two's complement bits, so -1 is written as ff ff.
    for (int16_t v : values) out += le(static_cast<uint16_t>(v), 2);
    return out;
}

namespace {

// A baseline JPEG of the pixels, `components` bytes each in the given colour space.
std::string jpeg_file(int w, int h, int components, J_COLOR_SPACE space, int quality,
                      const std::vector<uint8_t>& pixels) {
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* memory = nullptr;
    unsigned long size = 0;
    // libjpeg allocates the output buffer and fills in memory and size; the buffer is copied into
    // a string, then released with free after the compressor is destroyed.
    jpeg_mem_dest(&info, &memory, &size);
    info.image_width = JDIMENSION(w);
    info.image_height = JDIMENSION(h);
    info.input_components = components;
    info.in_color_space = space;
    // jpeg_set_defaults reads in_color_space, so it has to come after the colour space is set.
    jpeg_set_defaults(&info);  // CMYK is kept as it is, with Adobe's marker
    // Forcing baseline keeps the quantisation tables at 8 bits.
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row =
            const_cast<JSAMPROW>(pixels.data() + size_t(info.next_scanline) * w * components);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    std::string out(reinterpret_cast<const char*>(memory), size);
    jpeg_destroy_compress(&info);
    std::free(memory);
    return out;
}

}  // namespace

std::string jpeg(int w, int h, const std::vector<uint8_t>& rgb) {
    return jpeg_file(w, h, 3, JCS_RGB, 90, rgb);
}

std::string jpeg_cmyk(int w, int h, const std::vector<uint8_t>& stored_inks) {
    return jpeg_file(w, h, 4, JCS_CMYK, 95, stored_inks);
}

std::string jpeg_declaring(int w, int h) {
    std::string bytes = jpeg(8, 8, std::vector<uint8_t>(8 * 8 * 3, 128));
    // After the SOF0 marker come a 2-byte length and a 1-byte precision, then height and width
    // big-endian, which puts them at offsets 5–6 and 7–8: h = 300 writes 0x01, 0x2C.
    const size_t frame = bytes.find("\xff\xc0");  // the baseline frame header
    bytes[frame + 5] = char(h >> 8);
    bytes[frame + 6] = char(h);
    bytes[frame + 7] = char(w >> 8);
    bytes[frame + 8] = char(w);
    return bytes;
}

std::string bmp(int w, int h, const std::vector<uint8_t>& rgb) {
    const int rows = h < 0 ? -h : h;
    // Rows are padded to a multiple of 4 bytes: w = 5 gives 15 bytes, padded to 16.
    const int pitch = (w * 3 + 3) / 4 * 4;
    std::string pixels;
    for (int r = 0; r < rows; ++r) {
        const int source = h < 0 ? r : rows - 1 - r;  // bottom up unless h is negative
        std::string row;
        for (int x = 0; x < w; ++x) {
            const uint8_t* p = rgb.data() + (size_t(source) * w + x) * 3;
            // BMP stores each pixel as blue, green, red.
            row += {char(p[2]), char(p[1]), char(p[0])};
        }
        row.resize(size_t(pitch), '\0');
        pixels += row;
    }
    // The 14-byte file header and the 40-byte info header put the pixels at offset 54; h is
    // written as given, so a negative h tells readers the rows run top down; the 24 zero bytes
    // cover compression through important colours.
    return "BM" + le(uint32_t(54 + pixels.size()), 4) + le(0, 4) + le(54, 4) + le(40, 4) +
           le(uint32_t(w), 4) + le(uint32_t(h), 4) + le(1, 2) + le(24, 2) + std::string(24, '\0') +
           pixels;
}

std::string bmp32(int w, int h, const std::vector<uint8_t>& bgrx, bool three_masks) {
    return three_masks ? bmp32_masks(w, h, bgrx, {0xFF0000, 0xFF00, 0xFF})
                       : bmp32_masks(w, h, bgrx, {});
}

std::string bmp32_masks(int w, int h, const std::vector<uint8_t>& bgrx,
                        const std::vector<uint32_t>& rgb_masks) {
    std::string pixels;
    // Rows of 4-byte pixels are always a multiple of 4 bytes, so no padding is needed.
    for (int r = h - 1; r >= 0; --r)  // bottom up
        pixels.append(reinterpret_cast<const char*>(bgrx.data()) + size_t(r) * w * 4,
                      size_t(w) * 4);
    std::string masks;
    for (uint32_t mask : rgb_masks) masks += le(mask, 4);
    // Three masks move the pixels 12 bytes later, to offset 66.
    const uint32_t offset = uint32_t(54 + masks.size());
    return "BM" + le(uint32_t(offset + pixels.size()), 4) + le(0, 4) + le(offset, 4) + le(40, 4) +
           le(uint32_t(w), 4) + le(uint32_t(h), 4) + le(1, 2) + le(32, 2) +
           le(masks.empty() ? 0 : 3, 4) + std::string(20, '\0') + masks + pixels;
}

std::vector<std::string> damaged_bmps() {
    const auto header = [](uint32_t file_size, uint32_t w, uint32_t h, uint32_t planes,
                           uint32_t bits) {
        // The lambda writes the header only up to the bit count field; the rest of each file is
        // appended after it.
        return "BM" + le(file_size, 4) + le(0, 4) + le(54, 4) + le(40, 4) + le(w, 4) + le(h, 4) +
               le(planes, 2) + le(bits, 2);
    };
    // The file the fuzz target found: its compression field and the rest are bytes of 200.
    const std::string found = header(102, 2052, 4, 254, 11544) + std::string(10, char(200)) + '2' +
                              std::string(3, char(200));
    std::string cut_short = header(82, 2052, 8, 1, 11544) + std::string(24, '\0');
    // The file is padded out to the 82 bytes its header declares.
    cut_short += std::string(82 - cut_short.size(), char(200));
    return {found, cut_short};
}

std::string png_looping() {
    // The length is passed explicitly because the bytes contain NULs, which would end a copy read
    // as a C string.
    return std::string(
        "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52"
        "\x00\x00\x00\x02\x00\x00\x00\x01\x08\x02\x00\x00\x00\x7b\x40\xe8"
        "\xdd\x00\x00\x5d\x06\x74\x52\x4e\x53\x00\x04\x00\x05\x00\x06\x74"
        "\x8e\xc6\x8f\x00\x00\x00\x0f\x49\x44\x41\x54\x78\x9c\x63\x60\x64"
        "\x62\x66\x61\x65\x03\x00\x00\x3f\x00\x16\x21\xba\xd4\x54\x00\x00"
        "\x00\x00\x49\x44\x4e\x45\xae\x42\x60\x82",
        90);
}

std::string gif(int w, int h) {
    // The header is followed by the logical screen's width and height, each two bytes
    // little-endian.
    std::string out = "GIF89a" + le(uint32_t(w), 2) + le(uint32_t(h), 2);
    out += std::string("\x80\x00\x00", 3);  // a global palette of two colours
    out += std::string("\x00\x00\x00\xff\xff\xff", 6);
    out += std::string(
        "!\xfe\x03"
        "abc"
        "\x00",
        7);  // a comment extension
    // The image descriptor: separator, left and top both 0, width, height, and a flags byte of 0
    // meaning no local palette.
    out += "," + le(0, 2) + le(0, 2) + le(uint32_t(w), 2) + le(uint32_t(h), 2) + '\0';
    out += std::string("\x02\x02\x44\x01\x00", 5);  // LZW: clear, index 0, end
    // ';' is the trailer that ends the file.
    return out + ";";
}

}  // namespace asset_bytes
