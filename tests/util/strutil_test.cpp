/*
 * Table tests for split and the three trim functions. split keeps empty pieces at both ends and
 * between adjacent separators, matches the separator left to right without overlap ("aaa" by "aa"
 * gives "" and "a"), and returns the text whole for an empty separator. Trimming drops space, tab,
 * CR, LF, vertical tab and form feed but keeps byte 0x80, and each function returns the trimmed
 * string.
 */
#include "util/strutil.h"

#include <gtest/gtest.h>

using pieces = std::vector<std::string>;

TEST(Strutil, Split) {
    struct row {
        std::string text, separator;
        pieces expected;
    };
    const row rows[] = {
        {"", "/", {""}},
        {"/", "/", {"", ""}},
        {"abc", "/", {"abc"}},
        {"a,,b", ",", {"a", "", "b"}},
        {",a,", ",", {"", "a", ""}},
        {"aaa", "aa", {"", "a"}},
        {"tag_forest_dark", "_", {"tag", "forest", "dark"}},
        {"kept whole", "", {"kept whole"}},
    };
    for (const auto& r : rows) EXPECT_EQ(split(r.text, r.separator), r.expected) << r.text;
}

TEST(Strutil, Trim) {
    struct row {
        std::string text, both, left, right;
    };
    const row rows[] = {
        {" \t \t", "", "", ""},
        {"", "", "", ""},
        {" a b\r\n", "a b", "a b\r\n", " a b"},
        {"\v\fx\x80", "x\x80", "x\x80", "\v\fx\x80"},
    };
    for (const auto& r : rows) {
        std::string s = r.text, l = r.text, rt = r.text;
        EXPECT_EQ(trim_in_place(s), r.both);
        EXPECT_EQ(ltrim_in_place(l), r.left);
        EXPECT_EQ(rtrim_in_place(rt), r.right);
    }
}
