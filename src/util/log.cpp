#include "util/log.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <iostream>
#include <mutex>
#include <system_error>
#include <vector>

#include "util/log_escape.h"
#include "util/log_output_queue.h"
#include "util/log_repeats.h"
#include "util/trace_log_file.h"

bool trace_file_flag = false;
trace_log_file* TRACE_FILE = nullptr;
bool io_failure_flag = false;
std::string io_failure_message;
bool log_fold_flag = false;
std::size_t trace_file_cap = default_trace_file_cap;

namespace {

double steady_seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::mutex& log_mutex() {
    static std::mutex m;
    return m;
}

// Set by a quit signal's handler: the waits for a reader end.
std::atomic<bool> quit_came{false};
static_assert(std::atomic<bool>::is_always_lock_free);

// Standard output and error as the game was given them; never destroyed, since its writer may
// still be writing when the process exits.
log_output_queue& queue() {
    static log_output_queue* const q = new log_output_queue(quit_came);
    return *q;
}

// Everything below is touched only under log_mutex().
log_repeats repeats;
std::vector<std::string> folded_lines;
bool trace_full = false;
// Lines the trace log could not take since it last took one.
std::size_t trace_missed = 0;
// Standard error is the same file as standard output: it is told nothing of that one's outage,
// and what a script writes there counts with standard output's lines.
bool error_is_output = false;
// Set for good when the process started with standard output closed: it takes no line.
bool stdout_closed = false;
// Set once standard output could not take a line (its reader gone: a pager the player quit,
// `| head`; or its disk full): the lines it would get are lost, and it is tried no more until
// the log starts anew.
bool stdout_lost = false;
// Why it was lost, for a script's write that it refuses.
int stdout_error = 0;
// Lines a standard output that stalls (its reader holds it but stops reading) left out since it
// last took one.
std::size_t stdout_missed = 0;
// What the trace log is to be told of standard output (lost, stalled, taking lines again),
// until it takes a line; bounded, so a trace log that takes nothing for long holds no more.
std::string stdout_notes;
constexpr std::size_t stdout_notes_bound = 4096;
// The log was started (with or without its trace log): before that, the trace log may still
// come, and a line standard output misses is not yet one that nothing takes.
bool log_started = false;
// The ways in which standard error has said that neither sink takes lines (lost_line).
unsigned nowhere_said = 0;

void note_for_trace(const std::string& note) {
    if (stdout_notes.size() + note.size() <= stdout_notes_bound) stdout_notes += note;
}

// Set once the game's start-up hands standard output and error to the queue; until then (a
// test's process, which swaps descriptor 1 to see what the log wrote) each line is written to
// the descriptor at once, by the thread that logs it.
bool through_queue = false;

// Writes `text` to `fd` at once; 0, or the errno of the write that failed.
int write_at_once(int fd, const std::string& text) {
    for (std::size_t done = 0; done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n > 0)
            done += static_cast<std::size_t>(n);
        else if (n == 0 || errno != EINTR)
            return n == 0 ? EIO : errno;
    }
    return 0;
}

// The writer as descriptors 1 and 2 are now, standard output tried again.
void start_standard_streams_locked(bool queued) {
    through_queue = queued;
    struct stat output {};
    struct stat error {};
    error_is_output = ::fstat(STDOUT_FILENO, &output) == 0 && ::fstat(STDERR_FILENO, &error) == 0 &&
                      output.st_dev == error.st_dev && output.st_ino == error.st_ino;
    queue().start(error_is_output);
    stdout_lost = stdout_closed;
    stdout_error = stdout_closed ? EBADF : 0;
    stdout_missed = 0;
    stdout_notes =
        stdout_closed ? "! log: standard output is closed, lines go to the trace log only\n" : "";
}

// Standard output failed for good (its reader gone, a full disk): the trace log is told once.
void standard_output_lost_locked(int error) {
    if (stdout_lost) return;
    stdout_lost = true;
    stdout_error = error;
    stdout_missed = 0;
    note_for_trace("! log: standard output could not take a line (" +
                   std::generic_category().message(error) + "), lines go to the trace log only\n");
}

// The buffer std::cout writes to descriptor 1 through; a program that gives std::cout another
// (a test that keeps the log in memory, a tool that silences it) has the log's lines go there.
std::streambuf* const descriptor_buffer = std::cout.rdbuf();

// A standard output of the program's own making, which takes a line or fails.
bool write_to_stream(const std::string& text) {
    errno = 0;
    // Another writer's failure is not the log's.
    std::cout.clear();
    std::cout << text << std::endl;
    if (std::cout) return true;
    standard_output_lost_locked(errno != 0 ? errno : EIO);
    return false;
}

// The line that says how many lines standard output missed, ahead of the next one it takes.
std::string resumed_line() {
    return stdout_missed == 0 ? ""
                              : "! log: standard output takes lines again after missing " +
                                    std::to_string(stdout_missed) + "\n";
}

// What the queue did with standard output's next lines, counted and told.
bool queue_answered_locked(log_output_queue::outcome outcome, const std::string& resumed,
                           std::size_t lines) {
    switch (outcome) {
        case log_output_queue::outcome::queued:
            note_for_trace(resumed);
            stdout_missed = 0;
            return true;
        case log_output_queue::outcome::full:
            if (stdout_missed == 0)
                note_for_trace("! log: standard output could not take a line (" +
                               std::generic_category().message(EAGAIN) +
                               "), lines go to the trace log only until it can\n");
            stdout_missed += lines;
            return false;
        case log_output_queue::outcome::lost:
            break;
    }
    standard_output_lost_locked(queue().error(STDOUT_FILENO));
    return false;
}

// Whether standard output took `text` (lines without their last line end).
bool write_to_stdout(const std::string& text) {
    if (stdout_lost) return false;
    if (std::cout.rdbuf() != descriptor_buffer) return write_to_stream(text);
    if (!through_queue) {
        const int error = write_at_once(STDOUT_FILENO, text + "\n");
        if (error != 0) standard_output_lost_locked(error);
        return error == 0;
    }
    const std::string resumed = resumed_line();
    return queue_answered_locked(queue().add_lines(STDOUT_FILENO, resumed + text + "\n"), resumed,
                                 1);
}

bool trace_takes_no_line_for_good() {
    return !trace_file_flag || !TRACE_FILE || !TRACE_FILE->is_open() || trace_full;
}

// A line that reached neither sink: standard error says so once, in words true for how things
// stand. Lines are lost for good once both sinks are; a trace log out of room for now, or a
// standard output that stalls, says itself how many lines it missed when it takes lines again.
// A reader that stops and goes on again now and then (or a pipe all but full that still takes a
// short line) would have it said again and again: each of the four ways is said once a start.
void lost_line() {
    if (!log_started) return;
    const bool trace_gone = trace_takes_no_line_for_good();
    const unsigned way = 1u << ((trace_gone ? 2 : 0) + (stdout_lost ? 1 : 0));
    if ((nowhere_said & way) != 0) return;
    nowhere_said |= way;
    // Standard error that is the stalled pipe itself would take the line no more than it did.
    if (error_is_output) return;
    std::string text = "! log: neither the trace log nor standard output takes lines";
    if (trace_gone && stdout_lost)
        text += "; later lines are lost";
    else
        text += std::string(" now; lines are lost until ") +
                (trace_gone    ? "standard output"
                 : stdout_lost ? "the trace log"
                               : "one of them") +
                " takes lines again";
    if (through_queue)
        queue().add_notice(text + "\n");
    else
        write_at_once(STDERR_FILENO, text + "\n");
}

// The trace log's last line names where the later lines go, as things stand when it is written.
std::string trace_full_line() {
    const std::string head =
        "! log: trace log full at " + std::to_string(trace_file_cap) + " bytes";
    if (stdout_lost) return head + ", and standard output takes no lines: later lines are lost";
    if (stdout_missed > 0)
        return head + ", later lines go to standard output only, once it takes lines again";
    return head + ", later lines go to standard output only";
}

void write_to_sinks(const std::string& line) {
    if (trace_takes_no_line_for_good()) {
        // What standard output did waits for a trace log: one started later is told it.
        if (!write_to_stdout(line)) lost_line();
        return;
    }
    // After missing lines the trace log says how many before the next line it takes, so that
    // its reader knows of the gap. The note goes in with that line or not at all, lest a short
    // note find room that the line does not; standard output then gets the note in the same
    // place, so it waits for the trace log's answer.
    const std::string missed_note = trace_missed == 0
                                        ? ""
                                        : "! log: trace log takes lines again after missing " +
                                              std::to_string(trace_missed) + "\n";
    bool shown = false;
    if (missed_note.empty()) shown = write_to_stdout(line);
    // What standard output did is told with the first line the trace log takes after it.
    const std::size_t told = stdout_notes.size();
    const std::string notes = missed_note + stdout_notes;
    const bool fits = TRACE_FILE->size() + notes.size() + line.size() + 1 <= trace_file_cap;
    const int error = TRACE_FILE->append(notes + (fits ? line : trace_full_line()));
    if (!missed_note.empty()) shown = write_to_stdout((error == 0 ? missed_note : "") + line);
    if (error == 0) {
        stdout_notes.erase(0, told);
        trace_missed = 0;
        trace_full = !fits;
        if (!fits && !shown) lost_line();
        return;
    }
    if (trace_missed++ == 0) {
        // The path is outside text like any name in a report: a line break in it must not
        // start a line that reads as a report of its own.
        for (const std::string& note_line : log_report_lines(
                 "! ", "log: trace log ``" + TRACE_FILE->path() + "'' could not take a line (" +
                           std::generic_category().message(error) +
                           "), lines go to standard output only until it can"))
            write_to_stdout(note_line);
    }
    if (!shown) lost_line();
}

void flush_repeats_locked() {
    folded_lines.clear();
    repeats.flush(folded_lines);
    for (const std::string& folded : folded_lines) write_to_sinks(folded);
}

void restart_bounds_locked(bool fold) {
    flush_repeats_locked();
    repeats.reset();
    log_fold_flag = fold;
    trace_full = false;
    trace_missed = 0;
    nowhere_said = 0;
    log_started = true;
    quit_came = false;
}

// The words of the trace log's last line on a standard output that stalls to the end.
std::string missed_to_the_end(bool cut) {
    const std::string head = "! log: standard output took ";
    const std::string missed = std::to_string(stdout_missed);
    if (!cut) return head + "none of the last " + missed + " lines";
    if (stdout_missed == 0) return head + "only part of its last line";
    return head + "only part of a line, and none of the " + missed + " lines after it";
}

}  // namespace

log_clock_function log_clock = steady_seconds;

void die_init(const std::string& path) {
    // Kept to the end of the process: every line is written through at once, so the file is
    // complete at exit. A file that failed to open takes no line and says nothing; standard
    // output still gets every line. A pipe or a device in its place is named, since the player
    // may not know what stands there.
    auto* trace = new trace_log_file(path);
    const bool not_regular = trace->not_regular();
    {
        std::lock_guard<std::mutex> lock(log_mutex());
        restart_bounds_locked(true);
        // A repeated call replaces the log; the old file is only ever used under this lock.
        delete TRACE_FILE;
        TRACE_FILE = trace;
        trace_file_flag = true;
        io_failure_flag = false;
    }
    if (not_regular)
        log_line('!', "log: trace log ``" + path +
                          "'' is not a regular file; it is left as it is and takes no line");
}

void log_standard_output_closed() {
    std::lock_guard<std::mutex> lock(log_mutex());
    stdout_closed = true;
    stdout_lost = true;
    stdout_error = EBADF;
    stdout_notes = "! log: standard output is closed, lines go to the trace log only\n";
}

void die_init_no_trace_file() {
    std::lock_guard<std::mutex> lock(log_mutex());
    restart_bounds_locked(false);
    start_standard_streams_locked(false);
    trace_file_flag = false;
    io_failure_flag = false;
}

void log_flush_repeats() {
    std::lock_guard<std::mutex> lock(log_mutex());
    flush_repeats_locked();
    // What the reader never got is counted with the lines missed before.
    const log_output_queue::left_out left = queue().finish();
    stdout_missed += left.lines;
    const bool cut = !stdout_lost && left.cut;
    if (!stdout_lost && queue().error(STDOUT_FILENO) != 0)
        standard_output_lost_locked(queue().error(STDOUT_FILENO));
    // A standard output that stalls to the end never says how many lines it missed, as it does
    // when it takes lines again: the trace log says it, if it has room.
    if ((stdout_missed == 0 && !cut) || stdout_lost || trace_takes_no_line_for_good()) return;
    const std::string count = stdout_notes + missed_to_the_end(cut);
    if (TRACE_FILE->size() + count.size() + 1 > trace_file_cap) return;
    if (TRACE_FILE->append(count) != 0) return;
    stdout_notes.clear();
    stdout_missed = 0;
}

void log_standard_streams_start() {
    std::lock_guard<std::mutex> lock(log_mutex());
    start_standard_streams_locked(true);
}

void log_standard_streams_waiting() {
    queue().wait_for_room_always();
}

void log_standard_streams_drain() {
    queue().drain();
}

bool log_standard_output_took_everything() {
    std::lock_guard<std::mutex> lock(log_mutex());
    if (!stdout_lost && queue().error(STDOUT_FILENO) != 0)
        standard_output_lost_locked(queue().error(STDOUT_FILENO));
    return !stdout_lost && stdout_missed == 0 && queue().drain();
}

void log_quit_signalled() {
    quit_came.store(true);
}

void log_frame_ended() {
    queue().end_frame();
}

std::size_t log_script_write(int fd, const char* data, std::size_t size) {
    std::lock_guard<std::mutex> lock(log_mutex());
    if (fd == STDOUT_FILENO && stdout_lost) {
        errno = stdout_error;
        return 0;
    }
    if (fd != STDOUT_FILENO && (!error_is_output || stdout_lost)) {
        // Standard error apart from standard output: not counted with its lines.
        if (queue().add_script(fd, data, size, "") == log_output_queue::outcome::queued)
            return size;
        errno = queue().error(fd) != 0 ? queue().error(fd) : EAGAIN;
        return 0;
    }
    const std::string resumed = resumed_line();
    const log_output_queue::outcome outcome = queue().add_script(fd, data, size, resumed);
    // A write that is refused loses its lines: its line ends, or one when it has none. Counted
    // only then, so that a write the queue takes is not read twice.
    const std::size_t lines =
        outcome == log_output_queue::outcome::queued
            ? 0
            : std::max<std::size_t>(1,
                                    static_cast<std::size_t>(std::count(data, data + size, '\n')));
    if (queue_answered_locked(outcome, resumed, lines)) return size;
    errno = outcome == log_output_queue::outcome::full ? EAGAIN
            : queue().error(fd) != 0                   ? queue().error(fd)
                                                       : stdout_error;
    return 0;
}

void set_io_failure_message(const std::string& text) {
    io_failure_message = text;
}

std::string get_io_failure_message() {
    return io_failure_message;
}

// A report's lines are written under one lock, so no line of another thread's report can
// come between them; its further lines belong to it when repeats are folded.
static void write_report(const std::vector<std::string>& lines, bool first_continues) {
    std::lock_guard<std::mutex> lock(log_mutex());
    for (size_t i = 0; i < lines.size(); ++i) {
        if (!log_fold_flag) {
            write_to_sinks(lines[i]);
            continue;
        }
        folded_lines.clear();
        repeats.take(lines[i], i > 0 || first_continues, log_clock(), folded_lines);
        for (const std::string& folded : folded_lines) write_to_sinks(folded);
    }
}

void log_line(char level, const std::string& text) {
    // "X --- text" goes on the report before it, as a continuation line does.
    write_report(log_report_lines(std::string{level, ' '}, text), text.rfind("--- ", 0) == 0);
}

void log_continuation(const std::string& text) {
    write_report(log_report_lines("--- ", text), true);
}
