// What the kernel says the reader of one of the game's standard streams has not read yet, so that
// the log's writer judges the reader by what it takes, not by when a write returns: FIONREAD on a
// pipe (bytes), SIOCOUTQ on a socket (bytes, or the kernel's buffers for them, which never grow by
// less than a write's bytes and fall only once a whole write is read), TIOCOUTQ on a terminal. A
// pseudo-terminal answers 0 whatever it holds and lets a blocked writer go on only once its
// reader has emptied it (about 20 KB), so a terminal's count is believed only once it has been
// above 0. A reader whose count moves in such steps is given longer before it counts as stalled:
// 2 s on a pipe, 5 s on a socket, 15 s on a terminal without a count. A file of another kind (a
// regular file, /dev/null) never holds a writer back. The watch also sizes the writes, and keeps
// a pipe's last bytes written, so that when its reader goes away the lines left unread in it are
// counted. Not locked: the log's queue of the file calls it under its own lock, from any thread,
// but for unread(), look() and went_out(), which its writer calls between its writes without the
// lock.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

// How far a count of lines is known: exactly, or only as a bound on either side.
enum class log_count_bound { exact, at_most, at_least };

// The lines a reader never got of a run of bytes, and whether it got only the start of the first.
// A count that is a bound says so; which line the reader got part of is then not known.
struct log_lines_left {
    std::size_t lines = 0;
    bool cut = false;
    log_count_bound bound = log_count_bound::exact;
};

// Counts log_lines_left over runs of bytes in order, after the last byte the reader got.
class log_line_tally {
  public:
    explicit log_line_tally(char last_got, log_count_bound bound = log_count_bound::exact)
        : cut(last_got != '\n'), bound(bound) {}
    void add(const char* data, std::size_t size);
    log_lines_left result() const;

  private:
    bool cut;
    log_count_bound bound;
    bool any = false;
    char last = '\n';
    std::size_t ends = 0;
};

// The line ends among `size` bytes, found as fast as memchr finds them.
std::size_t log_line_ends(const char* data, std::size_t size);

class log_reader_watch {
  public:
    using clock = std::chrono::steady_clock;

    // Looks at `fd` as it is now; forgets what it saw of the file before.
    void start(int fd);
    // The most bytes one write to the file may take: a pipe takes a write of PIPE_BUF bytes whole
    // and never with another writer's bytes inside; a socket or a terminal as small a one, so that
    // a program's output lands between the game's lines; a file that never waits, 64 KiB.
    std::size_t write_limit() const;
    // How long the reader may take nothing while lines wait before it counts as stalled.
    clock::duration stall() const;
    // The file has a reader that may hold a write back (a pipe, a socket, a terminal); a regular
    // file or a device such as /dev/null takes each write as it comes.
    bool holds_back() const;
    // A pipe counts its bytes exactly: what went out less what it holds unread is what its
    // reader took, so the writer need not look at it around each write, and tells each write as
    // it returns (went_out), keeping its bytes, without the queue's lock. Another file is looked
    // at around each write.
    bool counts_exactly() const;
    // The writer's alone, and the only thread that touches the pipe's kept bytes while it runs.
    void went_out(const char* data, std::size_t size);
    // What the file holds unread, or -1 when its kind gives no count; on any thread, so that
    // the writer looks before and after its write without the queue's lock.
    long long unread() const;
    // `size` bytes went out to the file: whether the reader took bytes meanwhile, as far as the
    // kernel's count shows. A pipe is looked at now; another file held `before` unread before
    // the write and `after` after it, and its reader took bytes when that grew by less than the
    // write; for a file without a count, always.
    bool wrote(std::size_t size, long long before, long long after);
    // Whether the reader took bytes since the last look, as far as the kernel's count shows: it
    // has taken more of the pipe's bytes than at any look before, or the file holds less unread
    // than at any look since the last write, or nothing (the reader waits for the game). A write
    // under way, a program's bytes, and its reader taking them back to where they were, move
    // nothing. A file without a count tells nothing here.
    bool moved();
    // A pipe's look, taken on any thread without the lock (the count is a system call, which
    // waits for the pipe's own lock while its reader reads), and judged as moved() judges one
    // under it. `looks()` counts the judged looks: one taken before another was judged is
    // older news, which the writer drops.
    struct pipe_look {
        unsigned long long out = 0;
        long long left = -1;
    };
    pipe_look look() const;
    bool moved(pipe_look seen);
    unsigned long long looks() const { return judged_looks; }
    // A program ended that the game waited for: what the reader takes from here on, of the bytes
    // the program left in the pipe too, is its step, however far the program's bytes lowered
    // what the reader seems to have taken.
    void program_ended();
    // The reader went away: a tally of what went out that it never read, as far as the kernel
    // counts a pipe's unread bytes; what was never written is added to it. `last_written` is the
    // last byte that went out. `others_wrote`: a program may have written into the pipe too, so
    // that the game's bytes are only part of what it holds unread; the tally is then the most.
    // It is the least on a socket or a terminal, which drop what they held unread, and on a
    // pipe that holds more than the ring keeps of its bytes.
    log_line_tally unread_when_gone(char last_written, bool others_wrote = false);

  private:
    int fd = -1;
    mode_t type = 0;
    bool terminal = false;
    // A terminal's count answered above 0 once: it counts. Set by whichever thread looks.
    mutable std::atomic<bool> terminal_counts{false};
    // The least the file held unread since the game's last write; -1 when unknown.
    long long least_unread = -1;
    // A pipe's bytes that went out, told by the writer without the lock, and the most of them
    // its reader was seen to have taken.
    std::atomic<unsigned long long> written{0};
    long long taken = 0;
    // What had gone out, and what the pipe held, at the last look.
    unsigned long long looked_out = 0;
    long long looked_left = -1;
    unsigned long long judged_looks = 0;
    // A pipe's last bytes written, one more than the most it can be made to hold, in a ring, so
    // that a reader that grows its pipe is counted as well: `tail_end` bytes went into it in all.
    // Its pages are touched only as bytes come.
    std::unique_ptr<char[]> tail;
    std::size_t tail_size = 0;
    unsigned long long tail_end = 0;
};
