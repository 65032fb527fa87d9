// A game run in the background whose standard output is a named pipe that the test holds, or a
// socket or a terminal (a pseudo-terminal in raw mode, so that its bytes come as written): the
// test may fill it before the game starts, read it at a pace of its own, or not at all. The game
// runs under a private X server with -skip-starter -windowed -transparent, its standard error in
// err.txt, in a pipe of the test's own too (error_on_a_pipe), or in the same file as its standard
// output, and its standard input /dev/null or its socket or terminal, which the test types into;
// the test waits for the lines the game writes in its files, never for a time, and a game that
// does not end within its bound is stopped, so that a failing run ends.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "driven_game.h"
#include "support/pipe_past_the_ring.h"
#include "support/temp_folder.h"

// What the game's standard output is.
enum class game_output { pipe, socket, terminal };

class game_on_fifo {
  public:
    explicit game_on_fifo(const temp_folder& dir, game_output kind = game_output::pipe)
        : dir(dir), kind(kind) {
        if (kind == game_output::pipe) {
            const std::string fifo = dir.file("out.fifo");
            ::mkfifo(fifo.c_str(), 0600);
            read_end = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            // The test's own writer: it fills the pipe, and keeps it from reading as ended before
            // the game opens it.
            write_end = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            return;
        }
        // The game's end is inherited by the game, and the test's copy closed once it runs.
        int ends[2] = {-1, -1};
        if (kind == game_output::socket) {
            if (::socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) return;
            // Small, so that a slow reader makes the game's lines wait after a few kilobytes, as
            // a pipe's reader does; large enough that a 4 KiB write is one of the socket's
            // buffers.
            const int size = 16 << 10;
            ::setsockopt(ends[1], SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
        } else if (::openpty(&ends[0], &ends[1], nullptr, nullptr, nullptr) == 0) {
            termios raw{};
            ::tcgetattr(ends[1], &raw);
            ::cfmakeraw(&raw);
            ::tcsetattr(ends[1], TCSANOW, &raw);
        }
        read_end = ends[0];
        game_end = ends[1];
        if (read_end >= 0) {
            ::fcntl(read_end, F_SETFL, ::fcntl(read_end, F_GETFL) | O_NONBLOCK);
            ::fcntl(read_end, F_SETFD, FD_CLOEXEC);
        }
    }
    ~game_on_fifo() {
        finish(0);
        for (const int fd : {read_end, write_end, game_end, error_read_end, error_write_end})
            if (fd >= 0) ::close(fd);
    }
    game_on_fifo(const game_on_fifo&) = delete;
    game_on_fifo& operator=(const game_on_fifo&) = delete;

    bool opened() const {
        return read_end >= 0 && (kind == game_output::pipe ? write_end >= 0 : game_end >= 0);
    }
    // The pipe holds `bytes` (a page at the least), as its reader may have it.
    bool set_pipe_size(int bytes) { return ::fcntl(read_end, F_SETPIPE_SZ, bytes) >= bytes; }
    // The same past the system's most, raised for that moment (pipe_past_the_ring.h).
    bool grow_pipe_raising_the_most(long bytes) {
        return ::grow_pipe_raising_the_most(read_end, static_cast<std::size_t>(bytes));
    }
    // The terminal stops its output as a player's Ctrl-S stops it, before start(): IXON set (raw
    // mode clears it, and a ^S is then a byte like any other) and ^S typed, so that every write
    // to it waits for a Ctrl-Q that never comes, whether or not its reader reads.
    bool stop_terminal() {
        termios mode{};
        if (kind != game_output::terminal || ::tcgetattr(game_end, &mode) != 0) return false;
        mode.c_iflag |= IXON;
        const char stop = '\x13';
        return ::tcsetattr(game_end, TCSANOW, &mode) == 0 && ::write(read_end, &stop, 1) == 1;
    }
    // What the pipe holds unread, as the kernel counts it; -1 when it gives no count.
    long unread() const {
        int count = 0;
        return ::ioctl(read_end, FIONREAD, &count) == 0 ? count : -1;
    }
    // Standard error goes to the same file as standard output, before start().
    void error_with_output() { error_file = "&1"; }
    // The game's standard input is its socket or terminal too, which the test writes to
    // (write_input), before start(); else it is /dev/null.
    void input_from_output() { input_too = true; }
    // Writes `text` to the game's standard input, as a player types it; whether it took it all.
    bool write_input(const std::string& text) {
        return ::write(read_end, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    }
    // The game's standard error goes into a pipe of the test's own, err.fifo, before start().
    bool error_on_a_pipe() {
        const std::string fifo = dir.file("err.fifo");
        ::mkfifo(fifo.c_str(), 0600);
        error_read_end = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        error_write_end = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        error_file = "err.fifo";
        return error_read_end >= 0 && error_write_end >= 0;
    }
    // Writes until the pipe takes no more.
    void fill() { fill(write_end); }
    void fill_error() { fill(error_write_end); }
    // What the pipe holds now, at most `at_most` bytes.
    std::string read(std::size_t at_most = std::string::npos) { return read(read_end, at_most); }
    // One step of a reader at full speed: what the pipe holds as soon as it holds something, or
    // nothing after a moment without bytes. A loop of these takes the game's lines as they come
    // without spinning on a processor that the game's frames need.
    std::string read_as_it_comes() { return read_as_it_comes(read_end); }
    std::string read_error_as_it_comes() { return read_as_it_comes(error_read_end); }
    // One step of a slow reader, as a pager or a busy terminal reads: at most 1 KiB (or `bytes`),
    // then 5 ms (or `pause_ms`).
    std::string read_slowly(int pause_ms = 5, std::size_t bytes = 1024) {
        std::string got = read(bytes);
        std::this_thread::sleep_for(std::chrono::milliseconds(pause_ms));
        return got;
    }
    // The reader goes away, as a killed pager does: the game's next write to the pipe fails.
    void close_reader() {
        ::close(read_end);
        read_end = -1;
    }
    std::string read_error(std::size_t at_most = std::string::npos) {
        return read(error_read_end, at_most);
    }
    // Starts the game in the folder, `arguments` after the usual ones; `launcher` holds words
    // (without quotes) that start it. A job that a shell without job control starts ignores
    // SIGINT: the game starts with it, SIGHUP and SIGPIPE at their default, as from a player's
    // terminal.
    void start(const std::string& arguments = "", const std::string& launcher = "") {
        // A socket or a terminal is the descriptor the game inherits, which bash names by its
        // number, however large.
        const std::string output =
            kind == game_output::pipe ? "out.fifo" : "&" + std::to_string(game_end);
        const std::string input =
            input_too && game_end >= 0 ? " <&" + std::to_string(game_end) : "";
        dir.write("run.sh", "env --default-signal=INT,HUP,PIPE " + launcher +
                                " \"$1\" -skip-starter -windowed -transparent " + arguments + " >" +
                                output + " 2>" + error_file + input +
                                " &\n"
                                "echo $! > game.pid\n"
                                "wait $!\n");
        if (game_end >= 0) ::fcntl(game_end, F_SETFD, 0);
        runner = std::thread([this] {
            const int status = std::system(
                under_display(dir, "bash run.sh '" OSSAWAY_EXECUTABLE "' > script.txt 2>&1")
                    .c_str());
            exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1000;
            ended = true;
        });
        if (game_end < 0) return;
        // Once the game holds it, the file ends when the game and its programs have closed it.
        wait_until([this] { return !dir.read("game.pid").empty(); });
        ::close(game_end);
        game_end = -1;
    }
    bool running() const { return runner.joinable() && !ended; }
    // Sends `signal` to the game, once it has started.
    void signal(int signal) {
        ASSERT_TRUE(wait_until([this] { return !dir.read("game.pid").empty(); }));
        ::kill(std::atoi(dir.read("game.pid").c_str()), signal);
    }
    // Whether `signal`, sent to the game, waits for a thread of it to take it, as the kernel
    // shows it: two of one kind sent before the first is taken are one.
    bool signal_pending(int signal) const {
        std::ifstream status("/proc/" + std::to_string(std::atoi(dir.read("game.pid").c_str())) +
                             "/status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind("ShdPnd:", 0) == 0)
                return (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1) & 1) != 0;
        return false;
    }
    // Waits while the game runs until `ready` answers true, at most `seconds`; whether it did.
    bool wait_until(const std::function<bool()>& ready, double seconds = 120) {
        const auto bound =
            std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!ready()) {
            if (!running() || std::chrono::steady_clock::now() > bound) return ready();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }
    // Whether the file in the folder holds `text`.
    bool holds(const std::string& file, const std::string& text) const {
        return dir.read(file).find(text) != std::string::npos;
    }
    // Waits for the game's end, at most `seconds`, then stops it (SIGTERM, then SIGKILL); its
    // exit status.
    int finish(double seconds = 120) {
        if (!runner.joinable()) return exit_status;
        wait_until([] { return false; }, seconds);
        for (const int signal : {SIGTERM, SIGKILL}) {
            const std::string pid = dir.read("game.pid");
            if (!ended && !pid.empty()) ::kill(std::atoi(pid.c_str()), signal);
            wait_until([] { return false; }, 10);
        }
        runner.join();
        return exit_status;
    }

  private:
    static void fill(int fd) {
        const std::string block(4096, 'f');
        while (::write(fd, block.data(), block.size()) > 0) {
        }
        char byte = 'f';
        while (::write(fd, &byte, 1) > 0) {
        }
    }
    static std::string read_as_it_comes(int fd) {
        pollfd ready{fd, POLLIN, 0};
        ::poll(&ready, 1, 50);
        return read(fd, std::string::npos);
    }
    // A pipe's whole buffer at a time: a game's writer that waits on a full pipe gets all its
    // room back at once, not a page at a time with a wait for this reader's turn between pages.
    static std::string read(int fd, std::size_t at_most) {
        std::string got;
        std::vector<char> buffer(std::min<std::size_t>(at_most, 64u << 10));
        for (ssize_t n;
             got.size() < at_most &&
             (n = ::read(fd, buffer.data(), std::min(buffer.size(), at_most - got.size()))) > 0;)
            got.append(buffer.data(), static_cast<std::size_t>(n));
        return got;
    }

    const temp_folder& dir;
    const game_output kind;
    int read_end = -1;
    int write_end = -1;
    // The game's end of a socket or a terminal, until the game holds it.
    int game_end = -1;
    int error_read_end = -1;
    int error_write_end = -1;
    std::string error_file = "err.txt";
    bool input_too = false;
    std::thread runner;
    std::atomic<bool> ended{false};
    std::atomic<int> exit_status{-1000};
};
