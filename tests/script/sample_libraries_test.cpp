// The sample game's own script libraries, run through the engine as the game runs them.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "script_api/game.h"
#include "script/game_call.h"
#include "script/game_rn.h"
#include "script_fixture.h"

namespace {
// Source folder of the sample libraries; SetUp copies every file in it, while the tests below
// check the nine they name.
const std::filesystem::path sample_lib_folder =
    std::filesystem::path(OSSAWAY_SOURCE_DIR) / "sample" / "game" / "lib";
}

class sample_libraries : public script_fixture {
  protected:
    void SetUp() override {
        script_fixture::SetUp();
        // Streams come first: the rn library's checks draw through RN and look for RN_pop_stream.
        game::init_RN();
        // Each file is read whole and written under game/lib/, the name the LIB table is keyed by
        // in the first test, before register_callbacks runs.
        for (const auto& entry : std::filesystem::directory_iterator(sample_lib_folder)) {
            std::ifstream in(entry.path());
            std::stringstream text;
            text << in.rdbuf();
            write("game/lib/" + entry.path().filename().string(), text.str());
        }
        game::register_callbacks(L);
        // Taken here so that each test's own take_log sees only what its calls logged, as the
        // traceback test's log[0] relies on.
        registration_log = take_log();
    }
    std::vector<std::string> registration_log;
};

TEST_F(sample_libraries, all_nine_run_cleanly_and_define_get_error) {
    // Registration logs exactly one line, for the error function it sets.
    EXPECT_EQ(registration_log, std::vector<std::string>{"- set error fn id: 1"});
    // LIB marks each library loaded with true; get_error puts the message over a traceback, and a
    // table error object, which has no text, becomes a placeholder.
    run_lua(R"(
        for _, name in ipairs{'std', 'rn', 'debug', 'class', 'matrix', 'color', 'memoize',
                              'bitops', 'crc32'} do
            assert(LIB['game/lib/' .. name .. '.lua'] == true, name)
        end
        local text = get_error('boom')
        assert(text:find('^boom\nstack traceback:'), text)
        assert(get_error({}):find('^%(error object is a table value%)'))
    )");
}

TEST_F(sample_libraries, a_script_error_is_reported_with_its_traceback) {
    // Level 0 makes error add no position, so the message line is exactly 'fell over'.
    run_lua("explore = {update = function() error('fell over', 0) end}");
    ASSERT_TRUE(call_script("explore", "update"));
    std::vector<std::string> log = take_log();
    ASSERT_GE(log.size(), 4u);
    // The first line names the table, the method and its argument count; the message and the
    // traceback follow it.
    EXPECT_EQ(log[0], "! game call warning: error calling method explore.update (has 0 params)");
    // The traceback goes on in continuation lines, one call level a line, without its tabs.
    EXPECT_EQ(log[1], "! --- fell over");
    EXPECT_EQ(log[2], "--- stack traceback:");
    EXPECT_EQ(log[3], "--- [C]: in function 'error'");
    // rfind from position 0 tests for the prefix: every line from the traceback heading on keeps
    // "--- " and has no tab left.
    for (size_t i = 2; i < log.size(); ++i) {
        EXPECT_EQ(log[i].rfind("--- ", 0), 0u) << log[i];
        EXPECT_EQ(log[i].find('\t'), std::string::npos) << log[i];
    }
}

// In bitops results are 32-bit unsigned: tobit(-1) is 0xffffffff, a shift by 32 leaves 0 and a
// negative shift goes the other way, so rshift(8, -1) is 16; std.round moves halves away from
// zero, so -2.5 gives -3.
TEST_F(sample_libraries, each_library_does_what_its_name_says) {
    // In the memoize check, f(1, nil) counts a call and its repeat is cached; the first f(0 / 0)
    // counts and the second is cached although NaN equals nothing; f(1) counts apart from f(1,
    // nil): three calls in all. crc32 of '123456789' is the CRC-32 check value, and starting
    // '6789' from crc32('12345') must give the same sum.
    const char* checks[] = {
        // std
        R"(local t = {b = 1, a = 2, [3] = true}
           assert(std.count(t) == 3 and std.copy(t) ~= t and std.copy(t).b == 1)
           local keys = std.keys(t)
           assert(keys[1] == 3 and keys[2] == 'a' and keys[3] == 'b')
           assert(std.contains({1, 2}, 2) and not std.contains({}, 1))
           assert(std.clamp(5, 0, 3) == 3 and std.round(-2.5) == -3 and std.round(2.4) == 2))",
        // rn
        R"(for _ = 1, 1000 do
               local i = rn.int(3, 5)
               assert(i == 3 or i == 4 or i == 5)
               local x = rn.range(-1, 1)
               assert(x >= -1 and x <= 1)
           end
           local a = rn.with_seed(42, function() return rn.shuffle({1, 2, 3, 4, 5, 6}) end)
           local b = rn.with_seed(42, function() return rn.shuffle({1, 2, 3, 4, 5, 6}) end)
           assert(table.concat(a) == table.concat(b))
           assert(rn.choose({}) == nil and rn.choose({'only'}) == 'only')
           assert(not pcall(rn.with_seed, 1, error, 'x'))
           assert(RN_pop_stream and #tostring(RN()) > 0))",
        // debug
        R"(local t = {name = 'x', list = {1, 2}}
           t.self = t
           local text = debug.dump(t)
           assert(text:find('name = "x"') and text:find('self = <cycle>'), text)
           assert(debug.dump({{{}}}, 1) == '{\n  [1] = {...},\n}')
           assert(debug.traceback and debug.dump(5) == '5'))",
        // class
        R"(local Point = class()
           function Point:init(x, y) self.x, self.y = x, y end
           function Point:sum() return self.x + self.y end
           local Point3 = class(Point)
           function Point3:init(x, y, z) Point.init(self, x, y) self.z = z end
           local p = Point3(1, 2, 3)
           assert(p:sum() == 3 and p.z == 3 and Point3.super == Point)
           assert(is_instance(p, Point) and is_instance(p, Point3))
           assert(not is_instance(Point.new(1, 1), Point3) and not is_instance(5, Point)))",
        // matrix
        R"(local m = matrix.multiply(matrix.translation(1, 2, 3), matrix.rotation(0, 0, 1, math.pi / 2))
           local x, y, z = matrix.apply(m, 1, 0, 0)
           assert(math.abs(x - 1) < 1e-12 and math.abs(y - 3) < 1e-12 and z == 3)
           assert(matrix.near(matrix.multiply(matrix.identity(), m), m))
           assert(matrix.near(matrix.transpose(matrix.transpose(m)), m))
           assert(matrix.near(matrix.rotation(0, 0, 0, 1), matrix.identity()))
           local dx, dy, dz = matrix.apply_direction(matrix.scaling(2, 3, 4), 1, 1, 1)
           assert(dx == 2 and dy == 3 and dz == 4))",
        // color
        R"(local c = color.from_hex('#ff8000cc')
           assert(c.r == 1 and c.b == 0 and math.abs(c.g - 128 / 255) < 1e-12)
           assert(color.to_hex(c, true) == 'ff8000cc' and color.to_hex(c) == 'ff8000')
           assert(color.from_hex('12345') == nil and color.from_hex('gg0000') == nil)
           assert(color.from_hex(7) == nil)
           assert(color.to_hex(color.from_hsv(1 / 3, 1, 1)) == '00ff00')
           assert(color.to_hex(color.lerp(color.new(0, 0, 0), color.new(1, 1, 1), 0.5)) == '808080')
           local t = color.set_fields({}, 'tint', color.new(0.1, 0.2, 0.3))
           assert(t.tint_r == 0.1 and t.tint_a == 1))",
        // memoize
        R"(local calls = 0
           local f = memoize(function(a, b) calls = calls + 1 return a, b, nil end)
           local r1, r2, r3 = f(1, nil)
           local s1, s2 = f(1, nil)
           f(0 / 0) f(0 / 0) f(1)
           assert(r1 == 1 and r2 == nil and s1 == 1 and select('#', f(1, nil)) == 3)
           assert(calls == 3, calls))",
        // bitops
        R"(assert(bitops.band(0xf0f0, 0xff00) == 0xf000 and bitops.bor(1, 2) == 3)
           assert(bitops.bxor(0xffffffff, 0x0f0f0f0f) == 0xf0f0f0f0)
           assert(bitops.bnot(0) == 0xffffffff and bitops.tobit(-1) == 0xffffffff)
           assert(bitops.lshift(0xffffffff, 4) == 0xfffffff0 and bitops.lshift(1, 32) == 0)
           assert(bitops.rshift(0x80000000, 31) == 1 and bitops.rshift(8, -1) == 16)
           assert(bitops.tobit(0 / 0) == 0 and bitops.tobit(math.huge) == 0)
           assert(bitops.btest(6, 2) and not bitops.btest(4, 2)))",
        // crc32
        R"(assert(crc32('123456789') == 0xcbf43926 and crc32('') == 0)
           assert(crc32('6789', crc32('12345')) == crc32('123456789'))
           assert(crc32('The quick brown fox jumps over the lazy dog') == 0x414fa339))",
    };
    // Each check runs as its own chunk, so its locals stay its own; the empty log after all nine
    // means none of them logged anything.
    for (const char* check : checks) run_lua(check);
    EXPECT_TRUE(take_log().empty());
}
