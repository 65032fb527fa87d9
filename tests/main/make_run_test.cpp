// The Makefile's commands, read back with `make -n`. `make run` builds the game and its packed
// sample only: a first run must not wait for the whole test tree; the build tool lists every
// command those targets need. A compiler warning fails CI's builds and no one else's.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>

#include "guide_text.h"

using testing::HasSubstr;

namespace {

std::string output_of(const std::string& command) {
    std::string text;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
        pclose(pipe);
    }
    return text;
}

// The targets named after "--target" on the Makefile's build line of `make run`.
std::set<std::string> run_targets() {
    const std::string plan =
        output_of("make -s -n -C '" OSSAWAY_SOURCE_DIR "' run BUILD='" OSSAWAY_BINARY_DIR "' 2>&1");
    std::set<std::string> targets;
    std::istringstream lines(plan);
    for (std::string line; std::getline(lines, line);) {
        const size_t at = line.find("--target ");
        if (line.find("cmake --build") == std::string::npos || at == std::string::npos) continue;
        std::istringstream words(line.substr(at + 9));
        for (std::string word; words >> word;) targets.insert(word);
    }
    return targets;
}

size_t count_lines_with(const std::string& text, const std::string& piece) {
    size_t count = 0;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (line.find(piece) != std::string::npos) ++count;
    return count;
}

}  // namespace

TEST(MakeRun, BuildsOnlyTheGameAndTheSample) {
    const std::set<std::string> targets = run_targets();
    EXPECT_EQ(targets, (std::set<std::string>{"ossaway", "sample_game"}));
    if (std::string(OSSAWAY_GENERATOR) != "Ninja") GTEST_SKIP() << "commands listed by Ninja only";
    std::string names;
    for (const std::string& target : targets) names += " " + target;
    const std::string game = output_of("ninja -C '" OSSAWAY_BINARY_DIR "' -t commands" + names);
    const std::string all = output_of("ninja -C '" OSSAWAY_BINARY_DIR "' -t commands");
    ASSERT_THAT(game, HasSubstr("main.cpp"));
    // The whole tree compiles tests; the game's commands touch none of them.
    EXPECT_GT(count_lines_with(all, "/tests/"), 0u);
    EXPECT_EQ(count_lines_with(game, "/tests/"), 0u);
    EXPECT_EQ(count_lines_with(game, "gtest"), 0u);
}

// Every build's configure line as `make -n` prints it in the environment given (CI=true is
// what .ci/run exports): CI's builds fail on a warning, a newcomer's print it and go on, so a
// newer compiler's new warning cannot stop `make run`.
TEST(MakeBuilds, AWarningFailsCIsBuildsOnly) {
    EXPECT_THAT(folded_readme(),
                HasSubstr("a warning fails CI's builds (`.ci/run` sets `CI=true`, and the make "
                          "targets then build with `-Werror`); elsewhere a warning is printed "
                          "and the build goes on, unless `make WARNINGS_AS_ERRORS=ON` makes it an "
                          "error."));
    const struct {
        const char* environment;
        const char* option;
    } rows[] = {
        {"", "OFF"},                      // a newcomer's make, run or test
        {"CI=true", "ON"},                // CI's
        {"WARNINGS_AS_ERRORS=ON", "ON"},  // asked for by hand
        {"CI=false", "OFF"},              // a CI variable that says no
    };
    // Neither CI's variable nor the settings a make running these tests hands down to others.
    const std::string cleared = "env -u CI -u WARNINGS_AS_ERRORS -u MAKEFLAGS -u MAKEOVERRIDES ";
    for (const auto& row : rows) {
        const std::string plan = output_of(cleared + row.environment +
                                           " make -s -n -C '" OSSAWAY_SOURCE_DIR
                                           "' configure test-asan hostile bench fuzz clang 2>&1");
        // `make`, `make run` and `make test` configure through the first.
        EXPECT_EQ(count_lines_with(plan, "cmake -S "), 6u) << plan;
        EXPECT_EQ(count_lines_with(plan, std::string("-DOSSAWAY_WARNINGS_AS_ERRORS=") + row.option),
                  6u)
            << row.environment << "\n"
            << plan;
    }
}
