/*
 * Checks the Lua table helpers, which read typed values, vectors, colours, face and string lists
 * and string maps from the table on top of a Lua stack, write values into it, and walk a path of
 * nested globals. Most tests push a table literal through lua_test_state and run the getters
 * inside on_table, which captures what they print and fails if the stack height changes, so each
 * getter must leave the stack as it found it. Missing values, values of the wrong type and numbers
 * that are not finite give the default, with or without a printed line. The maphelp readers are
 * then checked on a map that a reader filled.
 */
#include "util/luahelp.h"

#include <gtest/gtest.h>

#include <limits>
#include <set>
#include <string>
#include <vector>

#include "support/lua_test_state.h"
#include "util/maphelp.h"

namespace {

// Runs a getter with the description table on top and checks that the stack is
// left as found; returns what was logged.
template <class Call>
std::string on_table(lua_State* L, Call call) {
    // The height is recorded before the call, so the check after it catches any getter that pushes
    // or pops without restoring the stack.
    int top = lua_gettop(L);
    testing::internal::CaptureStdout();
    call();
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(lua_gettop(L), top);
    return log;
}

// Default colour shared by the colour tests; its alpha of 0.25 shows which components a partial
// description kept from the default.
const vecco<float, 4> grey(0.5f, 0.5f, 0.5f, 0.25f);

}  // namespace

TEST(Luahelp, ScalarGettersFollowLuaTypes) {
    lua_test_state L;
    L.push(
        "{one = 1, word = 'true', f = false, half = '2.5', bad = 'x', three = 3, tenth = 0.1,"
        " flag = true, nul = 'ab\\0cd'}");
    on_table(L, [&] {
        EXPECT_TRUE(luahelp_table_getboolean(L, "one", true));
        // The string 'true' is not a boolean, so the default false comes back, while real booleans
        // (f, flag) are read whatever the default is.
        EXPECT_FALSE(luahelp_table_getboolean(L, "word", false));
        EXPECT_FALSE(luahelp_table_getboolean(L, "f", true));
        EXPECT_TRUE(luahelp_table_getboolean(L, "flag", false));
        // Numeric text converts, so '2.5' reads as 2.5; text that is no number ('x') and a missing
        // key both keep the default 7.
        EXPECT_EQ(luahelp_table_getnumber(L, "half", 0), 2.5);
        EXPECT_EQ(luahelp_table_getnumber(L, "bad", 7), 7);
        EXPECT_EQ(luahelp_table_getnumber(L, "missing", 7), 7);
        // Numbers become their text, 3 as "3" and 0.1 as "0.1", but a boolean is not text and
        // keeps the default "d".
        EXPECT_EQ(luahelp_table_getstring(L, "three", "d"), "3");
        EXPECT_EQ(luahelp_table_getstring(L, "tenth", "d"), "0.1");
        EXPECT_EQ(luahelp_table_getstring(L, "flag", "d"), "d");
        // The value is taken as a C string, so the embedded zero ends it and 'ab\0cd' reads as
        // "ab".
        EXPECT_EQ(luahelp_table_getstring(L, "nul", "d"), "ab");
        // The key is also cut at its first zero byte: the five-byte "one\0x" looks up "one" and
        // reads 1 as "1".
        EXPECT_EQ(luahelp_table_getstring(L, std::string("one\0x", 5), "d"), "1");
    });
}

// Numbers that are not finite in the field they go to are refused where they enter, with one
// line naming the innermost reader, and the default is kept.
TEST(Luahelp, NumbersThatAreNotFiniteKeepTheDefault) {
    lua_test_state L;
    const struct {
        const char* value;
        double number;          // what getnumber gives with the default 7
        const char* component;  // what the colour's red reads as text with the default 0.5
    } cases[] = {
        {"0/0", 7, "0.5"},      {"1/0", 7, "0.5"},       {"-1/0", 7, "0.5"},
        {"'1e309'", 7, "0.5"},  {"1e300", 1e300, "0.5"},  // a double, but beyond a float
        {"-2.5", -2.5, "-2.5"},
    };
    // Each case puts the same value under k for getnumber and under c_r, the red key of colour c,
    // for getfcolor.
    for (const auto& c : cases) {
        L.push(std::string("{k = ") + c.value + ", c_r = " + c.value + "}");
        const std::string log = on_table(L, [&] {
            // Two readers are alive at once; the warning names the inner, later one, "mover test
            // lua init", and never the outer one.
            const luahelp_reader outer("outer kind lua init");
            const luahelp_reader reader("mover test lua init");
            EXPECT_EQ(luahelp_table_getnumber(L, "k", 7), c.number) << c.value;
            EXPECT_EQ(std::to_string(luahelp_table_getfcolor(L, "c", grey)[0]),
                      std::to_string(std::stof(c.component)))
                << c.value;
        });
        // A refusal shows as the default coming back, 7 for the number and 0.5 for red; 1e300
        // passes as a double but not as a float, so only its colour line is expected.
        const bool number_refused = c.number == 7;
        const bool component_refused = std::string(c.component) == "0.5";
        std::string expected;
        if (number_refused)
            expected += "! mover test lua init warning: ``k'' is not a finite number, keeping 7\n";
        if (component_refused)
            expected +=
                "! mover test lua init warning: ``c_r'' is not a finite number, keeping 0.5\n";
        EXPECT_EQ(log, expected) << c.value;
        // Pops this case's table so that the next push is again the only value on the stack.
        lua_pop(L.get(), 1);
    }
    // Outside every reader the line names the getter.
    L.push("{k = 0/0}");
    // Outside any luahelp_reader, the warning line names the getter itself.
    EXPECT_EQ(on_table(L, [&] { luahelp_table_getnumber(L, "k", 1); }),
              "! luahelp table getnumber warning: ``k'' is not a finite number, keeping 1\n");
    lua_pop(L.get(), 1);
}

TEST(Luahelp, GettersGiveDefaultsWhenTopIsNoTable) {
    lua_test_state L;
    // Values of every other Lua type, including the function print, must give every default and
    // print nothing.
    const char* not_tables[] = {"nil", "5", "'text'", "true", "print"};
    for (const char* value : not_tables) {
        SCOPED_TRACE(value);
        L.push(value);
        std::string log = on_table(L, [&] {
            EXPECT_EQ(luahelp_table_getstring(L, "k", "d"), "d");
            EXPECT_EQ(luahelp_table_getnumber(L, "k", 4), 4);
            EXPECT_TRUE(luahelp_table_getboolean(L, "k", true));
            EXPECT_EQ(luahelp_table_getrloc(L, "k", {1.0, 2.0}), (vecco<double, 2>(1.0, 2.0)));
            EXPECT_EQ(luahelp_table_getrpos(L, "k", {1.0, 2.0, 3.0}),
                      (vecco<double, 3>(1.0, 2.0, 3.0)));
            EXPECT_EQ(luahelp_table_getfcolor(L, "k", grey), grey);
            EXPECT_EQ(luahelp_table_getfaces(L, "k"), 0);
            EXPECT_EQ(luahelp_getfaces(L), 0);
            EXPECT_TRUE(luahelp_table_getstrings(L, "k").empty());
            EXPECT_TRUE(luahelp_getstrings(L).empty());
            // The map starts with a stale entry to show that the map reader empties it even when
            // there is no table to read.
            luahelp_string_map map{{"stale", "1"}};
            luahelp_table_getstringmap(L, map);
            EXPECT_TRUE(map.empty());
        });
        EXPECT_EQ(log, "");
        lua_pop(L, 1);
    }
}

TEST(Luahelp, VectorsReadEachComponent) {
    lua_test_state L;
    // Vector components are read from keys made of the name plus _x, _y or _z, each on its own, so
    // p keeps x and y from the default and takes z = 4.
    L.push("{p_z = 4, q_x = '7', q_y = 'no', l_y = 9}");
    on_table(L, [&] {
        const vecco<double, 3> d(1.0, 2.0, 3.0);
        EXPECT_EQ(luahelp_table_getrpos(L, "p", d), (vecco<double, 3>(1.0, 2.0, 4.0)));
        // '7' converts as text and 'no' does not, so q takes x = 7 and keeps y = 2 from the
        // default.
        EXPECT_EQ(luahelp_table_getrpos(L, "q", d), (vecco<double, 3>(7.0, 2.0, 3.0)));
        // A two-component location reads only _x and _y: l keeps x = 5 and takes y = 9.
        EXPECT_EQ(luahelp_table_getrloc(L, "l", {5.0, 6.0}), (vecco<double, 2>(5.0, 9.0)));
    });
}

// Six hex digits give an opaque colour and eight add alpha. Digits that don't parse read as 0
// without a warning. The number 112233 is read as its decimal digits. Text of another length warns
// and falls back to the c_r to c_a keys, each missing one keeping the default. An empty string
// falls back without a warning.
TEST(Luahelp, Colours) {
    lua_test_state L;
    // The value of the hex digits 80, used for green and, in the eight-digit case, for alpha.
    const float h80 = 128.0f / 255.0f;
    struct colour_case {
        const char* table;
        vecco<float, 4> expected;
        bool warns;
    } cases[] = {
        {"{c = 'ff8000'}", {1.0f, h80, 0.0f, 1.0f}, false},
        {"{c = 'FF800080'}", {1.0f, h80, 0.0f, h80}, false},
        {"{c = 'ff80zz'}", {1.0f, h80, 0.0f, 1.0f}, false},
        {"{c = 112233}", {0x11 / 255.0f, 0x22 / 255.0f, 0x33 / 255.0f, 1.0f}, false},
        {"{c = 'abc', c_r = 0.1, c_g = 0.2, c_b = 0.3, c_a = 0.4}", {0.1f, 0.2f, 0.3f, 0.4f}, true},
        {"{c = 0.5, c_r = 1}", {1.0f, 0.5f, 0.5f, 0.25f}, true},
        {"{c = '', c_r = 1, c_g = 0, c_b = 0}", {1.0f, 0.0f, 0.0f, 0.25f}, false},
        {"{}", grey, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        L.push(c.table);
        std::string log =
            on_table(L, [&] { EXPECT_EQ(luahelp_table_getfcolor(L, "c", grey), c.expected); });
        lua_getfield(L, -1, "c");
        // The warning quotes c as text, so the expected line is built from that same value; a
        // missing or non-string c gives empty text.
        std::string text = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
        // Pops both the looked-up c and the case's table.
        lua_pop(L, 2);
        EXPECT_EQ(log, c.warns ? "! luahelp table getfcolor warning: improperly formatted color "
                                 "string ``" +
                                     text + "''\n"
                               : "");
    }
}

TEST(Luahelp, FaceAndStringLists) {
    lua_test_state L;
    L.push("{a = {'top', 'back'}, b = {'top', true}, c = {'Top'}, s = {'b', 'a', 'b', 3}}");
    std::string log;
    // 'top' alone gives 1 and together with 'back' gives 33, so each listed face adds its own
    // value to the result.
    log = on_table(L, [&] { EXPECT_EQ(luahelp_table_getfaces(L, "a"), 33); });
    EXPECT_EQ(log, "");
    // A non-string element is skipped with a warning and the rest still count, so b gives only
    // top's 1.
    log = on_table(L, [&] { EXPECT_EQ(luahelp_table_getfaces(L, "b"), 1); });
    EXPECT_EQ(log, "! luahelp getfaces warning: encountered non-string element, skipping\n");
    // Face names are case-sensitive: 'Top' is unknown, and the line comes from the cube-face
    // lookup rather than from luahelp.
    log = on_table(L, [&] { EXPECT_EQ(luahelp_table_getfaces(L, "c"), 1); });
    EXPECT_EQ(log, "! mesh get cube face fatal: unknown cube face ``Top''\n");
    on_table(L, [&] { EXPECT_EQ(luahelp_table_getfaces(L, "missing"), 0); });
    log = on_table(L, [&] {
        // Strings are collected into a set, so the duplicate 'b' collapses and the number 3 is
        // taken as "3".
        EXPECT_EQ(luahelp_table_getstrings(L, "s"), (std::set<std::string>{"3", "a", "b"}));
    });
    EXPECT_EQ(log, "");
    // Pushes a second table above the first. luahelp_getstrings reads the table on top with no
    // key: the number 1 is kept as "1" and the nested table is skipped with a warning.
    L.push("{1, {}}");
    log = on_table(L, [&] { EXPECT_EQ(luahelp_getstrings(L), (std::set<std::string>{"1"})); });
    EXPECT_EQ(log, "! luahelp getstrings warning: encountered non-string element, skipping\n");
}

TEST(Luahelp, StringMap) {
    lua_test_state L;
    L.push(
        "{alpha = 0.5, text = 'words', shown = true, hidden = false, [1] = 'first',"
        " list = {}, num = '0.5', [2] = 'x', [3] = 'y', [4] = 'z'}");
    luahelp_string_map map;
    on_table(L, [&] { luahelp_table_getstringmap(L, map); });
    // Numbers, and text that reads as a number such as '0.5', are stored as six-decimal text. true
    // becomes "1", false and the nested table are left out, and integer keys become their decimal
    // text.
    EXPECT_EQ(map, (luahelp_string_map{{"1", "first"},
                                       {"2", "x"},
                                       {"3", "y"},
                                       {"4", "z"},
                                       {"alpha", "0.500000"},
                                       {"num", "0.500000"},
                                       {"shown", "1"},
                                       {"text", "words"}}));

    EXPECT_TRUE(maphelp_has_element(map, "shown"));
    // false was never stored, so hidden is absent. An absent key reads as "" from get_string and
    // as the default from get_double, while text that is no number reads as 0.
    EXPECT_FALSE(maphelp_has_element(map, "hidden"));
    EXPECT_EQ(maphelp_get_string(map, "text"), "words");
    EXPECT_EQ(maphelp_get_string(map, "hidden"), "");
    EXPECT_EQ(maphelp_get_double(map, "alpha", 9), 0.5);
    EXPECT_EQ(maphelp_get_double(map, "absent", 9), 9);
    EXPECT_EQ(maphelp_get_double(map, "text", 9), 0);
    // Components missing from the map read as 0 rather than as a default.
    EXPECT_EQ(maphelp_get_rpos({{"p_x", "2"}}, "p"), (vecco<double, 3>(2.0, 0.0, 0.0)));
}

// A reader whose caller refuses a map past a size stops there, leaving the stack as found.
TEST(Luahelp, StringMapStopsPastItsBound) {
    lua_test_state L;
    L.push("{a = 1, b = 2, c = 3, d = {}, e = false}");
    luahelp_string_map map;
    // For bounds 0, 1 and 2 the reader fails and the map holds one entry more than the bound; d
    // and e, a table and false, take no place in the map.
    for (std::size_t bound : {0u, 1u, 2u}) {
        on_table(L, [&] { EXPECT_FALSE(luahelp_table_getstringmap(L, map, bound)); });
        EXPECT_EQ(map.size(), bound + 1);
    }
    // A bound of 3 fits a, b and c exactly, so the reader succeeds.
    on_table(L, [&] { EXPECT_TRUE(luahelp_table_getstringmap(L, map, 3)); });
    EXPECT_EQ(map.size(), 3u);
}

// Keys and texts are measured before they are copied: a huge text stops the reader at once.
TEST(Luahelp, StringMapStopsPastItsBytes) {
    lua_test_state L;
    // A text of 2^24 bytes, far above the 1000-byte bound.
    L.push("{ab = 'xyz', huge = string.rep('z', 2 ^ 24)}");
    luahelp_string_map map;
    const std::size_t max = std::numeric_limits<std::size_t>::max();
    on_table(L, [&] { EXPECT_FALSE(luahelp_table_getstringmap(L, map, max, 1000)); });
    // The reader fails without storing more than the bound allows.
    EXPECT_LE(luahelp_string_map_bytes(map), 1000u);
    L.push("{ab = 'xyz', cd = true, [12] = 'w'}");
    // "ab" "xyz", "cd" and "12" "w": 10 bytes, true counting none.
    on_table(L, [&] { EXPECT_TRUE(luahelp_table_getstringmap(L, map, max, 10)); });
    // The bound of 10 holds because true's text is not counted, yet the stored map holds "1" for
    // cd, so luahelp_string_map_bytes reports 2+3+2+1+2+1 = 11.
    EXPECT_EQ(luahelp_string_map_bytes(map), 11u);
    // This is one byte fewer than the 10 counted, so the same table is refused.
    on_table(L, [&] { EXPECT_FALSE(luahelp_table_getstringmap(L, map, max, 9)); });
}

TEST(Luahelp, Setters) {
    lua_test_state L;
    L.push("{old = 1, gone = 2}");
    on_table(L, [&] {
        // The literal is passed as a C string, so only "ab" is stored, as the Lua check below
        // expects.
        luahelp_table_setstring(L, "s", "ab\0cd");
        luahelp_table_setnumber(L, "n", 2.5);
        luahelp_table_setboolean(L, "b", false);
        // A position is written as p_x, p_y and p_z, the same keys that getrpos reads.
        luahelp_table_setrpos(L, "p", {1.0, 2.0, 3.0});
        luahelp_table_setnewtable(L, "t");
        // Clearing sets the key to nil, so gone disappears while old stays.
        luahelp_table_clear(L, "gone");
    });
    // Pops the table into the global written so that the Lua assertion can check it.
    lua_setglobal(L, "written");
    ASSERT_TRUE(
        L.run("local w = written; assert(w.s == 'ab' and w.n == 2.5 and w.b == false and "
              "w.p_x == 1 and w.p_y == 2 and w.p_z == 3 and type(w.t) == 'table' and "
              "next(w.t) == nil and w.gone == nil and w.old == 1)"));

    L.push("42");
    std::string log = on_table(L, [&] { luahelp_table_setnumber(L, "n", 1); });
    // With a non-table on top, a setter prints a line and changes nothing.
    EXPECT_EQ(log, "* luahelp table setnumber fatal: value on top is not a table, nothing set\n");
}

TEST(Luahelp, PathLookup) {
    lua_test_state L;
    // number is a global that is not a table, for the case that fails at the first segment.
    ASSERT_TRUE(L.run("explore = {view = {camera = {}}, n = 3}; number = 5"));
    struct path_case {
        std::vector<const char*> names;
        int pushed;
        bool table_on_top;
        std::string log;
    } cases[] = {
        {{},
         0,
         false,
         "* luahelp get path table fatal: didn't pass any path segments in, not pushing "
         "anything\n"},
        {{"explore", "view", "camera"}, 1, true, ""},
        {{"number"}, 1, false, "* luahelp get path table fatal: global number isn't a table\n"},
        {{"explore", "view", "missing"},
         2,
         false,
         "! luahelp get path table fatal: couldn't get subpath ``missing''\n"
         "! --- fullpath is: \n! --- ``explore''\n! --- ``view''\n! --- ``missing''\n"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.pushed);
        // The path reader takes a null-terminated array of names, so a terminator is appended to
        // each case.
        c.names.push_back(nullptr);
        testing::internal::CaptureStdout();
        luahelp_get_path_table(L, c.names.data());
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.log);
        // The count depends on where the walk stops: nothing for an empty path, the table alone on
        // success, the non-table global, or the last table found with nil above it when a segment
        // is missing.
        EXPECT_EQ(lua_gettop(L), c.pushed);
        EXPECT_EQ(lua_istable(L, -1), c.table_on_top);
        if (c.pushed == 2) {
            EXPECT_TRUE(lua_istable(L, -2) && lua_isnil(L, -1));
        }
        // Clears what each case pushed so that the next case starts from an empty stack.
        lua_settop(L, 0);
    }
}
