/*
 * Tests fileglob, which reads named files out of an archive. An 8-byte header holds the offset and
 * checksum of an index block. Each block is a length field followed by stored bytes: a 4-byte
 * uncompressed size and a zlib stream. Archives are built with the glob_bytes helpers, written
 * into a temp_folder and opened. The tests cover the checksum, damaged headers and indexes,
 * duplicate names, reads across the read window, and inflation that answers like zlib's
 * uncompress. They also cover the process-wide failure state raised by bad blocks, the transparent
 * mode over loose files, and cut or flipped archives that must never read garbage.
 */
#include "util/fileglob.h"

#include "support/glob_bytes.h"
#include "support/temp_folder.h"
#include "support/working_dir.h"
#include "util/log.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include <zlib.h>

using namespace glob_bytes;
using testing::HasSubstr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// Resets the process-wide failure flag and message, so each case checks only the state it raised
// itself.
void clear_failure_state() {
    io_failure_flag = false;
    set_io_failure_message("");
}

std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

}  // namespace

// The checksum is the sum of every byte but the last, modulo 256: 200 + 100 = 300, which is 44;
// one byte or none gives 0.
TEST(Fileglob, ChecksumIgnoresTheLastByte) {
    EXPECT_EQ(fileglob::get_checksum({1, 2, 3}), 3);
    EXPECT_EQ(fileglob::get_checksum({1, 2, 99}), 3);
    EXPECT_EQ(fileglob::get_checksum({200, 100, 0}), 44);
    EXPECT_EQ(fileglob::get_checksum({7}), 0);
    EXPECT_EQ(fileglob::get_checksum({}), 0);
}

// Every way the header and the index can be damaged, and what `open` makes of it.
TEST(Fileglob, OpenRefusesDamagedHeadersAndIndexes) {
    // result is what open returns; report is a piece of the expected output, empty for none;
    // failure_state tells whether io_failure_flag must be raised.
    struct open_case {
        const char* label;
        std::function<std::string()> bytes;
        int result;
        const char* report;
        bool failure_state;
    };
    // A well-formed index whose entry count field holds count and which has no entries.
    auto index_of_count = [](int64_t count) {
        return archive().finish_with_index(index_content({}, count));
    };
    auto many_entries = [](int n) {
        std::vector<entry> entries;
        for (int i = 0; i < n; ++i) entries.push_back({"f" + std::to_string(i), 8, 0});
        return archive().finish_with_index(index_content(entries));
    };
    // Puts the given bytes in as the index block under a correct checksum, so the damage lies in
    // what they hold, not in the checksum.
    auto stored_index = [](const std::string& stored_bytes) {
        return archive().finish_with_stored_index(stored_bytes, checksum(stored_bytes));
    };
    // The header points the index at offset 8 with checksum 0, and the block there has the given
    // length field followed by 16 zero bytes; a length of 17 therefore runs one byte past the
    // file.
    auto with_length = [](int32_t length) {
        return le32(8) + le32(0) + le32(length) + std::string(16, '\0');
    };
    // stored() puts a 4-byte uncompressed size before the stream; substr(4) drops it, so cases can
    // put their own size in front.
    const std::string zlib_of_count0 = stored(le32(0)).substr(4);
    // Fewer than four bytes count as an empty file, while four bytes pass that check and then fail
    // reading. An offset of -1 means no index, while other negative offsets fail as reads past the
    // end. Counts run from 0 to 100000, stored lengths stop at 20,000,000, and stored bytes need
    // at least four for the size field.
    std::vector<open_case> cases = {
        {"empty file", [] { return std::string(); }, -1, "* fileglob open fatal: empty glob file",
         false},
        {"three bytes", [] { return std::string(3, '\0'); }, -1, "empty glob file", false},
        {"four bytes", [] { return le32(8); }, -1, "attempt to read block past the end", true},
        {"index offset -1", [] { return le32(-1) + le32(0) + block(stored(le32(0))); }, -1,
         "* fileglob open fatal: glob file index not present", false},
        {"index offset past the end", [] { return le32(4000) + le32(0); }, -1,
         "attempt to read block past the end", true},
        {"negative index offset", [] { return le32(-20) + le32(0); }, -1,
         "attempt to read block past the end", true},
        {"header checksum above 255",
         [] {
             // A valid index of count 0 whose checksum is 256 too high: the checksum is compared
             // as a whole value, not modulo 256.
             std::string s = stored(le32(0));
             return archive().finish_with_stored_index(s, checksum(s) + 256);
         },
         -1, "checksum failure", true},
        {"count 0", [=] { return index_of_count(0); }, 0, "", false},
        {"count at its limit", [=] { return many_entries(100000); }, 0, "", false},
        {"count past its limit", [=] { return index_of_count(100001); }, -1,
         "* fileglob open fatal: number of index blocks (100001) is out of range", false},
        {"count -1", [=] { return index_of_count(-1); }, -1,
         "number of index blocks (-1) is out of range", false},
        {"index without a count", [=] { return stored_index(""); }, -1,
         "index block holds no entry count", true},
        {"index content of two bytes", [=] { return archive().finish_with_index("ab"); }, -1,
         "index block holds no entry count", true},
        {"stored length past its limit", [=] { return with_length(20000001); }, -1,
         "* fileglob read block fatal: block size (20000001) is out of range", true},
        {"negative stored length", [=] { return with_length(-2); }, -1,
         "block size (-2) is out of range", true},
        {"stored length past the file", [=] { return with_length(17); }, -1,
         "attempt to read block past the end", true},
        {"stored block of 1 byte", [=] { return stored_index("x"); }, -1,
         "no room for its uncompressed size", true},
        {"stored block of 3 bytes", [=] { return stored_index("xyz"); }, -1,
         "no room for its uncompressed size", true},
        {"uncompressed size beyond zlib's ratio",
         [=] { return stored_index(le32(2000000) + zlib_of_count0); }, -1,
         "uncompressed size (2000000) is out of range", true},
        {"negative uncompressed size", [=] { return stored_index(le32(-4) + zlib_of_count0); }, -1,
         "uncompressed size (-4) is out of range", true},
        {"uncompressed size larger than the stream",
         [=] { return stored_index(le32(8) + zlib_of_count0); }, -1,
         "expected uncompressed size (8) not true uncompressed size (4)", true},
        {"not a zlib stream", [=] { return stored_index(le32(4) + "garbage!"); }, -1,
         "uncompress failed, status", true},
        {"entry name running past the index",
         [=] { return archive().finish_with_index(le32(1) + le32(50) + "short"); }, -1,
         "index entry 0 runs past the index block", true},
        {"negative name length",
         [=] { return archive().finish_with_index(le32(1) + le32(-1) + le32(8) + le32(0)); }, -1,
         "index entry 0 runs past the index block", true},
        {"entry without its checksum",
         [=] { return archive().finish_with_index(le32(1) + le32(1) + "a" + le32(8)); }, -1,
         "index entry 0 runs past the index block", true},
    };
    // Each case gets a fresh folder, a cleared failure state and a new fileglob, and only the
    // output of open is captured.
    for (const open_case& c : cases) {
        SCOPED_TRACE(c.label);
        temp_folder dir;
        dir.write("x.glob", c.bytes());
        clear_failure_state();
        fileglob glob;
        CaptureStdout();
        int result = glob.open(dir.file("x.glob"), false);
        std::string out = GetCapturedStdout();
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(glob.is_open(), c.result == 0);
        // An empty report means the output is not checked.
        if (*c.report) {
            EXPECT_THAT(out, HasSubstr(c.report));
        }
        EXPECT_EQ(io_failure_flag, c.failure_state);
        // Raising the failure state also prints an "&" line and sets the message naming the
        // archive.
        if (c.failure_state) {
            EXPECT_THAT(out, HasSubstr("& cannot read block for " + dir.file("x.glob")));
            EXPECT_EQ(get_io_failure_message(), "cannot read block for " + dir.file("x.glob"));
        }
    }
    clear_failure_state();
}

// Reading files back, including an empty one and a large one, and how a name that occurs twice is
// handled.
TEST(Fileglob, ReadsFilesAndKeepsTheLaterOfTwoDuplicates) {
    archive a;
    a.add("data/empty.txt", "");
    a.add("dup", "first");
    a.add("dup", "second");
    a.add("data/big.bin", repeat("0123456789abcdef", 5000));
    temp_folder dir;
    dir.write("x.glob", a.finish());
    fileglob glob;
    CaptureStdout();
    // Opening an archive with a duplicate name succeeds, and open prints a warning naming it.
    ASSERT_EQ(glob.open(dir.file("x.glob"), false), 0);
    EXPECT_THAT(GetCapturedStdout(),
                HasSubstr("! fileglob open warning: duplicate block index dup"));
    // out starts with two bytes, so the empty result shows that read replaces what out held.
    byte_vector out{1, 2};
    EXPECT_EQ(glob.read(out, "data/empty.txt"), 0);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(glob.read(out, "dup"), 0);
    EXPECT_EQ(glob_bytes::text(out), "second");
    EXPECT_EQ(glob.read(out, "data/big.bin"), 0);
    EXPECT_EQ(glob_bytes::text(out), repeat("0123456789abcdef", 5000));
    EXPECT_TRUE(glob.exists("dup"));
    // Name lookup is case sensitive.
    EXPECT_FALSE(glob.exists("DUP"));
    // names lists each name once, in byte order, whatever the order of adding.
    EXPECT_EQ(glob.names(), (std::vector<std::string>{"data/big.bin", "data/empty.txt", "dup"}));
    EXPECT_EQ(glob.validate(), 0);
}

// Blocks are inflated with one reused zlib state per thread, into room past the size the
// block tells; it must answer exactly as zlib's uncompress with that size as its limit
// does, status codes included, for whole, cut, flipped and mis-sized streams.
TEST(Fileglob, InflatingAnswersAsUncompressDoes) {
    // Builds a string of numbers at least 200 characters long.
    std::string noisy;  // varied enough that deflate gives it a table of its own
    for (int i = 0; noisy.size() < 200; ++i) noisy += std::to_string(i * 7919 % 1000) + ",";
    std::vector<std::pair<int32_t, std::string>> variants;  // the size field, the stream
    for (const std::string& content : {
             repeat("reused inflate state ", 300),  // longer than the room
             noisy,                                 // shorter than the room, a dynamic table
             std::string("tiny"),                   // a fixed-table block of a few bytes
         }) {
        // The zlib stream without the size prefix, so every variant can pair it with a size field
        // of its own.
        const std::string stream = stored(content).substr(4);
        const int32_t size = int32_t(content.size());
        // The size told one short, one long, far short (the stream goes on past the limit)
        // and zero.
        for (int32_t n : {size, size - 1, size + 1, size / 2, 0}) variants.emplace_back(n, stream);
        // Prefixes of the stream, taking every third length, told with the full size.
        for (size_t cut = 0; cut < stream.size(); cut += 3)
            variants.emplace_back(size, stream.substr(0, cut));
        for (size_t at = 0; at < stream.size(); at += 2) {
            std::string flipped = stream;
            flipped[at] = static_cast<char>(flipped[at] ^ 0x21);
            variants.emplace_back(size, flipped);
            // Damage after the limit: the exact limit never reaches it.
            variants.emplace_back(size / 2, flipped);
        }
        variants.emplace_back(size, stream + "trailing");
    }
    for (const auto& [n, bytes] : variants) {
        // At least one byte, so data() points to something even when n is 0; for 0 the limit is 0
        // and spare is passed instead.
        std::vector<unsigned char> expected(std::max<int32_t>(n, 1));
        uLongf produced = uLongf(n);
        unsigned char spare = 0;
        const int status =
            ::uncompress(n ? expected.data() : &spare, &produced,
                         reinterpret_cast<const Bytef*>(bytes.data()), uLong(bytes.size()));
        // Rebuilds the stored bytes, size field first, as uncompress_block takes them.
        const std::string block_bytes = le32(n) + bytes;
        byte_vector out;
        CaptureStdout();
        const int result =
            fileglob::uncompress_block(out, byte_vector(block_bytes.begin(), block_bytes.end()));
        const std::string log = GetCapturedStdout();
        // This report marks a refusal before zlib runs, so there is no zlib status to compare.
        if (log.find(") is out of range for ") != std::string::npos) {
            // Refused before zlib is asked: the stream is too short for the size it claims.
            EXPECT_EQ(result, -1);
        } else if (status != Z_OK) {
            EXPECT_EQ(result, -1);
            EXPECT_THAT(log, HasSubstr("uncompress failed, status " + std::to_string(status)));
        } else if (produced != uLongf(n)) {
            EXPECT_EQ(result, -1);
            EXPECT_THAT(log, HasSubstr("not true uncompressed size (" + std::to_string(produced)));
        } else {
            EXPECT_EQ(result, 0);
            // Only the n bytes the size field tells are compared.
            EXPECT_EQ(out, byte_vector(expected.begin(), expected.begin() + n));
        }
    }
}

// Small blocks come from a window of the archive that one read fetched; blocks larger than
// the window are read alone. Reads in any order, across window edges, give each file back.
TEST(Fileglob, ReadsInAnyOrderAcrossTheReadWindow) {
    uint32_t seed = 7;
    // A linear congruential generator with a fixed seed, so the contents and the read order are
    // the same on every run.
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    archive a;
    std::vector<std::pair<std::string, std::string>> files;
    for (int i = 0; i < 80; ++i) {
        // Noise does not compress, so the archive spans several windows; every 20th file is
        // larger than a window.
        std::string content(i % 20 == 7 ? 100000 : next() % 5000, '\0');
        // Each byte takes the top 8 bits of a step, which vary more than the low ones of this
        // generator.
        for (char& c : content) c = static_cast<char>(next() >> 24);
        files.emplace_back("f" + std::to_string(i), content);
        a.add(files.back().first, content);
    }
    temp_folder dir;
    dir.write("x.glob", a.finish());
    fileglob glob;
    ASSERT_EQ(glob.open(dir.file("x.glob"), false), 0);
    for (int round = 0; round < 3; ++round) {
        // A Fisher–Yates shuffle, so each of the three rounds reads the files in a new order.
        for (size_t i = files.size(); i > 1; --i) std::swap(files[i - 1], files[next() % i]);
        for (const auto& [name, content] : files) {
            byte_vector out;
            ASSERT_EQ(glob.read(out, name), 0) << name;
            EXPECT_EQ(glob_bytes::text(out), content) << name;
        }
    }
}

// A bad block raises the failure state; a missing name does not; neither spoils the
// reads that come after it.
TEST(Fileglob, BadBlocksRaiseTheFailureStateAndLaterReadsStillWork) {
    std::string good_b = block(stored("second file"));
    std::string flipped = good_b;
    // Byte 6 of the block is the third byte of the stored uncompressed size, inside the bytes the
    // checksum covers, so the checksum no longer matches.
    flipped[6] ^= 0x40;
    struct read_case {
        const char* label;
        std::string b_block;
        int32_t b_checksum;
        const char* report;
    };
    std::vector<read_case> cases = {
        {"flipped byte", flipped, checksum(good_b.substr(4)), "checksum failure, expected"},
        // Claims more bytes than the rest of the file holds.
        {"block running past the file", le32(500), 0, "attempt to read block past the end"},
        {"stored block of 2 bytes", le32(2) + "xy", 'x', "no room for its uncompressed size"},
    };
    for (const read_case& c : cases) {
        SCOPED_TRACE(c.label);
        archive a;
        a.add("a", "first file");
        // add_raw places the block's bytes and returns their offset, which the entry for "b"
        // points to with the case's checksum.
        a.add_entry({"b", a.add_raw(c.b_block), c.b_checksum});
        std::string bytes = a.finish();
        temp_folder dir;
        dir.write("x.glob", bytes);
        clear_failure_state();
        fileglob glob;
        ASSERT_EQ(glob.open(dir.file("x.glob"), false), 0);
        byte_vector out;
        CaptureStdout();
        // A name with no entry fails with -1 but leaves the failure state down.
        EXPECT_EQ(glob.read(out, "missing"), -1);
        std::string out_missing = GetCapturedStdout();
        EXPECT_THAT(out_missing, HasSubstr("* fileglob read: no index for file missing"));
        EXPECT_FALSE(io_failure_flag);
        CaptureStdout();
        EXPECT_EQ(glob.read(out, "b"), -1);
        std::string out_b = GetCapturedStdout();
        EXPECT_THAT(out_b, HasSubstr(c.report));
        EXPECT_THAT(out_b, HasSubstr("& unable to read/uncompress block for b"));
        EXPECT_THAT(out_b, HasSubstr("* fileglob read fatal: error reading b"));
        EXPECT_TRUE(io_failure_flag);
        EXPECT_EQ(get_io_failure_message(), "unable to read/uncompress block for b");
        // The earlier failure leaves "a" readable.
        EXPECT_EQ(glob.read(out, "a"), 0);
        EXPECT_EQ(glob_bytes::text(out), "first file");
        CaptureStdout();
        // validate checks every entry; one bad block makes it return -1 and report the block's
        // offset.
        EXPECT_EQ(glob.validate(), -1);
        std::string out_validate = GetCapturedStdout();
        EXPECT_THAT(out_validate, HasSubstr("- fileglob validate: checking ``a''"));
        EXPECT_THAT(
            out_validate,
            HasSubstr("! fileglob validate warning: unable to read/uncompress block for ``b''"));
        EXPECT_THAT(out_validate, HasSubstr("! --- offset "));
    }
    clear_failure_state();
}

TEST(Fileglob, StoredLengthAtItsLimitIsAccepted) {
    // 20,000,000 stored bytes: a small zlib stream padded with bytes zlib never reaches.
    std::string s = stored("tail");
    // The stored bytes are padded to exactly 20,000,000 with zeros that inflation never reaches,
    // since the stream ends first; the checksum covers the padding too.
    s.resize(20000000, '\0');
    archive a;
    int32_t offset = a.add_raw(block(s));
    a.add_entry({"big", offset, checksum(s)});
    temp_folder dir;
    dir.write("x.glob", a.finish());
    fileglob glob;
    ASSERT_EQ(glob.open(dir.file("x.glob"), false), 0);
    byte_vector out;
    EXPECT_EQ(glob.read(out, "big"), 0);
    EXPECT_EQ(glob_bytes::text(out), "tail");
}

// On a closed object exists, read and close each print a fatal "not open" report.
TEST(Fileglob, ClosedObjectsAndLooseFileView) {
    clear_failure_state();
    fileglob closed;
    byte_vector out;
    CaptureStdout();
    EXPECT_FALSE(closed.exists("a"));
    EXPECT_EQ(closed.read(out, "a"), -1);
    closed.close();
    std::string out_closed = GetCapturedStdout();
    EXPECT_THAT(out_closed, HasSubstr("* fileglob exists fatal: not open"));
    EXPECT_THAT(out_closed, HasSubstr("* fileglob read fatal: not open"));
    EXPECT_THAT(out_closed, HasSubstr("* fileglob close fatal: not open"));

    temp_folder dir;
    dir.write("data/a.txt", "loose bytes");
    dir.write("huge.bin", std::string(20000001, 'x'));
    // Loose names are looked up from the working folder, which inside sets to the temp folder.
    working_dir inside(dir.path());
    fileglob loose;
    CaptureStdout();
    // The second argument true opens in transparent mode, where the archive name is not read;
    // opening again is refused.
    EXPECT_EQ(loose.open("whatever.glob", true), 0);
    EXPECT_EQ(loose.open("whatever.glob", true), -1);
    std::string out_open = GetCapturedStdout();
    EXPECT_THAT(out_open, HasSubstr("- fileglob open (transparent): whatever.glob"));
    EXPECT_THAT(out_open, HasSubstr("* fileglob open fatal: already open"));
    // In this mode exists is true for a folder as well as for a file.
    EXPECT_TRUE(loose.exists("data"));
    EXPECT_TRUE(loose.exists("data/a.txt"));
    EXPECT_EQ(loose.read(out, "data/a.txt"), 0);
    EXPECT_EQ(glob_bytes::text(out), "loose bytes");
    struct refused {
        const char* name;
        const char* report;
    };
    // A loose file above 20,000,000 bytes, a missing one, names using ".." to leave the folder and
    // absolute names are refused, each with its report.
    for (const refused& r : std::vector<refused>{
             {"huge.bin", "file size (20000001) is out of range"},
             {"nothing.txt", "couldn't stat file nothing.txt"},
             {"../a.txt", "refusing loose file name ``../a.txt''"},
             {"data/../../a.txt", "refusing loose file name"},
             {"/etc/passwd", "refusing loose file name ``/etc/passwd''"},
         }) {
        SCOPED_TRACE(r.name);
        CaptureStdout();
        EXPECT_EQ(loose.read(out, r.name), -1);
        std::string text = GetCapturedStdout();
        EXPECT_THAT(text, HasSubstr(r.report));
        EXPECT_THAT(text, HasSubstr(std::string("* fileglob read fatal: error reading ") + r.name));
    }
    CaptureStdout();
    EXPECT_FALSE(loose.exists("/etc"));
    EXPECT_THAT(GetCapturedStdout(),
                HasSubstr("* fileglob exists fatal: refusing loose file name ``/etc''"));
    // None of these refusals raise the failure state.
    EXPECT_FALSE(io_failure_flag);
    EXPECT_EQ(loose.validate(), 0);
    loose.close();
    EXPECT_FALSE(loose.is_open());
}

// Every prefix of an archive and every single flipped byte: each read either fails with
// its report or gives back one of the stored files, never anything else.
TEST(Fileglob, CutAndFlippedArchivesNeverReadGarbage) {
    archive a;
    a.add("a", "first file");
    a.add("b", "");
    a.add("c", repeat("abc", 40));
    const std::string whole = a.finish();
    const std::vector<std::string> contents = {"first file", "", repeat("abc", 40)};
    std::vector<std::string> variants;
    for (size_t cut = 0; cut < whole.size(); ++cut) variants.push_back(whole.substr(0, cut));
    for (size_t at = 0; at < whole.size(); ++at)
        for (unsigned char mask : {0x01, 0x80, 0xFF}) {
            std::string flipped = whole;
            flipped[at] = static_cast<char>(flipped[at] ^ mask);
            variants.push_back(flipped);
        }
    temp_folder dir;
    CaptureStdout();
    for (const std::string& bytes : variants) {
        dir.write("x.glob", bytes);
        fileglob glob;
        // Damage that open refuses ends the variant; only archives that open are read.
        if (glob.open(dir.file("x.glob"), false) != 0) continue;
        for (const std::string& name : glob.names()) {
            byte_vector out;
            if (glob.read(out, name) == 0) {
                // A read that succeeds must give one of the three stored contents.
                EXPECT_THAT(contents, testing::Contains(std::string(out.begin(), out.end())));
            }
        }
        // validate runs on every damaged archive, and its result is not checked.
        glob.validate();
    }
    // Throws away the reports of all the variants.
    GetCapturedStdout();
    clear_failure_state();
}
