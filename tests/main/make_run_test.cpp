// `make run` builds the game and its packed sample only: a first run must not wait for the
// whole test tree. The Makefile's own command is read back with `make -n`, and the build
// tool lists every command those targets need.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>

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
