// The log's standard streams as a player's shell may leave them: a pipe given blocking that
// stalls or fills, a socket. The log never waits on them, its description of a pipe is its own,
// a script's writes keep their place among its lines, and what no sink took is said.
#include "util/log.h"
#include "util/log_script_stream.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "support/file_size_limit.h"
#include "support/standard_stream_on_pipe.h"
#include "support/temp_folder.h"

namespace {

// Leaves the process-wide log as a fresh program has it.
struct LogStandardStreams : testing::Test {
    void TearDown() override { die_init_no_trace_file(); }
};

const std::string stalled =
    "! log: standard output could not take a line (Resource temporarily unavailable), lines go "
    "to the trace log only until it can\n";

bool blocking(int fd) {
    return (fcntl(fd, F_GETFL) & O_NONBLOCK) == 0;
}

}  // namespace

// A line the pipe took in part keeps its rest ahead of everything else: a script's write then
// fails at once, as one the pipe cannot take does, and lands after the rest; a script's write the
// pipe took in part keeps its rest ahead of the log's next line. The description the game was
// given stays blocking, for the programs a script starts.
TEST_F(LogStandardStreams, AScriptsWritesKeepTheirPlaceAmongTheLogsLines) {
    temp_folder dir;
    die_init(dir.file("trace.txt"));
    std::string seen, later;
    std::string long_text, script_text;
    {
        standard_stream_on_pipe out(standard_stream_on_pipe::reader::drained);
        std::FILE* script = open_log_script_stream(STDOUT_FILENO);
        ASSERT_NE(script, nullptr);
        long_text.assign(out.capacity() + out.capacity() / 2, 'x');
        log_line('*', long_text);
        EXPECT_EQ(std::fputs("- game: while the rest is held\n", script), 1);
        errno = 0;
        EXPECT_EQ(std::fflush(script), EOF);
        EXPECT_EQ(errno, EAGAIN);
        seen = out.drain();
        EXPECT_EQ(std::fputs("- game: after the rest\n", script), 1);
        EXPECT_EQ(std::fflush(script), 0);
        log_line('-', "the log after the script");
        seen += out.drain();

        // A script's line that a pipe with one page free takes in part.
        out.fill();
        later = out.drain(4096);
        script_text = "- game: " + std::string(6000, 's') + "\n";
        EXPECT_EQ(std::fputs(script_text.c_str(), script), 1);
        EXPECT_EQ(std::fflush(script), 0);
        log_line('-', "missed while the script's rest is held");
        later += out.drain();
        log_line('-', "after the script's rest");
        later += out.drain();
        EXPECT_TRUE(blocking(STDOUT_FILENO));
        // A pipe cannot seek, whatever writes to it.
        EXPECT_EQ(std::fseek(script, 0, SEEK_CUR), -1);
        EXPECT_EQ(errno, ESPIPE);
        std::fclose(script);
    }
    EXPECT_EQ(seen, "* " + long_text + "\n- game: after the rest\n- the log after the script\n");
    const std::size_t script_at = later.find("- game: s");
    ASSERT_NE(script_at, std::string::npos) << later.substr(0, 200);
    EXPECT_EQ(later.find_first_not_of('f'), script_at);
    EXPECT_EQ(later.substr(script_at), script_text +
                                           "! log: standard output takes lines again after missing "
                                           "1\n- after the script's rest\n");
}

// A line standard output holds in part when the game ends goes out whole if it can at once, and
// is counted otherwise, in words that say it was cut, with the lines missed after it.
TEST_F(LogStandardStreams, ALineTakenInPartAtTheEndIsFinishedOrCounted) {
    const struct {
        bool read_before_the_end;  // the reader makes room before the end
        int later_lines;           // lines after the cut one
        const char* last;          // the trace log's last line, or "" for none
    } cases[] = {
        {true, 0, ""},
        // the lines missed after it are still counted
        {true, 2, "! log: standard output took none of the last 2 lines\n"},
        {false, 0, "! log: standard output took only part of its last line\n"},
        {false, 2,
         "! log: standard output took only part of a line, and none of the 2 lines after it\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.last);
        die_init_no_trace_file();
        temp_folder dir;
        die_init(dir.file("trace.txt"));
        std::string seen, long_text, later;
        {
            standard_stream_on_pipe out(standard_stream_on_pipe::reader::drained);
            // Its rest fits once the reader has read what the pipe took.
            long_text.assign(out.capacity() + out.capacity() / 2, 'x');
            log_line('*', long_text);
            for (int line = 0; line < c.later_lines; ++line) {
                log_line('-', "later " + std::to_string(line));
                later += "- later " + std::to_string(line) + "\n";
            }
            if (c.read_before_the_end) seen = out.drain();
            log_flush_repeats();
            seen += out.drain();
        }
        const std::string whole = "* " + long_text + "\n";
        if (c.read_before_the_end) {
            EXPECT_EQ(seen, whole);
        } else {
            EXPECT_LT(seen.size(), whole.size());
            EXPECT_EQ(seen, whole.substr(0, seen.size()));
        }
        const std::string stall_note = c.later_lines > 0 ? stalled : "";
        EXPECT_EQ(dir.read("trace.txt"), whole + stall_note + later + c.last);
    }
}

// What standard output missed before the trace log opened (start-up's first lines, refused by a
// pipe already full) is told there, and counted at the end with what it missed later.
TEST_F(LogStandardStreams, WhatStandardOutputMissedBeforeTheTraceLogIsToldThere) {
    die_init_no_trace_file();
    trace_file_flag = false;
    temp_folder dir;
    {
        standard_stream_on_pipe out(standard_stream_on_pipe::reader::drained);
        out.fill();
        log_line('-', "folders open: one");
        log_line('-', "folders open: two");
        die_init(dir.file("trace.txt"));
        log_line('-', "in the trace log");
        log_flush_repeats();
    }
    EXPECT_EQ(dir.read("trace.txt"), stalled +
                                         "- in the trace log\n"
                                         "! log: standard output took none of the last 3 lines\n");
}

// When neither sink takes a line, standard error says so once, in words true for how things
// stand: lost for good, or until a sink takes lines again; that sink then says how many it
// missed.
TEST_F(LogStandardStreams, WhenNeitherSinkTakesLinesStandardErrorSaysSoOnce) {
    enum class trace { full, folder, out_of_room };
    const struct {
        trace log;
        bool output_gone;  // standard output's reader gone, else stalled
        int missed;        // the lines a stalled standard output says it missed
        const char* said;
    } cases[] = {
        {trace::full, false, 5,
         "! log: neither the trace log nor standard output takes lines now; lines are lost until "
         "standard output takes lines again\n"},
        {trace::folder, false, 5,
         "! log: neither the trace log nor standard output takes lines now; lines are lost until "
         "standard output takes lines again\n"},
        // and the line that says the trace log misses lines
        {trace::out_of_room, false, 6,
         "! log: neither the trace log nor standard output takes lines now; lines are lost until "
         "one of them takes lines again\n"},
        {trace::out_of_room, true, 0,
         "! log: neither the trace log nor standard output takes lines now; lines are lost until "
         "the trace log takes lines again\n"},
        {trace::folder, true, 0,
         "! log: neither the trace log nor standard output takes lines; later lines are lost\n"},
    };
    const std::size_t cap = trace_file_cap;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said);
        die_init_no_trace_file();
        temp_folder dir;
        const std::string path = dir.file("trace.txt");
        if (c.log == trace::folder) std::filesystem::create_directories(path);
        trace_file_cap = c.log == trace::full ? 64 : cap;
        die_init(path);
        log_line('-', "before");
        std::string seen;
        standard_stream_on_pipe error(standard_stream_on_pipe::reader::drained, STDERR_FILENO);
        {
            standard_stream_on_pipe out(c.output_gone ? standard_stream_on_pipe::reader::gone
                                                      : standard_stream_on_pipe::reader::drained);
            if (!c.output_gone) out.fill();
            {
                std::optional<file_size_limit> no_room;
                if (c.log == trace::out_of_room) no_room.emplace(std::filesystem::file_size(path));
                // Told apart, lest repeats be folded into a count.
                for (int line = 0; line < 5; ++line)
                    log_line('-', "lost " + std::to_string(line) + std::string(60, '.'));
            }
            if (!c.output_gone) {
                out.drain();
                log_line('-', "taken again");
                seen = out.drain();
            }
        }
        EXPECT_EQ(error.drain(), c.said);
        if (!c.output_gone) {
            const std::string told = "! log: standard output takes lines again after missing " +
                                     std::to_string(c.missed) + "\n";
            EXPECT_EQ(seen.substr(0, told.size()), told);
            EXPECT_EQ(seen.substr(seen.size() - 14), "- taken again\n");
        }
        if (c.log == trace::out_of_room) {
            if (c.output_gone) log_line('-', "taken again");
            const std::string trace_text = dir.read("trace.txt");
            EXPECT_NE(trace_text.find("! log: trace log takes lines again after missing 5\n"),
                      std::string::npos)
                << trace_text;
        }
    }
    trace_file_cap = cap;
}

// A pipe given blocking: the log never waits on it, while a one-shot tool's output waits for
// the reader, the rest of a line held in part first.
TEST_F(LogStandardStreams, TheLogNeverWaitsOnAPipeButAOneShotToolDoes) {
    temp_folder dir;
    die_init(dir.file("trace.txt"));
    std::string seen;
    {
        standard_stream_on_pipe out(standard_stream_on_pipe::reader::drained);
        out.fill();
        log_line('-', "missed");
        EXPECT_TRUE(blocking(STDOUT_FILENO));
        log_standard_streams_waiting();
        std::atomic<bool> listed{false};
        std::thread reader([&] {
            while (!listed) seen += out.drain();
        });
        log_line('-', "listed");
        listed = true;
        reader.join();
        seen += out.drain();
    }
    EXPECT_EQ(seen.substr(seen.find_first_not_of('f')),
              "! log: standard output takes lines again after missing 1\n- listed\n");
}

namespace {
extern "C" void note_signal(int) {}
}  // namespace

// On a socket a script's write waits for room, as it always did, and a signal (a quit) ends the
// wait with EINTR; the log's own lines never wait there, nor what the log sends out before them.
TEST_F(LogStandardStreams, AScriptsWriteOnASocketWaitsUntilASignalEndsIt) {
    int ends[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
    std::fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    dup2(ends[0], STDOUT_FILENO);
    close(ends[0]);
    log_standard_streams_without_waiting();
    const std::string block(4096, 'f');
    while (send(STDOUT_FILENO, block.data(), block.size(), MSG_DONTWAIT) > 0) {
    }
    // Nor what a script wrote through C stdio and did not flush, which the log sends out before
    // its line.
    std::FILE* const given = stdout;
    stdout = open_log_script_stream(STDOUT_FILENO);
    ASSERT_NE(stdout, nullptr);
    std::fputs("- game: not flushed\n", stdout);
    log_line('-', "missed, not waited for");
    std::fclose(stdout);
    stdout = given;

    struct sigaction interrupting {
    }, old{};
    interrupting.sa_handler = note_signal;
    sigaction(SIGUSR1, &interrupting, &old);
    std::atomic<bool> done{false};
    std::size_t written = 1;
    int error = 0;
    std::thread script([&] {
        const std::string line = "- game: waits\n";
        written = log_script_write(STDOUT_FILENO, line.data(), line.size());
        error = errno;
        done = true;
    });
    const pthread_t waiting = script.native_handle();
    while (!done) {
        pthread_kill(waiting, SIGUSR1);
        std::this_thread::yield();
    }
    script.join();
    sigaction(SIGUSR1, &old, nullptr);
    EXPECT_EQ(written, 0u);
    EXPECT_EQ(error, EINTR);

    dup2(saved, STDOUT_FILENO);
    close(saved);
    close(ends[1]);
}
