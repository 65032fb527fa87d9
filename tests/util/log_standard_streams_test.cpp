// The log's standard streams as a player's shell may leave them: a pipe given blocking that
// stalls or fills. The log and a script's writes only add to the log's queue and never wait on
// the pipe, which stays blocking for the programs a script starts; a script's writes keep their
// place among the log's lines, whole; what the reader never got is counted; and what no sink
// took is said.
#include "util/log.h"
#include "util/log_output_queue.h"
#include "util/log_script_stream.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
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

bool blocking(int fd) {
    return (fcntl(fd, F_GETFL) & O_NONBLOCK) == 0;
}

// Waits, with a bound no run comes near, until the log's writer has put bytes into the pipe.
void wait_until_written(int read_end) {
    pollfd some{read_end, POLLIN, 0};
    ASSERT_EQ(poll(&some, 1, 60000), 1);
}

// Waits, with a bound no run comes near, until a thread of the process is in a write to `fd`
// (the log's writer, held by a full pipe), as the kernel shows it: system call 1, its first
// argument the descriptor.
void wait_until_a_thread_writes_to(int fd) {
    char prefix[32];
    std::snprintf(prefix, sizeof prefix, "1 0x%x ", fd);
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < give_up) {
        for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
            std::ifstream call(task.path() / "syscall");
            std::string line;
            if (std::getline(call, line) && line.starts_with(prefix)) return;
        }
        std::this_thread::yield();
    }
    FAIL() << "no thread came to write to descriptor " << fd;
}

// Reads the pipe on a thread of its own until finished, keeping the last bytes it read.
class tail_reader {
  public:
    explicit tail_reader(standard_stream_on_pipe& out)
        : out(out), thread([this] {
              while (!stop) {
                  keep(this->out.drain());
                  std::this_thread::yield();
              }
          }) {}
    ~tail_reader() { finish(); }
    bool saw(const std::string& text) {
        std::lock_guard<std::mutex> lock(m);
        return tail.find(text) != std::string::npos;
    }
    // Stops reading, and reads what is left; the last bytes read.
    std::string finish() {
        stop = true;
        if (thread.joinable()) thread.join();
        keep(out.drain());
        return tail;
    }

  private:
    void keep(const std::string& read) {
        std::lock_guard<std::mutex> lock(m);
        tail += read;
        if (tail.size() > 4096) tail.erase(0, tail.size() - 4096);
    }
    standard_stream_on_pipe& out;
    std::mutex m;
    std::string tail;
    std::atomic<bool> stop{false};
    std::thread thread;
};

// Queues a script's line of `size` bytes of 'q' (its line end included); the size queued.
std::size_t queue_script_line(std::size_t size) {
    const std::string line = std::string(size - 1, 'q') + "\n";
    return log_script_write(STDOUT_FILENO, line.data(), line.size());
}

}  // namespace

// A log line that comes while a script's line is unfinished waits behind it until it ends, or
// until the frame ends, when it goes out on a line of its own; the script's bytes are all there,
// in order.
TEST_F(LogStandardStreams, ALogLineWaitsBehindAScriptsUnfinishedLine) {
    const struct {
        const char* before;  // the script's write before the log's line
        bool frame_ends;     // the frame ends before the script's next write
        const char* after;   // the script's write after it
        const char* seen;
    } cases[] = {
        {"- game: loading... ", false, "done\n", "- game: loading... done\n! warned\n"},
        // the line's end comes in the middle of a write
        {"a\nb", false, "c\nd\n", "a\nbc\n! warned\nd\n"},
        // the log ends the line; the script's next write starts one of its own
        {"- game: loading... ", true, "done\n", "- game: loading... \n! warned\ndone\n"},
        // an ended line holds nothing
        {"- game: ready\n", false, "", "- game: ready\n! warned\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seen);
        std::string seen;
        {
            standard_stream_on_pipe out(standard_stream_on_pipe::reader::reads);
            std::FILE* script = open_log_script_stream(STDOUT_FILENO);
            ASSERT_NE(script, nullptr);
            EXPECT_EQ(std::fputs(c.before, script), 1);
            log_line('!', "warned");
            if (c.frame_ends) log_frame_ended();
            if (*c.after) {
                EXPECT_EQ(std::fputs(c.after, script), 1);
            }
            // A pipe cannot seek, whatever writes to it.
            EXPECT_EQ(std::fseek(script, 0, SEEK_CUR), -1);
            EXPECT_EQ(errno, ESPIPE);
            std::fclose(script);
            seen = out.text();
        }
        EXPECT_EQ(seen, c.seen);
    }
}

// What a flush, the frame's end or a program's start wrote out of a script's unfinished line goes
// out whatever the script writes next: the writer, held in a write of an earlier line by a full
// pipe, gets its turn only after the script went on with the line, and still writes what was
// written out, not waiting for the line's end; the line ends whole.
TEST_F(LogStandardStreams, WhatWentOutOfAnUnfinishedLineStaysOut) {
    const struct {
        const char* name;
        void (*write_out)();
    } cases[] = {
        {"a flush", [] { log_script_flushed(); }},
        {"the frame's end", [] { log_frame_ended(); }},
        {"a program's start", [] { const log_program_starts program; }},
    };
    const auto script = [](const std::string& text) {
        EXPECT_EQ(log_script_write(STDOUT_FILENO, text.data(), text.size()), text.size());
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Checked once standard output is back, where a failure's message shows.
        std::string seen;
        bool went_out = false;
        bool ended = false;
        {
            standard_stream_on_pipe out(standard_stream_on_pipe::reader::drained);
            // Reads until `text` came, with a bound no run comes near.
            const auto came = [&](const std::string& text) {
                const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
                while (seen.find(text) == std::string::npos &&
                       std::chrono::steady_clock::now() < give_up) {
                    pollfd some{out.read_end_for_test(), POLLIN, 0};
                    poll(&some, 1, 100);
                    seen += out.drain();
                }
                return seen.find(text) != std::string::npos;
            };
            out.fill();
            log_line('-', "first");
            wait_until_a_thread_writes_to(STDOUT_FILENO);
            script("- game: A ");
            c.write_out();
            script("B ");
            went_out = came("- first\n- game: A ");
            script("\n");
            ended = came("- first\n- game: A B \n");
        }
        const std::string last = seen.substr(seen.size() - std::min<std::size_t>(seen.size(), 200));
        EXPECT_TRUE(went_out) << last;
        EXPECT_TRUE(ended) << last;
    }
}

// The reader that stops reading: the log's lines and a script's writes are queued without a
// wait, the pipe stays blocking as it was given, and at the end, once a quit signal came, what
// the reader never got is counted in the trace log's last line, a line it got only the start of
// in words that say so.
TEST_F(LogStandardStreams, WhatTheReaderNeverGotIsCountedAtTheEnd) {
    const struct {
        bool full_at_start;  // the pipe takes nothing at all
        int later_lines;     // lines after the long one, the script's last
        const char* last;    // the trace log's last line
    } cases[] = {
        {false, 0, "! log: standard output took only part of its last line\n"},
        {false, 2,
         "! log: standard output took only part of a line, and none of the 2 lines after it\n"},
        {true, 2, "! log: standard output took none of the last 3 lines\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.last);
        die_init_no_trace_file();
        temp_folder dir;
        die_init(dir.file("trace.txt"));
        std::string trace_lines;
        {
            standard_stream_on_pipe out(standard_stream_on_pipe::reader::drained);
            if (c.full_at_start) out.fill();
            const std::string long_text(out.capacity() + out.capacity() / 2, 'x');
            log_line('*', long_text);
            trace_lines = "* " + long_text + "\n";
            for (int line = 0; line < c.later_lines; ++line) {
                if (line + 1 == c.later_lines) {
                    const std::string script = "- game: the script's\n";
                    EXPECT_EQ(log_script_write(STDOUT_FILENO, script.data(), script.size()),
                              script.size());
                    continue;
                }
                log_line('-', "later " + std::to_string(line));
                trace_lines += "- later " + std::to_string(line) + "\n";
            }
            EXPECT_TRUE(blocking(STDOUT_FILENO));
            if (!c.full_at_start) wait_until_written(out.read_end_for_test());
            log_quit_signalled();
            log_flush_repeats();
        }
        EXPECT_EQ(dir.read("trace.txt"), trace_lines + c.last);
    }
}

// What standard output had not taken before the trace log opened (start-up's first lines,
// queued behind a pipe already full) is counted there at the end, with what came later.
TEST_F(LogStandardStreams, LinesQueuedBeforeTheTraceLogAreCountedThere) {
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
        log_quit_signalled();
        log_flush_repeats();
    }
    EXPECT_EQ(dir.read("trace.txt"),
              "- in the trace log\n! log: standard output took none of the last 3 lines\n");
}

// A queue that a stalled reader let fill refuses the newest lines whole, the log's and the
// script's alike: the script's write answers 0 with EAGAIN. The trace log says so once, and when
// the reader takes bytes again the next line says how many were missed, the script's included.
TEST_F(LogStandardStreams, AFullQueueDropsTheNewestLinesAndCountsThem) {
    temp_folder dir;
    die_init(dir.file("trace.txt"));
    std::string tail;
    {
        standard_stream_on_pipe out(standard_stream_on_pipe::reader::drained);
        out.fill();
        ASSERT_EQ(queue_script_line(log_output_queue::bound - 9), log_output_queue::bound - 9);
        log_line('-', "dropped: the log's");
        const std::string script = "- game: dropped\n- game: both\n";
        errno = 0;
        EXPECT_EQ(log_script_write(STDOUT_FILENO, script.data(), script.size()), 0u);
        EXPECT_EQ(errno, EAGAIN);
        // The reader takes everything again; the line after that says what it missed.
        tail_reader reader(out);
        while (!reader.saw("q\n")) std::this_thread::yield();
        log_line('-', "taken again");
        log_flush_repeats();
        tail = reader.finish();
    }
    const std::string told =
        "q\n! log: standard output takes lines again after missing 3\n- taken again\n";
    EXPECT_EQ(tail.substr(tail.size() - told.size()), told);
    EXPECT_EQ(dir.read("trace.txt"),
              "! log: standard output could not take a line (Resource temporarily unavailable), "
              "lines go to the trace log only until it can\n"
              "- dropped: the log's\n"
              "! log: standard output takes lines again after missing 3\n"
              "- taken again\n");
}

// Standard error on standard output's file, as `2>&1` gives it, for the life of the object: one
// queue, standard output's, takes both.
class error_onto_output {
  public:
    error_onto_output() : saved(dup(STDERR_FILENO)) {
        std::fflush(stderr);
        dup2(STDOUT_FILENO, STDERR_FILENO);
        log_standard_streams_start();
    }
    ~error_onto_output() {
        dup2(saved, STDERR_FILENO);
        close(saved);
        log_standard_streams_start();
    }
    error_onto_output(const error_onto_output&) = delete;
    error_onto_output& operator=(const error_onto_output&) = delete;

  private:
    int saved;
};

// A script's piece of a line for descriptor `fd`, which the queue takes.
void script_piece(int fd, const std::string& text) {
    EXPECT_EQ(log_script_write(fd, text.data(), text.size()), text.size());
}

// A script writes its lines in pieces, as io.write('L ', n, '\n') does, one addition a piece, and
// Lua skips a call's later pieces once one is refused. A line whose piece a full queue refuses is
// cut there: the reader that reads again gets none of it but what a flush or the frame's end
// released, which ends where it was cut; the script's next line starts a line of its own; the
// log's lines held behind the cut line go out; and the count says the cut line once, beside the
// next one, refused whole.
TEST_F(LogStandardStreams, ALineTheBoundCutsHoldsNoOtherLine) {
    const struct {
        const char* name;
        int fd;         // the stream the script writes to
        bool one_file;  // standard error on standard output's file
        // What the script and the log do after the queue's long line, before the refused piece.
        void (*before)(int fd);
        // What the reader gets between the long line and the count.
        const char* seen;
    } cases[] = {
        {"a start none of which was released", STDOUT_FILENO, false,
         [](int fd) { script_piece(fd, "L 1 "); }, ""},
        {"a start a flush released", STDOUT_FILENO, false,
         [](int fd) {
             script_piece(fd, "L 1 ");
             log_script_flushed();
         },
         "L 1 \n"},
        // What came after the frame's end is taken back, what came before it stays.
        {"a start the frame's end released in part", STDOUT_FILENO, false,
         [](int fd) {
             script_piece(fd, "L 1 ");
             log_frame_ended();
             script_piece(fd, "2 ");
         },
         "L 1 \n"},
        {"a log line held behind the start", STDOUT_FILENO, false,
         [](int fd) {
             script_piece(fd, "L 1 ");
             log_line('-', "held");
         },
         "- held\n"},
        {"standard error's own queue", STDERR_FILENO, false,
         [](int fd) { script_piece(fd, "L 1 "); }, ""},
        {"standard error's own queue, a start a flush released", STDERR_FILENO, false,
         [](int fd) {
             script_piece(fd, "L 1 ");
             log_script_flushed();
         },
         "L 1 \n"},
        // Standard output's start, cut by standard error's refused piece: one file, one line.
        {"one queue for both", STDERR_FILENO, true,
         [](int) { script_piece(STDOUT_FILENO, "L 1 "); }, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        die_init_no_trace_file();
        temp_folder dir;
        die_init(dir.file("trace.txt"));
        const std::string name =
            c.fd == STDERR_FILENO && !c.one_file ? "standard error" : "standard output";
        // Checked once the streams are back, where a failure's message shows.
        std::size_t refused_took = 1;
        std::size_t next_took = 1;
        int refused_error = 0;
        std::string tail;
        {
            standard_stream_on_pipe out(standard_stream_on_pipe::reader::drained,
                                        c.one_file ? STDOUT_FILENO : c.fd);
            std::optional<error_onto_output> one_file;
            if (c.one_file) one_file.emplace();
            out.fill();
            script_piece(c.fd, std::string(log_output_queue::bound - 8192, 'q') + "\n");
            c.before(c.fd);
            const std::string refused(16384, 'r');
            errno = 0;
            refused_took = log_script_write(c.fd, refused.data(), refused.size());
            refused_error = errno;
            const std::string next = "L 2 ";
            next_took = log_script_write(c.fd, next.data(), next.size());
            // The reader takes everything again; the script's next line comes after the count.
            tail_reader reader(out);
            while (!reader.saw("q\n")) std::this_thread::yield();
            script_piece(c.fd, "L 3\n");
            log_flush_repeats();
            tail = reader.finish();
        }
        EXPECT_EQ(refused_took, 0u);
        EXPECT_EQ(refused_error, EAGAIN);
        EXPECT_EQ(next_took, 0u);
        const std::string told = std::string("q\n") + c.seen + "! log: " + name +
                                 " takes lines again after missing 2\nL 3\n";
        EXPECT_EQ(tail.substr(tail.size() - std::min(tail.size(), told.size())), told);
    }
}

// When neither sink takes a line, standard error says so once, in words true for how things
// stand: lost for good, or until a sink takes lines again. Standard error, another pipe, gets
// the line while standard output still stalls.
TEST_F(LogStandardStreams, WhenNeitherSinkTakesLinesStandardErrorSaysSoOnce) {
    enum class trace { full, folder, out_of_room };
    const struct {
        trace log;
        bool output_gone;  // standard output's reader gone, else stalled with the queue full
        const char* said;
    } cases[] = {
        {trace::full, false,
         "! log: neither the trace log nor standard output takes lines now; lines are lost until "
         "standard output takes lines again\n"},
        {trace::folder, false,
         "! log: neither the trace log nor standard output takes lines now; lines are lost until "
         "standard output takes lines again\n"},
        {trace::out_of_room, false,
         "! log: neither the trace log nor standard output takes lines now; lines are lost until "
         "one of them takes lines again\n"},
        {trace::out_of_room, true,
         "! log: neither the trace log nor standard output takes lines now; lines are lost until "
         "the trace log takes lines again\n"},
        {trace::folder, true,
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
        standard_stream_on_pipe error(standard_stream_on_pipe::reader::drained, STDERR_FILENO);
        std::string said;
        {
            standard_stream_on_pipe out(c.output_gone ? standard_stream_on_pipe::reader::gone
                                                      : standard_stream_on_pipe::reader::drained);
            if (c.output_gone) {
                // The writer finds the reader gone, before the end, which would count the line
                // it never got.
                log_line('-', "to a reader gone");
                log_standard_streams_drain();
            } else {
                out.fill();
                queue_script_line(log_output_queue::bound);
            }
            {
                std::optional<file_size_limit> no_room;
                if (c.log == trace::out_of_room) no_room.emplace(std::filesystem::file_size(path));
                // Told apart, lest repeats be folded into a count.
                for (int line = 0; line < 5; ++line)
                    log_line('-', "lost " + std::to_string(line) + std::string(60, '.'));
            }
            while (said.size() < std::string(c.said).size()) {
                said += error.drain();
                std::this_thread::yield();
            }
            if (!c.output_gone) log_quit_signalled();
        }
        EXPECT_EQ(said + error.drain(), c.said);
        if (c.log == trace::out_of_room) {
            log_line('-', "taken again");
            const std::string trace_text = dir.read("trace.txt");
            EXPECT_NE(trace_text.find("! log: trace log takes lines again after missing 5\n"),
                      std::string::npos)
                << trace_text;
        }
    }
    trace_file_cap = cap;
}

// The end waits for a line on standard error that is under way, as it waits for standard
// output's: standard error's reader, slow to make room for it, has it whole once the end is done,
// and after it the count of the lines standard output's reader never got, which the trace log
// cannot take.
TEST_F(LogStandardStreams, TheEndWaitsForStandardErrorsLineUnderWay) {
    const std::string said =
        "! log: neither the trace log nor standard output takes lines; later lines are lost\n"
        "! log: standard output took none of the last 2 lines\n";
    temp_folder dir;
    const std::string path = dir.file("trace.txt");
    std::filesystem::create_directories(path);
    die_init(path);
    // Checked once both streams are back, where a failure's message shows.
    std::size_t filled = 0;
    std::size_t taken = 0;
    std::size_t out_by_the_end = 0;
    std::string left;
    {
        standard_stream_on_pipe error(standard_stream_on_pipe::reader::drained, STDERR_FILENO);
        standard_stream_on_pipe out(standard_stream_on_pipe::reader::gone);
        // The writer finds standard output's reader gone, before the end, which would count the
        // line it never got.
        log_line('-', "to a reader gone");
        log_standard_streams_drain();
        // Standard error's pipe is full: the line that says nothing takes lines waits for room.
        error.fill();
        filled = error.capacity();
        log_line('-', "lost");
        wait_until_a_thread_writes_to(STDERR_FILENO);
        // The reader takes a byte at a time once the end has begun, and stops when it is done:
        // the pipe has room for the line only after thousands of reads.
        std::atomic<bool> ending{false};
        std::atomic<bool> done{false};
        std::thread reader([&] {
            while (!ending) std::this_thread::yield();
            char byte;
            while (!done && taken < filled)
                if (read(error.read_end_for_test(), &byte, 1) == 1) ++taken;
        });
        ending = true;
        log_flush_repeats();
        done = true;
        reader.join();
        // Counted before the pipe is read to its end, which would make room for a line still
        // waiting.
        int in_pipe = 0;
        EXPECT_EQ(ioctl(error.read_end_for_test(), FIONREAD, &in_pipe), 0);
        out_by_the_end = taken + static_cast<std::size_t>(in_pipe);
        left = error.drain();
    }
    EXPECT_EQ(out_by_the_end, filled + said.size());
    EXPECT_TRUE(left.ends_with(said))
        << left.substr(left.size() - std::min(left.size(), std::size_t{200}));
}

// A one-shot tool's lines wait for a reader that is slow to start: none is dropped, and its end
// waits until the reader got them all.
TEST_F(LogStandardStreams, AOneShotToolWaitsForItsReader) {
    temp_folder dir;
    die_init(dir.file("trace.txt"));
    std::string seen;
    {
        standard_stream_on_pipe out(standard_stream_on_pipe::reader::drained);
        out.fill();
        log_standard_streams_waiting();
        tail_reader reader(out);
        // Larger than the bound: it goes in once the queue is empty.
        queue_script_line(log_output_queue::bound + 1);
        log_line('-', "listed");
        log_flush_repeats();
        seen = reader.finish();
    }
    EXPECT_EQ(seen.substr(seen.size() - 11), "q\n- listed\n");
    EXPECT_EQ(dir.read("trace.txt"), "- listed\n");
}
