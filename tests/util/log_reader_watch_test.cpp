// The log's watch on a reader, on real pipes, sockets and terminals: it sees a reader's step in
// what the kernel says it holds unread, not in a write's return, and is not fooled by a write
// under way or another writer's bytes; a pseudo-terminal, which counts nothing, is judged by
// writes; the lines a gone reader left unread in a pipe are counted.
#include "util/log_reader_watch.h"

#include <fcntl.h>
#include <pty.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>

#include "support/pipe_past_the_ring.h"
#include "support/temp_folder.h"

namespace {

using namespace std::chrono_literals;

// Two ends of a file of one kind: `write_end` the game's, `read_end` the reader's.
struct ends {
    int read_end = -1;
    int write_end = -1;
    ~ends() {
        for (const int fd : {read_end, write_end})
            if (fd >= 0) close(fd);
    }
};

void make_pipe(ends& e) {
    int fds[2];
    ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
    e.read_end = fds[0];
    e.write_end = fds[1];
}

// A pipe of 64 KiB, sized as the watch expects, and never waited on: a write it cannot take
// fails.
void make_unwaited_pipe(ends& e) {
    ASSERT_NO_FATAL_FAILURE(make_pipe(e));
    ASSERT_GE(fcntl(e.write_end, F_SETPIPE_SZ, 64 << 10), 64 << 10);
    ASSERT_EQ(fcntl(e.write_end, F_SETFL, O_NONBLOCK), 0);
}

void make_socket(ends& e) {
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    e.read_end = fds[0];
    e.write_end = fds[1];
}

// Writes `text` to `fd`, and tells the watch as the log's writer does once the write returned.
void write_out(log_reader_watch& watch, int fd, const std::string& text) {
    EXPECT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    if (watch.counts_exactly()) watch.went_out(text.data(), text.size());
}

// Writes `text` through the watch, as the log's writer does.
bool write_watched(log_reader_watch& watch, int fd, const std::string& text) {
    const long long before = watch.unread();
    write_out(watch, fd, text);
    return watch.wrote(text.size(), before, watch.unread());
}

void read_some(int fd, std::size_t bytes) {
    std::string buffer(bytes, '\0');
    EXPECT_EQ(read(fd, buffer.data(), bytes), static_cast<ssize_t>(bytes));
}

// Each kind of file: the most a write takes, how long its reader may take nothing, and whether it
// has a reader that may hold a write back at all.
TEST(LogReaderWatch, SizesWritesAndGivesTheReaderItsTimeByTheFilesKind) {
    temp_folder dir;
    ends piped, socketed;
    make_pipe(piped);
    make_socket(socketed);
    int terminal = -1;
    int master = -1;
    ASSERT_EQ(openpty(&master, &terminal, nullptr, nullptr, nullptr), 0);
    const int file = open(dir.file("out.txt").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    const struct {
        const char* name;
        int fd;
        std::size_t write_limit;
        std::chrono::seconds stall;
        bool holds_back;
    } cases[] = {
        // a pipe takes 4 KiB whole, and counts its bytes exactly
        {"pipe", piped.write_end, 4096, 2s, true},
        // a socket's count falls a whole write at a time
        {"socket", socketed.write_end, 4096, 5s, true},
        // a pseudo-terminal counts nothing, and moves its writer an emptying at a time
        {"terminal", terminal, 4096, 15s, true},
        // a regular file never holds its writer back
        {"regular file", file, 64u << 10, 2s, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log_reader_watch watch;
        watch.start(c.fd);
        EXPECT_EQ(watch.write_limit(), c.write_limit);
        EXPECT_EQ(watch.stall(), c.stall);
        EXPECT_EQ(watch.holds_back(), c.holds_back);
    }
    for (const int fd : {terminal, master, file}) close(fd);
}

// On a pipe and a socket: a write into a file whose reader took nothing moves nothing; the reader
// taking bytes moves the watch, seen by a look between writes or by the next write; nothing left
// unread means the reader waits for the game.
TEST(LogReaderWatch, SeesTheReadersStepInWhatTheKernelHoldsUnread) {
    for (const bool socket : {false, true}) {
        SCOPED_TRACE(socket ? "socket" : "pipe");
        ends e;
        if (socket)
            ASSERT_NO_FATAL_FAILURE(make_socket(e));
        else
            ASSERT_NO_FATAL_FAILURE(make_pipe(e));
        log_reader_watch watch;
        watch.start(e.write_end);
        const std::string text = std::string(99, 'x') + "\n";
        EXPECT_FALSE(write_watched(watch, e.write_end, text));
        EXPECT_FALSE(write_watched(watch, e.write_end, text));
        EXPECT_FALSE(watch.moved());
        // The reader takes the first write whole: a socket's count falls a write at a time.
        read_some(e.read_end, text.size());
        EXPECT_TRUE(watch.moved());
        EXPECT_FALSE(watch.moved());
        // The reader takes the second write while a third is written.
        const long long before = watch.unread();
        read_some(e.read_end, text.size());
        write_out(watch, e.write_end, text);
        EXPECT_TRUE(watch.wrote(text.size(), before, watch.unread()));
        read_some(e.read_end, text.size());
        EXPECT_TRUE(watch.moved());
        EXPECT_TRUE(watch.moved());
    }
}

// Another writer's bytes in a pipe (a program the script started, or one that wrote before the
// game) raise what it holds, which moves nothing; the reader taking bytes is a step, another
// writer's too, looked at between the game's writes or at its next.
TEST(LogReaderWatch, AnotherWritersBytesAreTheReadersStepsToo) {
    for (const bool before_the_game : {false, true}) {
        SCOPED_TRACE(before_the_game ? "written before the game" : "a program's");
        ends e;
        ASSERT_NO_FATAL_FAILURE(make_pipe(e));
        log_reader_watch watch;
        if (before_the_game) {
            ASSERT_EQ(write(e.write_end, "B1\n", 3), 3);
        }
        watch.start(e.write_end);
        EXPECT_FALSE(write_watched(watch, e.write_end, std::string(99, 'x') + "\n"));
        if (!before_the_game) {
            ASSERT_EQ(write(e.write_end, "B1\n", 3), 3);
        }
        EXPECT_FALSE(watch.moved());
        read_some(e.read_end, 3);
        EXPECT_TRUE(watch.moved());
        EXPECT_FALSE(watch.moved());
        read_some(e.read_end, 3);
        EXPECT_TRUE(write_watched(watch, e.write_end, std::string(99, 'x') + "\n"));
    }
}

// A write under way has its bytes in the pipe before it returns: a look then sees more unread,
// and the write's return is no step of the reader's.
TEST(LogReaderWatch, AWriteUnderWayIsNoStepOfTheReaders) {
    ends e;
    ASSERT_NO_FATAL_FAILURE(make_pipe(e));
    log_reader_watch watch;
    watch.start(e.write_end);
    const std::string text = std::string(99, 'x') + "\n";
    EXPECT_FALSE(write_watched(watch, e.write_end, text));
    const long long before = watch.unread();
    ASSERT_EQ(write(e.write_end, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    // Looked at by a wait before the write returned.
    EXPECT_FALSE(watch.moved());
    watch.went_out(text.data(), text.size());
    EXPECT_FALSE(watch.wrote(text.size(), before, watch.unread()));
    EXPECT_FALSE(watch.moved());
}

// A pseudo-terminal answers that it holds nothing, whatever it holds: each write that went out is
// the reader's step, and a look tells nothing.
TEST(LogReaderWatch, ATerminalWithoutACountIsJudgedByItsWrites) {
    int master = -1;
    int terminal = -1;
    ASSERT_EQ(openpty(&master, &terminal, nullptr, nullptr, nullptr), 0);
    log_reader_watch watch;
    watch.start(terminal);
    EXPECT_TRUE(write_watched(watch, terminal, "- game: line\n"));
    EXPECT_FALSE(watch.moved());
    close(terminal);
    close(master);
}

// A program the game waited for kept the pipe full while its reader read: once it ended, the
// reader's taking of the program's bytes left in the pipe is its step while the game writes on,
// though what it seems to have taken of the game's stays below what it was seen to take before
// the program.
TEST(LogReaderWatch, AfterAProgramTheReaderTakingItsBytesIsAStep) {
    ends e;
    ASSERT_NO_FATAL_FAILURE(make_unwaited_pipe(e));
    log_reader_watch watch;
    watch.start(e.write_end);
    write_out(watch, e.write_end, std::string(1000, 'g') + "\n");
    read_some(e.read_end, 1001);
    EXPECT_TRUE(watch.moved());
    // The program's bytes, another writer's, read in part while it ran.
    EXPECT_EQ(write(e.write_end, std::string(8000, 'p').data(), 8000), 8000);
    read_some(e.read_end, 3000);
    EXPECT_FALSE(watch.moved()) << "another writer's bytes lower what the reader seems to take";
    watch.program_ended();
    // The game writes on meanwhile, so that the pipe's count does not simply fall.
    write_out(watch, e.write_end, std::string(1000, 'g') + "\n");
    read_some(e.read_end, 1000);
    EXPECT_TRUE(watch.moved());
    EXPECT_FALSE(watch.moved());
}

// The reader of a pipe goes away: the lines it left unread in the pipe are tallied, and the
// writer's dropped bytes after them; a line it got the start of is told apart.
TEST(LogReaderWatch, CountsTheLinesAGoneReaderLeftInAPipe) {
    const auto old_handler = std::signal(SIGPIPE, SIG_IGN);
    const struct {
        const char* name;
        std::size_t read;    // of "one\ntwo\nthree\n"
        const char* queued;  // the writer's, never written
        log_lines_left left;
    } cases[] = {
        {"nothing read", 0, "four\n", {4, false}},
        {"a line read", 4, "four\n", {3, false}},
        {"part of a line read", 6, "", {1, true}},
        {"all read, part of a line queued", 14, "fo", {1, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ends e;
        ASSERT_NO_FATAL_FAILURE(make_pipe(e));
        log_reader_watch watch;
        watch.start(e.write_end);
        write_watched(watch, e.write_end, "one\ntwo\nthree\n");
        if (c.read > 0) read_some(e.read_end, c.read);
        close(e.read_end);
        e.read_end = -1;
        EXPECT_EQ(write(e.write_end, "x", 1), -1);
        log_line_tally tally = watch.unread_when_gone('\n');
        tally.add(c.queued, std::string(c.queued).size());
        const log_lines_left left = tally.result();
        EXPECT_EQ(left.lines, c.left.lines);
        EXPECT_EQ(left.cut, c.left.cut);
    }
    // More went out than the watch keeps of a pipe's bytes, the lines it holds unread taking up
    // the end of what it keeps and its start again.
    {
        ends e;
        ASSERT_NO_FATAL_FAILURE(make_unwaited_pipe(e));
        log_reader_watch watch;
        watch.start(e.write_end);
        const std::string line = std::string(99, 'l') + "\n";
        std::string lines;
        for (int n = 0; n < 400; ++n) lines += line;
        write_watched(watch, e.write_end, lines + lines.substr(0, 200 * line.size()));
        read_some(e.read_end, 400 * line.size());
        write_watched(watch, e.write_end, lines);
        close(e.read_end);
        e.read_end = -1;
        const log_lines_left left = watch.unread_when_gone('\n').result();
        EXPECT_EQ(left.lines, 600u);
        EXPECT_FALSE(left.cut);
    }
    // The pipe holds all it can, every page of it full, and its reader took the start of the line
    // that its first page goes on with: that line is told apart from the ones it never got.
    {
        ends e;
        ASSERT_NO_FATAL_FAILURE(make_unwaited_pipe(e));
        log_reader_watch watch;
        watch.start(e.write_end);
        std::string lines;
        for (int n = 0; n < 70; ++n) lines += std::string(999, 'l') + "\n";
        // Four lines and 96 bytes of the fifth, a page, then sixteen pages more.
        write_watched(watch, e.write_end, lines.substr(0, 4096));
        read_some(e.read_end, 4096);
        write_watched(watch, e.write_end, lines.substr(4096, 64 << 10));
        close(e.read_end);
        e.read_end = -1;
        const log_lines_left left = watch.unread_when_gone('\n').result();
        EXPECT_EQ(left.lines, 65u);
        EXPECT_TRUE(left.cut);
    }
    // The reader grew its pipe to 1 MiB after the start, and left 300 KB of lines in it: every
    // one is counted, exactly.
    {
        ends e;
        ASSERT_NO_FATAL_FAILURE(make_unwaited_pipe(e));
        log_reader_watch watch;
        watch.start(e.write_end);
        ASSERT_GE(fcntl(e.read_end, F_SETPIPE_SZ, 1 << 20), 1 << 20);
        const std::string line = std::string(99, 'l') + "\n";
        for (int n = 0; n < 3000; ++n) write_out(watch, e.write_end, line);
        close(e.read_end);
        e.read_end = -1;
        const log_lines_left left = watch.unread_when_gone('\n').result();
        EXPECT_EQ(left.lines, 3000u);
        EXPECT_EQ(left.bound, log_count_bound::exact);
    }
    // A program wrote into the pipe beside the game's lines: what the pipe holds is at most the
    // game's, and the count says it is a bound, at least the lines the reader never got.
    {
        ends e;
        ASSERT_NO_FATAL_FAILURE(make_unwaited_pipe(e));
        log_reader_watch watch;
        watch.start(e.write_end);
        write_out(watch, e.write_end, "one\ntwo\n");
        EXPECT_EQ(write(e.write_end, "program\n", 8), 8);
        write_out(watch, e.write_end, "three\n");
        read_some(e.read_end, 4);
        close(e.read_end);
        e.read_end = -1;
        const log_lines_left left = watch.unread_when_gone('\n', true).result();
        EXPECT_EQ(left.bound, log_count_bound::at_most);
        EXPECT_GE(left.lines + (left.cut ? 1 : 0), 2u);
    }
    std::signal(SIGPIPE, old_handler);
}

// A count that cannot be exact says only the bound that holds. A socket or a terminal drops what
// it held with its reader, so what the game never wrote is the least the reader never got. A pipe
// grown past the watch's ring of its last bytes (the system's most raised after the start) holds
// lines the ring no longer has: the ring's lines are the least, a program's bytes beside the
// game's or not, never the most.
TEST(LogReaderWatch, AGoneReadersCountIsTheLeastWhereTheFileDroppedOrOutgrewWhatItHeld) {
    const auto old_handler = std::signal(SIGPIPE, SIG_IGN);
    for (const bool socket : {true, false}) {
        SCOPED_TRACE(socket ? "socket" : "terminal");
        ends e;
        if (socket) {
            ASSERT_NO_FATAL_FAILURE(make_socket(e));
        } else {
            ASSERT_EQ(openpty(&e.read_end, &e.write_end, nullptr, nullptr, nullptr), 0);
        }
        log_reader_watch watch;
        watch.start(e.write_end);
        write_watched(watch, e.write_end, "one\ntwo\n");
        close(e.read_end);
        e.read_end = -1;
        EXPECT_EQ(write(e.write_end, "x", 1), -1);
        log_line_tally tally = watch.unread_when_gone('\n');
        tally.add("three\n", 6);
        const log_lines_left left = tally.result();
        EXPECT_EQ(left.bound, log_count_bound::at_least);
        EXPECT_EQ(left.lines, 1u);
        EXPECT_FALSE(left.cut);
    }
    bool grown_past = true;
    for (const bool program : {false, true}) {
        SCOPED_TRACE(program ? "a pipe grown past the ring, a program wrote too"
                             : "a pipe grown past the ring");
        ends e;
        ASSERT_NO_FATAL_FAILURE(make_unwaited_pipe(e));
        log_reader_watch watch;
        watch.start(e.write_end);
        const std::size_t kept = pipe_bytes_kept();
        if (!grow_pipe_raising_the_most(e.read_end, 2 * kept)) {
            grown_past = false;
            continue;
        }
        if (program) {
            EXPECT_EQ(write(e.write_end, "program\n", 8), 8);
        }
        // Half as much again as the ring keeps, none of it read.
        const std::string line = std::string(99, 'l') + "\n";
        const std::size_t lines = kept * 3 / 2 / line.size();
        std::string all;
        for (std::size_t n = 0; n < lines; ++n) all += line;
        write_out(watch, e.write_end, all);
        close(e.read_end);
        e.read_end = -1;
        const log_lines_left left = watch.unread_when_gone('\n', program).result();
        EXPECT_EQ(left.bound, log_count_bound::at_least);
        EXPECT_GT(left.lines, 0u);
        EXPECT_LE(left.lines + (left.cut ? 1 : 0), lines);
    }
    std::signal(SIGPIPE, old_handler);
    if (!grown_past)
        GTEST_SKIP() << "the pipe rows need /proc/sys/fs/pipe-max-size raised for a moment, "
                        "which only root can do";
}

}  // namespace
