// Standard output and error as one ordered queue in memory, written out by one thread of the
// queue's own, so that the threads that add to it (the log's lines, a script's writes) never
// wait on a reader: a pager left on its first screen, a stalled socket, a terminal stopped with
// Ctrl-S. The writer writes descriptors 1 and 2 as the game was given them, with plain blocking
// writes, so that the programs a script starts inherit them untouched; a terminal, a pipe, a
// socket and a file are all written alike. What is added goes out in the order it was added,
// whichever descriptor it is for. The queue is bounded: an addition that does not fit is refused
// whole, and the caller counts it. A log line that comes while a script's line is unfinished is
// held behind it until the line ends or the frame does. A descriptor that fails (its reader
// gone, a full disk) takes nothing more until start(). One object lives for the whole process:
// its thread may still be inside a write when the process exits.
#pragma once

#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>

class log_output_queue {
  public:
    // 64 MiB: minutes of a chatty game's output for a reader that has stopped, and a bound on
    // the memory a reader that never reads again can cost.
    static constexpr std::size_t bound = 64u << 20;
    enum class outcome {
        queued,  // all of it
        full,    // none of it: the queue has no room
        lost,    // none of it: the descriptor failed, error() says why
    };
    // What the reader never got when the writer stopped: the lines it did not get the start of,
    // and whether it got only the start of one.
    struct left_out {
        std::size_t lines = 0;
        bool cut = false;
    };

    // `quit` is set when a quit signal came: the waits of finish() and of a one-shot tool's
    // full queue end then.
    explicit log_output_queue(const std::atomic<bool>& quit) : quit(quit) {}
    log_output_queue(const log_output_queue&) = delete;
    log_output_queue& operator=(const log_output_queue&) = delete;

    // Writes to descriptors 1 and 2 as they are now, failures forgotten: what was queued for
    // the old ones goes out first, as at finish(), and what they did not take is forgotten.
    // `error_is_output`: standard error is the same file as standard output, so a script's
    // unfinished line on either holds the log's lines.
    void start(bool error_is_output);
    // Whole lines of the log's own for descriptor 1 or 2.
    outcome add_lines(int fd, const std::string& lines);
    // A script's bytes for descriptor 1 or 2, with the log's `lines_before` ahead of them (a
    // count of what was missed): all or nothing.
    outcome add_script(int fd, const char* data, std::size_t size, const std::string& lines_before);
    // A line of the log's own for standard error when it is another file than standard output,
    // about standard output, which may stall: written ahead of what is queued, the writer's
    // write to standard output interrupted for it. Never refused.
    void add_notice(const std::string& line);
    // The frame's end: log lines held behind a script's unfinished line go out after it, on a
    // line of their own.
    void end_frame();
    // From here on an addition that does not fit waits for room, until a quit signal, and
    // finish() waits for as long as the reader takes bytes: for a one-shot tool, whose reader
    // should get its output whole however slowly it reads.
    void wait_for_room_always();
    // The errno with which the descriptor failed, or 0.
    int error(int fd) const;
    // Waits as finish() does, but drops nothing; true when everything went out.
    bool drain();
    // Waits while the reader takes bytes, until everything went out; stops after 2 s in which it
    // took nothing (never for a one-shot tool), or, once a quit signal came, as soon as it takes
    // nothing for a tenth of a second. What was not sent to standard output is dropped and
    // returned.
    left_out finish();

  private:
    void append_locked(int fd, const char* data, std::size_t size);
    void add_lines_locked(int fd, const std::string& lines);
    void end_frame_locked();
    // Whether `size` more bytes fit, waiting for room when the queue always waits.
    bool room_locked(std::unique_lock<std::mutex>& lock, std::size_t size);
    // Waits until the queue is empty, or the reader took nothing for too long.
    bool drain_locked(std::unique_lock<std::mutex>& lock);
    // Stops the writer's write and takes what it and the queue still hold.
    left_out abandon_locked(std::unique_lock<std::mutex>& lock);
    void start_writer_locked();
    // Interrupts the writer's write while a notice waits.
    void nudge_locked();
    // Writes the notices waiting; the lock is held on entry and exit.
    void write_notices(std::unique_lock<std::mutex>& lock);
    void run();

    struct chunk {
        int fd;
        std::string bytes;
    };

    const std::atomic<bool>& quit;
    mutable std::mutex m;
    // The writer waits here for chunks; the adders and finish() wait on `progress` for room and
    // for the writer's writes.
    std::condition_variable work;
    std::condition_variable progress;
    std::deque<chunk> chunks;
    // The log's lines held behind a script's unfinished line.
    std::string held;
    // Standard error's notices, written ahead of the chunks.
    std::string notices;
    // A script's last byte to the file that takes the log's lines was not a line end, on this
    // descriptor; 0 when its line is ended.
    int unfinished_fd = 0;
    bool error_is_output = false;
    bool waits = false;
    // Bytes queued, held or not yet written from the chunk the writer writes.
    std::size_t queued = 0;
    int failure[3] = {0, 0, 0};
    // The last byte written to each descriptor, to tell whether what is left starts in a line.
    char last_written[3] = {'\n', '\n', '\n'};
    // Bytes written in all, standard error's notices included: the readers' progress.
    unsigned long long written = 0;
    // Once the queue refused an addition, it takes none until the reader has taken half of it
    // (or all): a short line must not slip in between the lines it drops, nor an outage end
    // and start again at every line while the reader catches up.
    bool refused = false;
    bool writer_started = false;
    bool writer_idle = false;
    bool writing = false;
    std::atomic<bool> abandoning{false};
    // What the writer had not written of its chunk when it was abandoned.
    chunk rest{0, {}};
    pthread_t writer{};
    int waiters = 0;
};
