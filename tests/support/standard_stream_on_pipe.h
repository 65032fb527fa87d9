// Standard output (or error) on a pipe of the test's own for the life of the object, as the
// game's may be, its write side blocking as a shell gives it and the log's queue writing to it,
// as the game's start-up has it (log_standard_streams_start): read to its end by a thread, into
// memory where no file size limit reaches; held by a reader that reads only when the test drains
// it; or with its reader gone, with SIGPIPE ignored as the game catches it.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <string>
#include <thread>

#include "util/log.h"

// What a non-blocking descriptor holds now, or its first `at_most` bytes.
inline std::string read_held(int fd, std::size_t at_most = std::string::npos) {
    std::string held;
    char buffer[4096];
    for (ssize_t n; held.size() < at_most &&
                    (n = read(fd, buffer, std::min(sizeof buffer, at_most - held.size()))) > 0;)
        held.append(buffer, static_cast<std::size_t>(n));
    return held;
}

class standard_stream_on_pipe {
  public:
    enum class reader { reads, drained, gone };
    explicit standard_stream_on_pipe(reader how, int fd = STDOUT_FILENO) : fd(fd) {
        std::fflush(fd == STDERR_FILENO ? stderr : stdout);
        int ends[2];
        EXPECT_EQ(pipe2(ends, O_CLOEXEC), 0);
        read_end = ends[0];
        saved = dup(fd);
        dup2(ends[1], fd);
        close(ends[1]);
        if (how == reader::gone) {
            old_pipe_handler = std::signal(SIGPIPE, SIG_IGN);
            close(read_end);
            read_end = -1;
        } else if (how == reader::drained) {
            fcntl(read_end, F_SETFL, fcntl(read_end, F_GETFL) | O_NONBLOCK);
            // The test's own writer, which never waits either.
            filler = open(("/proc/self/fd/" + std::to_string(fd)).c_str(),
                          O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        } else {
            reading = std::thread([this] {
                char buffer[4096];
                for (;;) {
                    const ssize_t n = read(read_end, buffer, sizeof buffer);
                    if (n > 0)
                        taken.append(buffer, static_cast<std::size_t>(n));
                    else if (n == 0 || errno != EINTR)
                        return;
                }
            });
        }
        log_standard_streams_start();
    }
    ~standard_stream_on_pipe() {
        restore();
        if (read_end >= 0) close(read_end);
        if (old_pipe_handler != SIG_ERR) std::signal(SIGPIPE, old_pipe_handler);
    }
    standard_stream_on_pipe(const standard_stream_on_pipe&) = delete;
    standard_stream_on_pipe& operator=(const standard_stream_on_pipe&) = delete;

    // What the reader got, once standard output is put back (a pipe read to its end).
    std::string text() {
        restore();
        return taken;
    }
    // What the pipe holds now, or its first `at_most` bytes (a pipe the test drains).
    std::string drain(std::size_t at_most = std::string::npos) {
        return read_held(read_end, at_most);
    }
    // Writes to the pipe (a pipe the test drains) until it takes no more.
    void fill() {
        const std::string block(4096, 'f');
        while (write(filler, block.data(), block.size()) > 0) {
        }
        EXPECT_EQ(errno, EAGAIN);
        char byte = 'f';
        while (write(filler, &byte, 1) > 0) {
        }
    }
    // The pipe's read end, to wait on (a pipe the test drains).
    int read_end_for_test() const { return read_end; }
    // The pipe's capacity in bytes.
    std::size_t capacity() const { return static_cast<std::size_t>(fcntl(fd, F_GETPIPE_SZ)); }

  private:
    void restore() {
        if (saved < 0) return;
        // The log's writer writes what it queued for the pipe, read here when the test drains
        // it, and lets go of it, so that the reader sees its end once it is put back.
        std::atomic<bool> let_go{false};
        std::thread emptying;
        if (filler >= 0)
            emptying = std::thread([&] {
                while (!let_go) {
                    read_held(read_end);
                    std::this_thread::yield();
                }
            });
        log_standard_streams_start();
        let_go = true;
        if (emptying.joinable()) emptying.join();
        dup2(saved, fd);
        close(saved);
        saved = -1;
        if (filler >= 0) close(filler);
        filler = -1;
        log_standard_streams_start();
        if (reading.joinable()) reading.join();
    }

    int fd;
    int read_end = -1;
    int saved = -1;
    int filler = -1;
    std::thread reading;
    std::string taken;
    void (*old_pipe_handler)(int) = SIG_ERR;
};
