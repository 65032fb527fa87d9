/*
 * Tests the binary record that fput_lua_object writes for a Lua value and that fget_lua_object
 * reads back, along with the indented text form and the two skip functions used for look-ahead.
 * The helpers in the unnamed namespace write into binary string streams and capture standard
 * output, so each test can compare bytes, the change in stack height, the stream's state and the
 * exact warning or fatal lines. A record is an int tag followed by its payload, and a table is a
 * count followed by key and value records. The reader tests check that one value is always pushed,
 * even from cut, hostile, unseekable or random input. The skip tests check that skipping stops
 * where a read would, but writes nothing.
 */
#include "util/lua_value_record.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <sstream>
#include <string>

#include "support/lua_test_state.h"
#include "util/filehelp.h"

namespace {

// Lua-side deep comparison, so round trips compare whole structures.
const char* const deep_equal_code = R"(
function deep_equal(a, b)
  if type(a) ~= type(b) then return false end
  if type(a) ~= "table" then return a == b end
  for k, v in pairs(a) do if not deep_equal(v, b[k]) then return false end end
  for k in pairs(b) do if a[k] == nil then return false end end
  return true
end)";

// Binary mode keeps every byte as written, so a record can be compared with a layout built byte by
// byte.
std::string record_of(lua_State* L, int index) {
    std::ostringstream out(std::ios::binary);
    fput_lua_object(L, index, out);
    return out.str();
}

// Each int becomes one char, so bytes({1, 0, 0, 0}) spells the four-byte tag 1 exactly as the
// samples below expect it.
std::string bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values) s += static_cast<char>(v);
    return s;
}

// Encodes with fput_int itself, so layouts built from it match whatever byte order the writer
// uses.
std::string int_record(std::int32_t v) {
    std::ostringstream out(std::ios::binary);
    fput_int(out, v);
    return out.str();
}

// Same as int_record, but for a double written by fput_double.
std::string double_record(double v) {
    std::ostringstream out(std::ios::binary);
    fput_double(out, v);
    return out.str();
}

// pushed is the change in stack height, stream_ok is the input stream's state after the read, and
// log is the standard output captured during it.
struct read_result {
    int pushed;
    bool stream_ok;
    std::string log;
};

// Reads one record from data with the value left on the stack at -1.
read_result read_record(lua_State* L, const std::string& data) {
    std::istringstream in(data, std::ios::binary);
    // The height is taken before the read so that pushed counts only what the reader added.
    int top = lua_gettop(L);
    testing::internal::CaptureStdout();
    fget_lua_object(L, in);
    std::string log = testing::internal::GetCapturedStdout();
    // A stream converts to false once failbit or badbit is set, which is how the reader signals a
    // damaged record.
    return {lua_gettop(L) - top, static_cast<bool>(in), log};
}

// Writes the value on top with the named writer (binary, or "... plaintext"); returns what
// it logged.
std::string write_logged(lua_State* L, const std::string& writer, std::ostream& out) {
    testing::internal::CaptureStdout();
    // Any name ending in "plaintext" picks the text writer at indent 0; every other name picks the
    // binary writer.
    if (writer.ends_with("plaintext"))
        fput_lua_object_plaintext(L, -1, out, 0);
    else
        fput_lua_object(L, -1, out);
    return testing::internal::GetCapturedStdout();
}

}  // namespace

TEST(LuaValueRecord, ByteLayoutOfSamples) {
    lua_test_state L;
    // Worked layout for {a = true}: table tag 5, one pair, key tag 4 with length 1 and the byte
    // 'a', then boolean tag 1 with payload 1, which gives 25 bytes. The text 'ab\0cd' is recorded
    // as length 2 and "ab", so the writer keeps only the bytes before the zero.
    struct sample {
        const char* expression;
        std::string record;
    } samples[] = {
        {"nil", bytes({0, 0, 0, 0})},
        {"true", bytes({1, 0, 0, 0, 1, 0, 0, 0})},
        {"false", bytes({1, 0, 0, 0, 0, 0, 0, 0})},
        {"{}", bytes({5, 0, 0, 0, 0, 0, 0, 0})},
        {"1.0", int_record(3) + double_record(1.0)},
        {"'ab\\0cd'", bytes({4, 0, 0, 0, 2, 0, 0, 0, 'a', 'b'})},
        {"{a = true}",
         bytes({5, 0, 0, 0, 1, 0, 0, 0, 4, 0, 0, 0, 1, 0, 0, 0, 'a', 1, 0, 0, 0, 1, 0, 0, 0})},
    };
    for (const auto& s : samples) {
        SCOPED_TRACE(s.expression);
        L.push(s.expression);
        EXPECT_EQ(record_of(L, -1), s.record);
        // Writing leaves the stack as it was, so only the pushed sample is on it.
        EXPECT_EQ(lua_gettop(L), 1);
        lua_pop(L, 1);
    }
    // No value at all: the bare tag -1, reported.
    testing::internal::CaptureStdout();
    // With the stack empty, index -1 names no value, and the writer still emits a tag, -1,
    // together with a warning.
    EXPECT_EQ(record_of(L, -1), int_record(-1));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "! fput lua object warning: unsupported object type -1\n");
}

TEST(LuaValueRecord, RoundTripKeepsStructure) {
    lua_test_state L;
    ASSERT_TRUE(L.run(deep_equal_code));
    const char* values[] = {
        "{x = 1.5, name = 'sprite', flags = {true, false, 3}, [2.25] = 'y', [true] = {}}",
        "{{{{1}}}, list = {'a', 'b', 'c'}, n = -0.125}",
        "'plain text'",
        "42",
    };
    for (const char* v : values) {
        SCOPED_TRACE(v);
        L.push(v);
        // The value sits at index 1; the read copy lands at index 2, and deep_equal compares the
        // two.
        std::string record = record_of(L, 1);
        auto r = read_record(L, record);
        EXPECT_EQ(r.pushed, 1);
        EXPECT_TRUE(r.stream_ok);
        lua_getglobal(L, "deep_equal");
        lua_pushvalue(L, 1);
        lua_pushvalue(L, 2);
        // deep_equal takes two arguments and leaves one result; settop(0) then clears the
        // original, the copy and the result for the next value.
        ASSERT_EQ(lua_pcall(L, 2, 1, 0), 0);
        EXPECT_TRUE(lua_toboolean(L, -1));
        lua_settop(L, 0);
    }
}

TEST(LuaValueRecord, TablesAreStoredByValue) {
    lua_test_state L;
    ASSERT_TRUE(L.run("shared = {1, 2}; outer = {a = shared, b = shared}"));
    lua_getglobal(L, "outer");
    // The shared subtable is written out twice, so the copy holds two distinct tables with equal
    // contents. lua_setglobal pops the copy that read_record pushed.
    read_record(L, record_of(L, -1));
    lua_setglobal(L, "copy");
    ASSERT_TRUE(L.run("assert(copy.a ~= copy.b and copy.a[2] == 2 and copy.b[1] == 1)"));
}

TEST(LuaValueRecord, WritesTheValueAtTheGivenPosition) {
    lua_test_state L;
    L.push("{a = true}");
    L.push("'on top'");
    // Index 1 is {a = true}, 25 bytes by the layout above. With two values on the stack, -2 names
    // the same slot.
    EXPECT_EQ(record_of(L, 1).size(), 25u);
    EXPECT_EQ(record_of(L, -2).size(), 25u);
    EXPECT_EQ(lua_gettop(L), 2);
}

TEST(LuaValueRecord, UnsupportedTypesAreWarnedAndReadAsAbsent) {
    lua_test_state L;
    // Tag 6 is Lua's function type. The writer records the tag and warns, and the reader warns
    // again and drops the pair, so only k survives.
    L.push("{f = print, k = 1}");
    testing::internal::CaptureStdout();
    std::string record = record_of(L, -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "! fput lua object warning: unsupported object type 6\n");
    auto r = read_record(L, record);
    EXPECT_EQ(r.log, "! fget lua object warning: unsupported object type 6\n");
    EXPECT_TRUE(r.stream_ok);
    lua_setglobal(L, "copy");
    ASSERT_TRUE(L.run("assert(copy.f == nil and copy.k == 1)"));

    // A boolean payload other than 0 or 1 still means true.
    read_record(L, bytes({1, 0, 0, 0, 7, 0, 0, 0}));
    EXPECT_TRUE(lua_isboolean(L, -1) && lua_toboolean(L, -1));
}

// Entries and the closing brace are indented three spaces per level, starting from the given
// level. The opening brace follows the key, and every entry ends with a comma.
TEST(LuaValueRecord, TextForm) {
    lua_test_state L;
    L.push("{x = 1.5}");
    std::ostringstream out;
    fput_lua_object_plaintext(L, -1, out, 0);
    EXPECT_EQ(out.str(), "{\n[\"x\"] = 1.5,\n}");
    lua_pop(L, 1);

    L.push("{t = {b = false}}");
    // Clears the stream's contents so it can be reused for the second case.
    out.str("");
    fput_lua_object_plaintext(L, -1, out, 1);
    EXPECT_EQ(out.str(), "{\n   [\"t\"] = {\n      [\"b\"] = false,\n      },\n   }");
    EXPECT_EQ(lua_gettop(L), 1);
}

TEST(LuaValueRecord, SelfReferenceIsWrittenAsNil) {
    lua_test_state L;
    // Both loop.self and child.up point back to a table that is still being written, and each is
    // written as nil.
    ASSERT_TRUE(L.run("loop = {name = 'a'}; loop.self = loop; loop.child = {up = loop}"));
    lua_getglobal(L, "loop");
    testing::internal::CaptureStdout();
    std::string record = record_of(L, -1);
    std::ostringstream text;
    fput_lua_object_plaintext(L, -1, text, 0);
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("! fput lua object warning: table contains itself, writing nil"),
              std::string::npos);
    EXPECT_NE(text.str().find("[\"self\"] = nil,"), std::string::npos);
    auto r = read_record(L, record);
    EXPECT_EQ(r.pushed, 1);
    EXPECT_TRUE(r.stream_ok);
    lua_setglobal(L, "copy");
    ASSERT_TRUE(L.run("assert(copy.name == 'a' and copy.self == nil and copy.child.up == nil)"));
}

TEST(LuaValueRecord, WriterStopsAtMaximumDepth) {
    lua_test_state L;
    // A chain of 101 tables is written 64 deep with nil below, so the copy counts 64 links.
    ASSERT_TRUE(L.run("deep = {}; local t = deep; for i = 1, 100 do t.next = {}; t = t.next end"));
    lua_getglobal(L, "deep");
    testing::internal::CaptureStdout();
    std::string record = record_of(L, -1);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("nested deeper than 64"),
              std::string::npos);
    auto r = read_record(L, record);
    EXPECT_TRUE(r.stream_ok);
    lua_setglobal(L, "copy");
    ASSERT_TRUE(
        L.run("local n, t = 0, copy; while t do n = n + 1; t = t.next end; assert(n == 64, n)"));
}

// A table held twice at every level: 2^(levels+1) - 1 tables on the way down, each written.
void push_doubling_table(lua_test_state& L, int levels) {
    // Each step builds {t, t}, so memory holds only levels + 1 tables while the written tree holds
    // 2^(levels+1) - 1. For 10 levels that is 2047 tables, under the 65536 bound, so nothing is
    // logged.
    ASSERT_TRUE(L.run("local t = {x = 1}; for i = 1, " + std::to_string(levels) +
                      " do t = {t, t} end; doubling = t"));
    lua_getglobal(L, "doubling");
}

TEST(LuaValueRecord, ATableHeldTwiceAtEveryLevelIsWrittenUpToTheBoundAndRefusedPastIt) {
    lua_test_state L;
    push_doubling_table(L, 10);
    testing::internal::CaptureStdout();
    std::ostringstream small(std::ios::binary);
    fput_lua_object(L, -1, small);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(small.good());
    lua_pop(L, 1);

    // 2^61 tables within the depth bound, and 2^101 past it: refused after the bound, each
    // warning once, in linear time.
    for (int levels : {60, 100}) {
        push_doubling_table(L, levels);
        for (const char* writer : {"fput lua object", "fput lua object plaintext"}) {
            SCOPED_TRACE(std::string(writer) + " of " + std::to_string(levels) + " levels");
            std::ostringstream out(std::ios::binary);
            const std::string logged = write_logged(L, writer, out);
            // The writer refuses by setting failbit on its output stream.
            EXPECT_TRUE(out.fail());
            std::string expected;
            // At 100 levels the depth bound is passed, so the depth warning comes before the fatal
            // count line. At 60 levels the depth stays within 64 and only the count is refused.
            if (levels > 64)
                expected = "! " + std::string(writer) +
                           " warning: tables nested deeper than 64, writing nil\n";
            expected +=
                "* " + std::string(writer) + " fatal: more than 65536 tables, not writing\n";
            EXPECT_EQ(logged, expected);
            EXPECT_EQ(lua_gettop(L), 1);
        }
        lua_pop(L, 1);
    }
}

TEST(LuaValueRecord, AValueWhoseTextsPassTheBoundIsRefused) {
    lua_test_state L;
    // One text of 256 KiB held 100 times: 25 MiB to write.
    ASSERT_TRUE(
        L.run("local text = string.rep('x', 2 ^ 18); wide = {}; "
              "for i = 1, 100 do wide[i] = text end"));
    lua_getglobal(L, "wide");
    for (const char* writer : {"fput lua object", "fput lua object plaintext"}) {
        SCOPED_TRACE(writer);
        std::ostringstream out(std::ios::binary);
        const std::string logged = write_logged(L, writer, out);
        EXPECT_TRUE(out.fail());
        EXPECT_EQ(logged, "* " + std::string(writer) +
                              " fatal: more than 16777216 bytes of text, not writing\n");
        // The refused output stays under 32 MiB, so the writer stops short of writing all the
        // text.
        EXPECT_LT(out.str().size(), std::size_t(1) << 25);
        EXPECT_EQ(lua_gettop(L), 1);
    }
}

TEST(LuaValueRecord, ReaderSurvivesCutsAtEveryOffset) {
    lua_test_state L;
    L.push("{x = 1.5, name = 'sprite', flags = {true, false, 3}, sub = {deeper = {'z'}}}");
    std::string record = record_of(L, -1);
    lua_pop(L, 1);
    // Every strict prefix, including the empty one, is cut. The reader still pushes one value,
    // fails the stream and says the record is damaged.
    for (size_t cut = 0; cut < record.size(); ++cut) {
        SCOPED_TRACE(cut);
        auto r = read_record(L, record.substr(0, cut));
        EXPECT_EQ(r.pushed, 1);
        EXPECT_FALSE(r.stream_ok);
        EXPECT_NE(r.log.find("* fget lua object fatal: damaged record"), std::string::npos);
        lua_pop(L, 1);
    }
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST(LuaValueRecord, ReaderRejectsHostileRecords) {
    lua_test_state L;
    std::string deep;
    // Each level is a table tag, one pair and the number key 1.0, whose value is the next table,
    // giving 200 levels with the innermost value missing.
    for (int i = 0; i < 200; ++i)
        deep += int_record(5) + int_record(1) + int_record(3) + double_record(1);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct hostile {
        const char* what;
        std::string data;
        bool stream_ok;
    } cases[] = {
        {"huge table count", int_record(5) + int_record(-1) + int_record(0), false},
        {"count beyond data", int_record(5) + int_record(1000) + int_record(0), false},
        {"huge string length", int_record(4) + int_record(0x7fffffff) + "abc", false},
        {"negative string length", int_record(4) + int_record(-5) + "abc", false},
        {"nesting far too deep", deep, false},
        {"NaN key is skipped",
         int_record(5) + int_record(1) + int_record(3) + double_record(nan) + int_record(0), true},
        {"nil key is skipped", int_record(5) + int_record(1) + int_record(0) + int_record(0), true},
        {"unknown tag", int_record(12345), true},
        {"a record longer than its bound",
         int_record(4) + int_record(20000000) + std::string(20000000, 'x'), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto r = read_record(L, c.data);
        EXPECT_EQ(r.pushed, 1);
        EXPECT_EQ(r.stream_ok, c.stream_ok);
        EXPECT_FALSE(r.log.empty());
        lua_pop(L, 1);
    }
}

TEST(LuaValueRecord, ReaderSurvivesRandomBytes) {
    lua_test_state L;
    // The fixed seed makes every round repeat exactly. Payload bytes from 0 to 7 form small ints
    // that often hit real tags and lengths.
    std::mt19937 random(2002);
    for (int round = 0; round < 2000; ++round) {
        // Start most inputs with a table tag so the reader gets past the first record.
        std::string data = int_record(round % 2 ? 5 : 4);
        int length = static_cast<int>(random() % 64);
        for (int i = 0; i < length; ++i) data += static_cast<char>(random() % 8);
        auto r = read_record(L, data);
        ASSERT_EQ(r.pushed, 1) << round;
        lua_pop(L, 1);
    }
}

namespace {
// A stream that cannot tell its size or position, like a pipe.
class unseekable_buffer : public std::streambuf {
  public:
    // Only the get area is set up. The default seekoff and seekpos of std::streambuf report
    // failure, so the reader cannot learn the size or position.
    explicit unseekable_buffer(std::string data) : data(std::move(data)) {
        setg(this->data.data(), this->data.data(), this->data.data() + this->data.size());
    }

  private:
    std::string data;
};

// The look ahead passes a record the way the reader reads it, without making its value: a
// whole record, one cut by the stream's end, and one that breaks a bound are told apart.
TEST(LuaValueRecord, SkippingTellsAWholeRecordFromACutAndADamagedOne) {
    const auto ints = [](std::initializer_list<int> values) {
        std::ostringstream out;
        for (const int value : values) fput_int(out, value);
        return out.str();
    };
    const struct {
        const char* name;
        std::string bytes;
        lua_record_extent::kind outcome;
        std::string problem;
    } rows[] = {
        {"nil", ints({0}), lua_record_extent::whole, ""},
        {"a table of a text", ints({5, 1, 3, 0, 0, 4, 1}) + "x", lua_record_extent::whole, ""},
        {"cut inside a tag", std::string("\5\0", 2), lua_record_extent::cut, "record cut short"},
        {"a text longer than what is left", ints({4, 100}) + "abc", lua_record_extent::cut,
         "string length beyond the data"},
        {"a table longer than what is left", ints({5, 50, 0}), lua_record_extent::cut,
         "table size beyond the data"},
        {"a negative text length", ints({4, -5}) + "abc", lua_record_extent::damaged,
         "string length beyond the data"},
        {"a table count beyond any bound", ints({5, 0x7fffff00, 0}), lua_record_extent::damaged,
         "table size beyond the data"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        std::istringstream in(r.bytes);
        // Takes no lua_State, so the skip only walks the bytes and builds no value.
        const lua_record_extent extent = fskip_lua_object_extent(in);
        EXPECT_EQ(extent.outcome, r.outcome);
        EXPECT_EQ(extent.problem, r.problem);
    }
}

}  // namespace

TEST(LuaValueRecord, ReaderOfUnseekableStreamStillStops) {
    lua_test_state L;
    const std::string inputs[] = {
        int_record(5) + int_record(1 << 20) + int_record(0) + int_record(0),
        int_record(4) + int_record(1 << 27) + "short",
        int_record(5) + int_record(1) + int_record(4) + int_record(1) + "a" + int_record(1) +
            int_record(1),
    };
    for (size_t i = 0; i < std::size(inputs); ++i) {
        SCOPED_TRACE(i);
        unseekable_buffer buffer(inputs[i]);
        std::istream in(&buffer);
        testing::internal::CaptureStdout();
        fget_lua_object(L, in);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(lua_gettop(L), 1);
        // Only the whole third record leaves the stream good.
        EXPECT_EQ(static_cast<bool>(in), i == 2);
        // A cut table still comes back as a table; the cut text of the second input does not.
        EXPECT_EQ(lua_istable(L, -1), i != 1);
        lua_pop(L, 1);
    }
}

// A long list held by many tables costs its length each time it is met: bounded by values
// written, not only by tables and text.
TEST(LuaValueRecord, AValueHoldingMoreValuesThanTheBoundIsRefused) {
    lua_test_state L;
    ASSERT_TRUE(
        L.run("local list = {}; for i = 1, 100000 do list[i] = i end; "
              "wide = {}; for i = 1, 200 do wide[i] = {list, list} end"));
    // 200 entries each hold the 100,000-value list twice, so 40 million values are met. That is
    // past 1,048,576, while only 402 tables and no text are involved.
    lua_getglobal(L, "wide");
    for (const char* writer : {"fput lua object", "fput lua object plaintext"}) {
        SCOPED_TRACE(writer);
        std::ostringstream out(std::ios::binary);
        const std::string logged = write_logged(L, writer, out);
        EXPECT_TRUE(out.fail());
        EXPECT_EQ(logged,
                  "* " + std::string(writer) + " fatal: more than 1048576 values, not writing\n");
        EXPECT_EQ(lua_gettop(L), 1);
    }
}

// Skipping a record, as a playback does when it looks ahead, reads exactly what a read would
// (stopping at the same place, failing where it fails) but writes no line: the record is read
// again later, and only that read reports.
TEST(LuaValueRecord, SkippingARecordStopsWhereAReadStopsAndSaysNothing) {
    lua_test_state L;
    L.push("{x = 1.5, name = 'sprite', flags = {true, false, 3}, f = print}");
    testing::internal::CaptureStdout();
    const std::string whole = record_of(L, -1);
    testing::internal::GetCapturedStdout();
    lua_pop(L, 1);
    // 77 marks where the next record begins. A whole record, an unknown tag and a table whose nil
    // key is skipped should all end right before it.
    const std::string records[] = {
        whole + int_record(77),
        whole.substr(0, whole.size() / 2),
        int_record(12345) + int_record(77),
        int_record(5) + int_record(1) + int_record(0) + int_record(0) + int_record(77),
        int_record(4) + int_record(-5) + "abc",
    };
    for (const std::string& data : records) {
        SCOPED_TRACE(data.size());
        std::istringstream read_in(data, std::ios::binary);
        testing::internal::CaptureStdout();
        fget_lua_object(L, read_in);
        testing::internal::GetCapturedStdout();
        lua_pop(L, 1);
        std::istringstream skip_in(data, std::ios::binary);
        testing::internal::CaptureStdout();
        const bool whole_record = fskip_lua_object(skip_in);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        // Skip reports a whole record exactly when the read left its stream good.
        EXPECT_EQ(whole_record, static_cast<bool>(read_in));
        EXPECT_EQ(static_cast<bool>(skip_in), static_cast<bool>(read_in));
        if (whole_record) {
            // Reading the marker next proves that the skip consumed exactly the record's bytes.
            // For an unknown tag, that is the tag alone.
            EXPECT_EQ(fget_int(skip_in), 77);
        }
    }
    EXPECT_EQ(lua_gettop(L), 0);
}
