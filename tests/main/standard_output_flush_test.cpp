// What a script's flush wrote out of its unfinished line reaches the reader then, whatever the
// script writes after it: a flush followed at once by another unfinished write
// (io.write('A ') io.flush() io.write('B ')), a progress line whose words are each flushed, and a
// line that the frame's end or a program's start wrote out before the script went on with it. The
// script waits, after each, until the test saw what was written out, and ends its line only then.
// On a pipe and on a terminal, each with its writer free, or held in a write of the game's first
// line (a pipe full from the start, a terminal stopped with Ctrl-S) until the script wrote on, so
// that the writer gets its turn only after the next write, as a busy machine may give it. Each run
// is steered by the files the script writes, what the kernel shows of the writer and what the
// reader got, never by a time but the bound of a failing run.
#include "driven_game.h"
#include "game_on_fifo.h"
#include "support/temp_folder.h"
#include "title_game.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using testing::HasSubstr;

namespace {

// What a script writes, with `told(n)` after each point where the reader must have what it wrote
// out so far: its n-th text in `shown`. Its line, once ended, is `line`.
struct story {
    const char* script;
    std::vector<const char*> shown;
    const char* line;
};

const story flush_then_a_write = {
    "    if update == 2 then\n"
    "        io.write('- game: A ') io.flush() io.write('B ') told(1)\n"
    "        io.write('\\n') exit()\n"
    "    end",
    {"- game: A "},
    "- game: A B "};

const story progress_line = {
    "    if update == 2 then\n"
    "        io.write('- game: loading ') io.flush() io.write('maps ') told(1)\n"
    "        io.flush() io.write('sounds ') told(2)\n"
    "        io.flush() io.write('done') told(3)\n"
    "        io.write('\\n') exit()\n"
    "    end",
    {"- game: loading ", "- game: loading maps ", "- game: loading maps sounds "},
    "- game: loading maps sounds done"};

// A frame runs up to three updates: the fourth after the first write comes after a frame's end.
const story frames_end_then_a_write = {
    "    if update == 2 then io.write('- game: A ') end\n"
    "    if update == 5 then io.write('B ') told(1) io.write('\\n') exit() end",
    {"- game: A "},
    "- game: A B "};

const story program_start_then_a_write = {
    "    if update == 2 then\n"
    "        io.write('- game: A ') os.execute('true') io.write('B ') told(1)\n"
    "        io.write('\\n') exit()\n"
    "    end",
    {"- game: A "},
    "- game: A B "};

struct row {
    const char* name;
    const story* told;
    game_output kind;
    // The writer is held in a write of the game's first line until the script wrote on.
    bool held;
};

void PrintTo(const row& r, std::ostream* out) {
    *out << r.name;
}

// Whether the game's writer of standard output (its thread "log stdout") is inside a write to
// descriptor 1, as the kernel shows it: system call 1, its first argument the descriptor.
bool writer_in_a_write(int pid) {
    std::error_code failed;
    for (const auto& task :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", failed)) {
        std::ifstream name(task.path() / "comm");
        std::ifstream call(task.path() / "syscall");
        std::string named;
        std::string calling;
        if (std::getline(name, named) && named == "log stdout" && std::getline(call, calling) &&
            calling.starts_with("1 0x1 "))
            return true;
    }
    return false;
}

class StandardOutputFlush : public testing::TestWithParam<row> {};

TEST_P(StandardOutputFlush, WhatWentOutReachesTheReaderBeforeTheLinesEnd) {
    if (!can_drive()) GTEST_SKIP() << "xdotool and Xvfb are needed to drive the game";
    const row& r = GetParam();
    temp_folder dir;
    write_title_game(dir, std::string("    local function told(n)\n"
                                      "        local wrote = io.open('wrote' .. n .. '.txt', 'w')\n"
                                      "        wrote:close()\n"
                                      "        while not exists('go' .. n .. '.txt') do end\n"
                                      "    end\n"
                                      "    if update == 1 then told(0) end\n") +
                              r.told->script);
    game_on_fifo game(dir, r.kind);
    ASSERT_TRUE(game.opened());
    if (r.held) {
        if (r.kind == game_output::pipe)
            game.fill();
        else
            ASSERT_TRUE(game.stop_terminal());
    }
    game.start();
    const auto wrote = [&](std::size_t n) {
        return game.wait_until([&] {
            return std::filesystem::exists(dir.file("wrote" + std::to_string(n) + ".txt"));
        });
    };
    EXPECT_TRUE(wrote(0));
    if (r.held) {
        EXPECT_TRUE(game.wait_until([&] {
            return writer_in_a_write(std::atoi(dir.read("game.pid").c_str()));
        })) << "the writer never came to write the game's first line";
    }
    dir.write("go0.txt", "");
    std::string got;
    for (std::size_t n = 1; n <= r.told->shown.size(); ++n) {
        EXPECT_TRUE(wrote(n));
        // The writer gets its turn now, after the script's next write.
        if (r.held && n == 1 && r.kind == game_output::terminal) game.write_input("\x11");
        const std::string shown = r.told->shown[n - 1];
        // The script waits for the test: what it wrote out comes now, or never.
        const bool came = game.wait_until(
            [&] {
                got += game.read();
                return got.find(shown) != std::string::npos;
            },
            30);
        EXPECT_TRUE(came) << "\"" << shown
                          << "\" never came before the line's end; the last bytes: "
                          << got.substr(got.size() - std::min<std::size_t>(got.size(), 200));
        // Told all the same, so that a failing game ends.
        dir.write("go" + std::to_string(n) + ".txt", "");
    }
    while (game.running()) got += game.read_as_it_comes();
    ASSERT_EQ(game.finish(), 0) << dir.read("script.txt");
    got += game.read();
    // The line whole, as the script wrote it, on a line of its own.
    EXPECT_THAT(got, HasSubstr(std::string("\n") + r.told->line + "\n"));
}

const row rows[] = {
    {"FlushThenAnUnfinishedWriteOnAPipe", &flush_then_a_write, game_output::pipe, false},
    {"FlushThenAnUnfinishedWriteOnATerminal", &flush_then_a_write, game_output::terminal, false},
    {"FlushThenAnUnfinishedWriteOnAHeldPipe", &flush_then_a_write, game_output::pipe, true},
    {"FlushThenAnUnfinishedWriteOnAHeldTerminal", &flush_then_a_write, game_output::terminal, true},
    {"ProgressLineOnAHeldPipe", &progress_line, game_output::pipe, true},
    {"ProgressLineOnAHeldTerminal", &progress_line, game_output::terminal, true},
    {"FramesEndThenAnUnfinishedWriteOnAHeldPipe", &frames_end_then_a_write, game_output::pipe,
     true},
    {"FramesEndThenAnUnfinishedWriteOnAHeldTerminal", &frames_end_then_a_write,
     game_output::terminal, true},
    {"ProgramStartThenAnUnfinishedWriteOnAHeldPipe", &program_start_then_a_write, game_output::pipe,
     true},
    {"ProgramStartThenAnUnfinishedWriteOnAHeldTerminal", &program_start_then_a_write,
     game_output::terminal, true},
};

INSTANTIATE_TEST_SUITE_P(StandardOutputFlush, StandardOutputFlush, testing::ValuesIn(rows),
                         [](const testing::TestParamInfo<row>& info) { return info.param.name; });

}  // namespace
