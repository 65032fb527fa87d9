// The Makefile's commands, read back with `make -n`. `make run` builds the game and its packed
// sample only: a first run must not wait for the whole test tree; the build tool lists every
// command those targets need. It installs only what the game's build and run need, not the
// tests' and tools' packages. A compiler warning fails CI's builds and no one else's.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "guide_text.h"
#include "support/temp_folder.h"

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

std::vector<std::string> words_of(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

// The package sets a make target asks the setup script for, as `make -n` prints its call.
std::vector<std::string> package_sets_of(const std::string& target) {
    const std::string plan =
        output_of("env -u MAKEFLAGS -u MAKEOVERRIDES make -s -n -C '" OSSAWAY_SOURCE_DIR "' " +
                  target + " 2>&1");
    std::istringstream lines(plan);
    for (std::string line; std::getline(lines, line);) {
        const std::string script = "tools/install-deps.sh";
        const size_t at = line.find(script);
        if (at != std::string::npos) return words_of(line.substr(at + script.size()));
    }
    return {};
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

// Each target installs the sets of packages that it builds and runs with: a player's `make run`
// asks for the game's alone.
TEST(MakeRun, EachTargetInstallsWhatItNeeds) {
    using sets = std::vector<std::string>;
    const struct {
        const char* target;
        sets wanted;
    } rows[] = {
        {"run", {"game"}},
        {"test", {"game", "tests"}},
        {"test-asan", {"game", "tests"}},
        {"hostile", {"game", "tests"}},
        {"bench", {"game", "tests", "benchmarks"}},
        {"fuzz", {"game", "tests", "clang"}},  // the font target runs under a virtual display
        {"clang", {"game", "tests", "benchmarks", "clang"}},
    };
    for (const auto& row : rows) EXPECT_EQ(package_sets_of(row.target), row.wanted) << row.target;
}

// On a machine where nothing is installed, the game's set asks the package manager for the
// game's build and run only: none of the tests' and tools' packages, about 260 MB that a
// player who wants only the game never uses. The package manager here is a stand-in that
// notes what it is asked for, since this machine has everything installed.
TEST(MakeRun, TheGamesSetAsksForNoTestOrToolPackage) {
    temp_folder dir;
    const std::string asked = dir.file("asked.txt");
    dir.write("bin/dpkg-query", "#!/bin/sh\nexit 1\n");
    dir.write("bin/apt-get",
              "#!/bin/sh\n[ \"$1\" = install ] && echo \"$@\" >> '" + asked + "'\nexit 0\n");
    // A player who is not root installs through sudo, which here runs the stand-in.
    dir.write("bin/sudo", "#!/bin/sh\nexec \"$@\"\n");
    for (const char* tool : {"bin/dpkg-query", "bin/apt-get", "bin/sudo"})
        chmod(dir.file(tool).c_str(), 0755);
    const auto asked_for = [&](const std::string& package_sets) {
        std::remove(asked.c_str());
        EXPECT_EQ(std::system(("PATH='" + dir.file("bin") +
                               "':\"$PATH\" '" OSSAWAY_SOURCE_DIR "/tools/install-deps.sh' " +
                               package_sets + " >/dev/null 2>&1")
                                  .c_str()),
                  0);
        const std::vector<std::string> words = words_of(dir.read("asked.txt"));
        return std::set<std::string>(words.begin(), words.end());
    };
    const std::set<std::string> game = asked_for("game");
    for (const char* needed :
         {"cmake", "g++", "libsdl1.2-dev", "libsdl-image1.2-dev", "liblua5.1-0-dev",
          "libvorbis-dev", "libglew-dev", "libwxgtk3.2-dev"})
        EXPECT_EQ(game.count(needed), 1u) << needed;
    const std::set<std::string> everything = asked_for("game tests benchmarks clang");
    for (const char* tool :
         {"googletest", "libgtest-dev", "libgmock-dev", "libbenchmark-dev", "clang-14",
          "libclang-rt-14-dev", "xvfb", "xdotool", "imagemagick", "vorbis-tools", "lua5.1"}) {
        EXPECT_EQ(game.count(tool), 0u) << tool;
        EXPECT_EQ(everything.count(tool), 1u) << tool;
    }
    for (const std::string& package : game) EXPECT_EQ(everything.count(package), 1u) << package;
}
