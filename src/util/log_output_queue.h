// One file of the game's standard output and error as an ordered queue in memory, written out by
// one thread of the queue's own, so that the threads that add to it (the log's lines, a script's
// writes) never wait on a reader: a pager left on its first screen, a stalled socket, a terminal
// stopped with Ctrl-S. When descriptors 1 and 2 are one file, one queue takes both, in the order
// written; when they are two files, each has a queue and a writer of its own, so that a reader who
// stops reading one holds that one only; when a write through either lands where it would through
// the other (one open file, `2>&1`; two opens that append, `>> log 2>> log`; one pipe), both go
// out in the same writes, through standard output's descriptor. The writer writes the
// descriptors as the game was given them, with plain blocking writes, so that the programs a
// script starts inherit them untouched.
// Each write ends at a line end where it can, and to a pipe, a socket or a terminal takes at most 4
// KiB, which a pipe takes whole: no other writer's bytes (a program that a script starts) land
// inside it. A pipe gets a run of such writes without the lock, so that a reader at full speed gets
// them nearly as fast as larger ones. The reader is judged by what the kernel says it has not read
// yet (log_reader_watch.h), looked at by whichever thread waits for it, whether or not a write
// returned: one that took nothing for 2 s (5 s on a socket, 15 s on a terminal that gives no count)
// while lines wait is stalled, and a wait given up on it is not waited again until it takes bytes.
// That time stands still while the game waits for a program, whose output may fill the file
// whatever the reader does. Before a program that a script starts, the writer stops at a line end
// (before_program), so that the program's output lands between whole lines. The queue is bounded:
// an addition that does not fit is refused whole and its lines are counted as missed; the next
// addition it takes starts with a line that says how many ("takes lines again after missing N"),
// and the trace log is told through notes the log collects. A script's line that a refusal cuts in
// the middle ends there: what the queue held of it is taken back, but for what was released, which
// is ended with a line end, so that the script's next write starts a line of its own. A log line
// that comes while a script's line is unfinished is held behind it until the line ends or the frame
// does. A descriptor that fails (its reader gone, a full disk) takes nothing more until start(),
// and what its reader never got is counted, the lines a pipe held unread included: exactly, or as a
// bound, the most where a program may have written there too, the least where the file dropped what
// it held (a socket, a terminal) or a pipe held more than the watch keeps of it. Each object lives
// for the whole process: its thread may still be inside a write when the process exits. Every
// member is safe on any thread.
#pragma once

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "util/log_reader_watch.h"

// A quit as the waits for a reader see it, set from a signal handler.
struct log_quit_state {
    // A quit signal came: a wait ends once the reader takes nothing for a tenth of a second.
    std::atomic<bool> came{false};
    // When the shut-down's grace ends, in nanoseconds on the steady clock; 0 while none is set.
    // A wait for a reader that is still reading ends there.
    std::atomic<long long> grace_end_ns{0};
};

class log_output_queue {
  public:
    // 64 MiB: minutes of a chatty game's output for a reader that has stopped, and a bound on
    // the memory a reader that never reads again can cost.
    static constexpr std::size_t bound = 64u << 20;
    enum class outcome {
        queued,  // all of it
        full,    // none of it: the queue has no room
        lost,    // none of it: the descriptor failed
    };
    // What the reader never got when the writer stopped.
    using left_out = log_lines_left;
    using clock = std::chrono::steady_clock;
    // The program starts that went ahead of lines the reader had not taken, and how many of them
    // waited for it first.
    struct programs_ahead {
        std::size_t starts = 0;
        std::size_t waited = 0;
    };

    // The queue of descriptor `fd` (1 or 2), named in its lines as "standard output" or
    // "standard error".
    log_output_queue(int fd, const log_quit_state& quit);
    log_output_queue(const log_output_queue&) = delete;
    log_output_queue& operator=(const log_output_queue&) = delete;

    // Writes to its descriptor as it is now, failures and counts forgotten: what was queued for
    // the old one goes out first, as at finish(), and what it did not take is forgotten.
    // `direct`: each addition is written at once by the thread that adds it, as before the
    // game hands its streams over. `with_error`: standard error is the same file as standard
    // output, and this queue (standard output's) takes its writes too, counted with its lines.
    void start(bool direct, bool with_error);
    // The descriptor was closed when the process started: lost for good, whatever start() says.
    void closed_for_good();
    // Takes the descriptor as failed with `error`, for a writer outside the queue.
    void fail(int error);

    // Whole lines of the log's own (one report line, with notes the trace log had for it).
    outcome add_lines(const std::string& lines);
    // A script's bytes for descriptor `fd`, all or nothing, with a line end after them when
    // `line_end`; on a refusal `error` is EAGAIN for a full queue, else the failure. A full
    // queue's refusal ends the file's unfinished line there (cut_open_line_locked).
    outcome add_script(int fd, const char* data, std::size_t size, int& error,
                       bool line_end = false);
    // A line of the log's own about the other file (standard output), never refused: it goes
    // in order, past the bound.
    void add_notice(const std::string& line);
    // The frame's end: log lines held behind a script's unfinished line go out after it, on a
    // line of their own.
    void end_frame();
    // A script flushed its stream or reads standard input: its unfinished line goes out as it is,
    // as C stdio's flush writes it, so that a prompt shows before the read, however the script
    // goes on with the line at once. The log lines held behind it stay there until its end, or
    // the frame's.
    void flush_line();
    // From here on an addition that does not fit waits for room, until a quit signal, and the
    // waits for the reader last for as long as it takes bytes: for a one-shot tool, whose reader
    // should get its output whole however slowly it reads.
    void wait_for_room_always();

    // Failed for good (or until start()), and the errno it failed with, or 0.
    bool lost() const;
    int error() const;
    // Lines the reader never got and was not told of: refused since it last took a line, left at
    // finish(), or, once the descriptor failed, every line it did not get (but for a descriptor
    // closed at the start).
    std::size_t missed() const;
    // The counts of missed lines and of programs that went ahead were told (at the end): they
    // start again from 0.
    void counts_told();
    // What the trace log is to be told of this file (lost, stalled, taking lines again), until
    // it takes a line: peek, then drop what was told once the trace log took it.
    std::string trace_notes() const;
    void drop_trace_notes(std::size_t told);
    // How long the reader may take nothing while lines wait before it counts as stalled: 2 s, 5 s
    // on a socket, whose count falls a whole write at a time, 15 s on a terminal without a count.
    clock::duration stall() const;
    programs_ahead programs_went_ahead() const;

    // Waits while the reader takes bytes, until everything went out: stops once it took nothing
    // for stall() (counted from `since` at the latest; at once for a reader a wait gave up on
    // that took nothing since; never for a one-shot tool), or, once a quit signal came, as soon
    // as it takes nothing for a tenth of a second, and at the shut-down grace's end. True when
    // everything went out; drops nothing.
    bool drain(clock::time_point since = clock::now());
    // How a wait before a program ended.
    enum class before {
        out,      // everything went out
        stalled,  // the reader took nothing for stall(): not waited for (again)
        slow,     // the reader takes bytes, but not all of them by the wait's end
    };
    // Before a program that a script starts writes to the same file: waits while the reader takes
    // bytes, until everything went out, `until` at the latest (or stall() after the last look
    // that found the reader waiting for the writer, its file holding nothing unread before the
    // writer's first write in this wait), and not at all for a reader a wait gave up on that took
    // nothing since; a quit signal ends the wait as in drain(). The writer then stops at a line
    // end until after_program(), so that the program's output follows whole lines. Drops nothing.
    // `say`: a word about it is due: the reader was found stalled by this wait, or the first wait
    // since the queue was last empty left bytes behind.
    before before_program(clock::time_point until, bool& say);
    // The program has started (io.popen) or ended (os.execute): the writer goes on.
    void after_program();
    // The game waits for a program that may write to the file (before_program to after_program,
    // or the close of an io.popen program): its output fills the file whatever the reader does, so
    // the reader's time stands still meanwhile.
    void program_waited_begins();
    void program_waited_ends();
    // drain(), then what was not written is dropped, chunk by chunk, and counted: returned, and
    // added to missed().
    left_out finish(clock::time_point since = clock::now());

  private:
    struct chunk {
        int fd;
        std::string bytes;
        // Written up to here: a chunk the writer stopped in goes back to the queue's front; a
        // queued chunk whose start the writer joined to the line before it starts after it.
        std::size_t from = 0;
        // How many bytes the queue took before bytes[0]: where the chunk stands against the
        // bytes written out as they are (`released`).
        unsigned long long start = 0;
    };

    const char* name() const;
    void note_for_trace_locked(const std::string& note);
    void fail_locked(int fd, int error);
    // A line given to a descriptor that failed: counted as one the reader never got.
    void count_lost_locked(std::size_t lines);
    // The count of missed lines, ahead of the next addition, for descriptor `fd`; empty when
    // none were missed.
    std::string resumed_locked() const;
    // What the queue does with an addition of `size` bytes and `lines` lines: `queued` after
    // putting the count of missed lines ahead, else counted.
    outcome admit_locked(std::unique_lock<std::mutex>& lock, int fd, std::size_t size,
                         std::size_t lines, std::string& resumed);
    // A script's write that admit_locked() took, after the count `resumed`.
    outcome add_admitted_locked(int fd, const char* data, std::size_t size,
                                const std::string& resumed, int& error);
    void append_locked(int fd, const char* data, std::size_t size, bool line_end = false);
    // An addition for `fd` was refused for room: a script's line that the file holds unfinished
    // ends here, since Lua skips the rest of a write call's arguments and the script's next
    // write starts a line of its own. What was released of it stays, ended with a line end
    // (past the bound, as a notice goes); the rest is taken back out of the queue. The refused
    // addition's count covers the line. The log's lines held behind it go out after it.
    void cut_open_line_locked(int fd);
    // The byte the file gets just before the queue's first chunk's unwritten bytes: the
    // writer's, or the last one written.
    char byte_before_queue_locked() const;
    void add_log_lines_locked(const std::string& lines);
    void end_frame_locked();
    // Whether `size` more bytes fit, waiting for room when the queue always waits.
    bool room_locked(std::unique_lock<std::mutex>& lock, std::size_t size);
    // Bytes wait to be written, or are being written.
    bool pending_locked() const;
    void program_waited_begins_locked();
    void program_waited_ends_locked();
    // Looks at what the kernel says the reader has not read: when it took bytes, it is reading.
    void watch_reader_locked();
    void reader_moved_locked();
    // Since `last` the reader took nothing for so long that a quit ends the wait for it, or the
    // shut-down's grace is over.
    bool quit_ends_wait_locked(clock::time_point last) const;
    bool drain_locked(std::unique_lock<std::mutex>& lock, clock::time_point since);
    // The writer stops before its next write: a program runs, and the file ends with a line.
    bool parked_locked() const;
    // The frame ended, a script flushed, or a wait wants everything out: an unfinished line goes
    // out as it is, whatever the script writes after it.
    void release_open_line_locked();
    // Where the writer may write `c` up to: all of it, but for the script's unfinished line when
    // `c` ends the queue (`ends_queue`), which waits for its end, or the frame's, lest another
    // writer's bytes land inside it, all but what was released of it; `c.from` when all of `c`
    // is that line, none of it released.
    std::size_t writable_end_locked(const chunk& c, bool ends_queue) const;
    // All the writer has is the start of an unfinished line, none of it released, which it holds.
    bool holding_open_line_locked() const;
    // Interrupts the writer's write, again and again until it has left it (a signal may come
    // just before the writer enters its write).
    void interrupt_writer_locked(std::unique_lock<std::mutex>& lock);
    // Stops the writer's write and drops, chunk by chunk, what it and the queue still hold.
    left_out abandon_locked(std::unique_lock<std::mutex>& lock);
    // Adds what the reader never gets of `dropping` (each chunk from its `from` on) to `tally`,
    // the bytes freed as they are counted; the bytes dropped are no longer queued.
    void drop_locked(std::deque<chunk>& dropping, log_line_tally& tally);
    // The writer's write to `c.fd` failed: it and every chunk for that descriptor are dropped and
    // counted as missed, with what the reader left unread in the file.
    void writer_failed_locked(chunk& c, int error);
    void start_writer_locked();
    // Writes `c` from its `from` up to `end` without the queue's lock, in writes of at most
    // `limit` bytes that end at a line end where they can: one write, or with `run_of_writes`
    // more, until a piece (64 KiB) went out, `end` is reached, or the writer must stop: the end
    // gives up on the reader, or a program runs and the file ends with a line. The bytes
    // written; in `error` the errno of a write that failed, or 0.
    std::size_t write_some(const chunk& c, std::size_t end, std::size_t limit, bool run_of_writes,
                           int& error);
    void run();

    const int own_fd;
    const log_quit_state& quit;
    mutable std::mutex m;
    // The writer waits on `work` for chunks; the adders and the waits for the reader wait on
    // `progress` for room and for the writer's writes.
    std::condition_variable work;
    std::condition_variable progress;
    std::deque<chunk> chunks;
    // Written chunks' buffers, kept for the next short additions.
    std::vector<std::string> spares;
    // The log's lines held behind a script's unfinished line.
    std::string held;
    // A script's last byte to standard output (or, on the same file, error) was not a line
    // end, on this descriptor; 0 when its line is ended.
    int unfinished_fd = 0;
    bool direct = true;
    bool with_error = false;
    bool waits = false;
    bool closed_at_start = false;
    // Bytes queued, held or not yet written from the chunk the writer writes.
    std::size_t queued = 0;
    int failure[3] = {0, 0, 0};
    std::size_t missed_lines = 0;
    // The reader got only the start of a line when the descriptor failed.
    bool cut_at_failure = false;
    std::string notes;
    // The last byte written to the file, to tell whether what is left starts in a line; set by
    // the writer after each write, without the lock in a run of writes.
    std::atomic<char> last_written{'\n'};
    // Bytes the queue took since it was made, and how many of them the frame's end, a flush or a
    // wait for the reader released. The writer holds the script's unfinished line at the queue's
    // end until its end comes, lest another writer's bytes land inside it, but for what was
    // released: that goes out however the script goes on with the line (io.write('loading ')
    // io.flush() io.write('maps ')), as C's stdio wrote it at the flush.
    unsigned long long appended = 0;
    unsigned long long released = 0;
    log_reader_watch watch;
    // When the reader last took bytes, or when bytes began to wait after none did.
    clock::time_point moved_at = clock::now();
    // Bytes the writer has written to the file, counted under the lock after each write or run.
    unsigned long long written_out = 0;
    // A wait gave up on the reader, which took nothing for stall(), and it has taken nothing
    // since: it is not waited for again until it does.
    bool stalled_known = false;
    // Once the queue refused an addition, it takes none until the reader has taken half of it
    // (or all): a short line must not slip in between the lines it drops, nor an outage end
    // and start again at every line while the reader catches up.
    bool refused = false;
    bool writer_started = false;
    bool writer_idle = false;
    // The idle writer waits for the end of the script's open line, the queue's one chunk.
    bool writer_holds_line = false;
    // The writer holds a chunk, and is inside a write of it.
    bool writing = false;
    // The chunk the writer holds, out of `chunks`, while `writing`: read under the lock only.
    const chunk* in_hand = nullptr;
    bool in_write = false;
    std::atomic<bool> abandoning{false};
    // A program a script started writes to the file: the writer stops at a line end. The writer
    // reads it between the writes of a run without the lock.
    std::atomic<bool> program_runs{false};
    // Programs that before_program let start and after_program has not seen end.
    int programs_running = 0;
    // Programs the game waits for run, since this time: the reader's time stands still.
    int programs_waited_for = 0;
    clock::time_point program_waited_since;
    // A program started since start() may write into the file too: what a pipe holds unread when
    // its reader goes is then at most the game's, and the count a bound.
    bool others_wrote = false;
    log_count_bound count_bound = log_count_bound::exact;
    // Standard error is written through standard output's descriptor, a write through either
    // landing where it would through the other (one_place_for_writes.h): its bytes share the
    // chunks, and the writes, of standard output's.
    bool through_one_descriptor = false;
    // A wait before a program left bytes behind since the queue was last empty.
    bool program_went_ahead = false;
    programs_ahead ahead;
    pthread_t writer{};
    int waiters = 0;
};
