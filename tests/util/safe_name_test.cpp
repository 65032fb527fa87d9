/*
 * Table of names that is_safe_relative_name accepts or refuses. The refused names are empty,
 * absolute, hold a ".." component or a NUL byte, exceed 4096 characters, or nest folders very
 * deeply. Dots inside a component, a leading "./" and components merely starting with ".." are
 * accepted.
 */
#include "util/safe_name.h"

#include <gtest/gtest.h>

TEST(SafeName, Table) {
    const std::pair<std::string, bool> rows[] = {
        {"area1", true},
        {"world/area1/places.dat", true},
        {"a..b", true},
        {"..a/b", true},
        {"./x", true},
        {"", false},
        {"/etc/passwd", false},
        {"..", false},
        {"../x", false},
        {"a/../b", false},
        {"a/..", false},
        {std::string("a\0b", 3), false},
        {std::string(4096, 'a'), true},
        {std::string(4097, 'a'), false},
        // 100,000 nested folders: refused before any is made.
        {[] {
             std::string n;
             // Each "ab/" adds one folder level, and the 300,000 characters also far exceed the
             // 4096-character bound.
             for (int i = 0; i < 100000; ++i) n += "ab/";
             return n;
         }(),
         false},
    };
    for (const auto& [name, safe] : rows) EXPECT_EQ(is_safe_relative_name(name), safe) << name;
}
