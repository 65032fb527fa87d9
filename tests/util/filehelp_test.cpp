/*
 * Tests the binary record helpers: fput_int, fput_double, fput_string and fput_rpos write
 * fixed-layout little-endian records, and their fget_ partners read them back. On a short or bad
 * read, the fget_ side sets the stream's failbit and returns zero or empty. The file also checks
 * fget_buffer, fexist and force_rename against real files in a temporary folder.
 */
#include "util/filehelp.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "support/temp_folder.h"

namespace {

// Runs one writer on a binary string stream and returns its exact bytes, so each record's layout
// can be compared byte for byte.
std::string bytes_of(void (*write)(std::ostream&)) {
    std::ostringstream out(std::ios::binary);
    write(out);
    return out.str();
}

// Builds the four-byte length prefix that fput_string writes, so a test can hand-make a string
// record with any claimed length.
std::string le_int(int v) {
    std::ostringstream out;
    fput_int(out, v);
    return out.str();
}

}  // namespace

TEST(Filehelp, RecordBytes) {
    // Integers go low byte first, and -1 is all ones in two's complement.
    EXPECT_EQ(bytes_of([](std::ostream& o) { fput_int(o, 1); }), std::string("\x01\0\0\0", 4));
    EXPECT_EQ(bytes_of([](std::ostream& o) { fput_int(o, -1); }), "\xff\xff\xff\xff");
    EXPECT_EQ(bytes_of([](std::ostream& o) { fput_double(o, 1.0); }),
              std::string("\0\0\0\0\0\0\xf0\x3f", 8));
    EXPECT_EQ(bytes_of([](std::ostream& o) { fput_string(o, ""); }), std::string(4, '\0'));
    EXPECT_EQ(bytes_of([](std::ostream& o) { fput_rpos(o, vecco<double, 3>(1.0, 0.0, 0.0)); }),
              std::string("\0\0\0\0\0\0\xf0\x3f", 8) + std::string(16, '\0'));
}

TEST(Filehelp, RoundTrip) {
    std::stringstream s;
    // The int minimum is spelled -2147483647 - 1 because 2147483648 alone does not fit an int.
    fput_int(s, -2147483647 - 1);
    fput_double(s, -0.1);
    fput_rpos(s, vecco<double, 3>(1.5, -2.0, 1e300));
    fput_string(s, "tiles/grass");
    EXPECT_EQ(fget_int(s), -2147483647 - 1);
    EXPECT_EQ(fget_double(s), -0.1);
    EXPECT_EQ(fget_rpos(s), (vecco<double, 3>(1.5, -2.0, 1e300)));
    EXPECT_EQ(fget_string(s), "tiles/grass");
    EXPECT_TRUE(s.good());
    // One read past the last record returns 0 and sets failbit.
    EXPECT_EQ(fget_int(s), 0);
    EXPECT_TRUE(s.fail());
}

TEST(Filehelp, ShortReadsKeepLowBytes) {
    std::istringstream two(std::string("\x34\x12", 2));
    // The two bytes that do arrive fill the low half: 0x34 + 0x12 * 256 = 4660.
    EXPECT_EQ(fget_int(two), 4660);
    EXPECT_TRUE(two.fail());
    std::istringstream empty("");
    EXPECT_EQ(fget_int(empty), 0);
    EXPECT_EQ(fget_double(empty), 0.0);

    std::stringstream one;
    fput_double(one, 2.5);
    // Only x could be read, so y and z stay zero.
    EXPECT_EQ(fget_rpos(one), (vecco<double, 3>(2.5, 0.0, 0.0)));
}

TEST(Filehelp, StringStopsAtZeroByteButSkipsAllStored) {
    std::stringstream s;
    fput_string(s, std::string("ab\0cd", 5));
    fput_int(s, 77);
    EXPECT_EQ(s.str().substr(0, 4), le_int(5));
    // The stored length 5 counts the zero byte. The string stops at "ab", but all five bytes are
    // consumed, so the next int reads 77.
    EXPECT_EQ(fget_string(s), "ab");
    EXPECT_EQ(fget_int(s), 77);
}

TEST(Filehelp, HostileStringLengths) {
    struct hostile {
        int length;
        std::string tail;
    };
    // Negative, minimum, huge, and one-byte-short lengths must each yield an empty string with
    // failbit set.
    const hostile cases[] = {
        {-1, "abc"},
        {-2147483647 - 1, ""},
        {2147483647, "only a few bytes"},
        {100000, std::string(99999, 'x')},
        {5, "abcd"},
    };
    for (const auto& c : cases) {
        std::istringstream in(le_int(c.length) + c.tail);
        EXPECT_EQ(fget_string(in), "") << c.length;
        EXPECT_TRUE(in.fail()) << c.length;
    }
}

TEST(Filehelp, RecordsCutAtEveryOffset) {
    std::stringstream whole;
    fput_int(whole, 3);
    fput_string(whole, "sprite_name");
    fput_double(whole, 0.25);
    fput_rpos(whole, vecco<double, 3>(1, 2, 3));
    const std::string bytes = whole.str();
    // Every cut before the end must make some read fail, and the name is either absent or whole,
    // never partial.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        std::istringstream in(bytes.substr(0, cut));
        fget_int(in);
        std::string name = fget_string(in);
        fget_double(in);
        fget_rpos(in);
        EXPECT_TRUE(in.fail()) << cut;
        EXPECT_TRUE(name.empty() || name == "sprite_name") << cut;
    }
}

TEST(Filehelp, BufferHoldsWholeStream) {
    temp_folder dir;
    dir.write("empty", "");
    dir.write("data", std::string("a\0b", 3));
    std::ifstream empty(dir.file("empty"), std::ios::binary);
    EXPECT_EQ(fget_buffer(empty), "");
    std::ifstream data(dir.file("data"), std::ios::binary);
    // One byte is consumed first, yet all three bytes come back: fget_buffer returns the whole
    // stream, embedded zero included.
    data.get();
    EXPECT_EQ(fget_buffer(data), std::string("a\0b", 3));
}

TEST(Filehelp, ExistAndRename) {
    temp_folder dir;
    dir.write("sub/file", "new");
    // fexist answers true for a folder as well as a file.
    EXPECT_TRUE(fexist(dir.file("sub")));
    EXPECT_TRUE(fexist(dir.file("sub/file")));
    EXPECT_FALSE(fexist(dir.file("missing")));

    EXPECT_EQ(force_rename(dir.file("sub/file"), dir.file("moved")), 0);
    EXPECT_EQ(dir.read("moved"), "new");
    EXPECT_FALSE(fexist(dir.file("sub/file")));

    dir.write("other", "newer");
    // force_rename replaces a destination that already exists.
    EXPECT_EQ(force_rename(dir.file("other"), dir.file("moved")), 0);
    EXPECT_EQ(dir.read("moved"), "newer");

    // A failed rename keeps the destination as it was.
    EXPECT_EQ(force_rename(dir.file("missing"), dir.file("moved")), -1);
    EXPECT_EQ(dir.read("moved"), "newer");
}
