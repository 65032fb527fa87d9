/*
 * Tests how commandline splits program arguments into options. Each dash word starts an option,
 * even "-" and "-5", and the words after it become its values. Words before the first option go
 * under the empty name, and a repeated option keeps only its last values. A table of cases is
 * parsed through a helper that adds a program name, then every expected option is checked through
 * has_arg, get_args and get_arg, and every absent name must give nothing.
 */
#include "util/commandline.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using words = std::vector<std::string>;

// Builds argv as a program receives it: index 0 holds a program name, so init sees the test words
// from index 1 on. The pointers point into args, which outlives the init call.
commandline parse(const words& args) {
    std::vector<const char*> argv{"ossaway"};
    for (const auto& a : args) argv.push_back(a.c_str());
    commandline command;
    command.init(static_cast<int>(argv.size()), argv.data());
    return command;
}

struct parse_case {
    const char* what;
    words args;
    // Every option that must be present with exactly these values.
    std::map<std::string, words> present;
    // Names that must not be found, such as the same option without its dash or in other letter
    // case.
    words absent;
};

}  // namespace

TEST(Commandline, ParsesWordsIntoOptions) {
    const parse_case cases[] = {
        {"no arguments", {}, {{"", {}}}, {"-x", "-goslow", "x"}},
        {"words before the first option",
         {"a", "b", "-x", "c"},
         {{"", {"a", "b"}}, {"-x", {"c"}}},
         {}},
        {"option at the end",
         {"-skip-starter"},
         {{"", {}}, {"-skip-starter", {}}},
         {"skip-starter"}},
        {"repeated option keeps its last values",
         {"-x", "1", "-y", "-x", "2", "3"},
         {{"-x", {"2", "3"}}, {"-y", {}}},
         {"x"}},
        {"last occurrence without values", {"-res", "800x600", "-res"}, {{"-res", {}}}, {}},
        {"several values",
         {"-dumpreplay", "run.rec", "10", "20"},
         {{"-dumpreplay", {"run.rec", "10", "20"}}},
         {}},
        {"lone dash and negative number", {"-", "-5"}, {{"-", {}}, {"-5", {}}}, {}},
        {"empty word is a value", {"-x", ""}, {{"-x", {""}}}, {}},
        {"case matters", {"-Res", "1"}, {{"-Res", {"1"}}}, {"-res"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        commandline command = parse(c.args);
        for (const auto& [name, values] : c.present) {
            EXPECT_TRUE(command.has_arg(name)) << name;
            EXPECT_EQ(command.get_args(name), values) << name;
            // get_arg gives the first value, or "" when the option has none, as with "-res" given
            // last without values.
            EXPECT_EQ(command.get_arg(name), values.empty() ? "" : values.front()) << name;
        }
        for (const auto& name : c.absent) {
            EXPECT_FALSE(command.has_arg(name)) << name;
            EXPECT_EQ(command.get_arg(name), "");
            EXPECT_TRUE(command.get_args(name).empty());
        }
    }
}
