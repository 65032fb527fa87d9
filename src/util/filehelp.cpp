/*
 * Encodes and decodes little-endian fixed-width fields and 4-byte-length-prefixed strings at the
 * stream's position, putting bytes least significant first.
 */
#include "util/filehelp.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

void put_le(std::ostream& out, uint64_t bits, int size) {
    char bytes[8];
    // Example: 0x01020304 with size 4 is written as 04 03 02 01.
    for (int i = 0; i < size; ++i) bytes[i] = static_cast<char>((bits >> (8 * i)) & 0xff);
    out.write(bytes, size);
}

// Missing bytes of a short read stay 0 in the most significant positions.
uint64_t get_le(std::istream& in, int size) {
    unsigned char bytes[8] = {};
    in.read(reinterpret_cast<char*>(bytes), size);
    uint64_t bits = 0;
    for (int i = 0; i < size; ++i) bits |= static_cast<uint64_t>(bytes[i]) << (8 * i);
    return bits;
}

// Strings are read in pieces of this size so that a damaged length never allocates
// more than the stream can actually supply.
constexpr std::streamsize string_chunk = 64 * 1024;

}  // namespace

void fput_int(std::ostream& out, int value) {
    put_le(out, static_cast<uint32_t>(value), 4);
}

int fget_int(std::istream& in) {
    // Going through uint32_t turns stored FF FF FF FF back into -1.
    return static_cast<int32_t>(static_cast<uint32_t>(get_le(in, 4)));
}

void fput_double(std::ostream& out, double value) {
    uint64_t bits;
    // memcpy moves the double's bit pattern unchanged, so a value written here reads back exactly.
    std::memcpy(&bits, &value, sizeof bits);
    put_le(out, bits, 8);
}

double fget_double(std::istream& in) {
    uint64_t bits = get_le(in, 8);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

void fput_rpos(std::ostream& out, const vecco<double, 3>& pos) {
    for (int i = 0; i < 3; ++i) fput_double(out, pos[i]);
}

vecco<double, 3> fget_rpos(std::istream& in) {
    vecco<double, 3> pos(0.0, 0.0, 0.0);
    for (int i = 0; i < 3; ++i) pos[i] = fget_double(in);
    return pos;
}

void fput_string(std::ostream& out, const std::string& text) {
    fput_int(out, static_cast<int>(text.size()));
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

std::string fget_string(std::istream& in) {
    int length = fget_int(in);
    // A failed length read gives "" without touching the text bytes.
    if (!in) return "";
    if (length < 0) {
        in.setstate(std::ios::failbit);
        return "";
    }
    std::string text;
    std::streamsize left = length;
    while (left > 0) {
        std::streamsize piece = std::min(left, string_chunk);
        size_t start = text.size();
        // Growing one piece at a time means a claimed length of 2000000000 on a 10-byte stream
        // allocates only 64 KiB before the short read fails.
        text.resize(start + static_cast<size_t>(piece));
        in.read(text.data() + start, piece);
        if (in.gcount() != piece) {
            in.setstate(std::ios::failbit);
            return "";
        }
        left -= piece;
    }
    // Every stored byte has been consumed, so cutting at the zero leaves the stream at the next
    // record.
    size_t zero = text.find('\0');
    if (zero != std::string::npos) text.resize(zero);
    return text;
}

std::string fget_buffer(std::istream& in) {
    in.seekg(0, std::ios::end);
    std::streamoff size = in.tellg();
    // tellg gives -1 on a stream that cannot seek.
    if (!in || size < 0) return "";
    in.seekg(0, std::ios::beg);
    std::string content(static_cast<size_t>(size), '\0');
    in.read(content.data(), size);
    // Shrinks to the bytes that actually arrived when the read comes up short.
    content.resize(static_cast<size_t>(in.gcount()));
    return content;
}

bool fexist(const std::string& path) {
    struct stat status;
    // Only stat's result is tested, so a path that stat cannot reach also reports false.
    return stat(path.c_str(), &status) == 0;
}

int force_rename(const std::string& from, const std::string& to) {
    // POSIX rename replaces the destination atomically, so it is never deleted first:
    // a failed rename leaves the old destination in place.
    return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : -1;
}
