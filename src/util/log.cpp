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
log_quit_state quit;
static_assert(std::atomic<bool>::is_always_lock_free);
static_assert(std::atomic<long long>::is_always_lock_free);

// Standard output and error as the game was given them, one queue a file; never destroyed, since
// their writers may still be writing when the process exits.
log_output_queue& output_queue() {
    static log_output_queue* const q = new log_output_queue(STDOUT_FILENO, quit);
    return *q;
}
log_output_queue& own_error_queue() {
    static log_output_queue* const q = new log_output_queue(STDERR_FILENO, quit);
    return *q;
}

// Standard error is the same file as standard output: standard output's queue takes its writes,
// in order with its own, and it is told nothing of that one's outage. Read without the log's
// lock by a script's write, which takes the one lock of its queue.
std::atomic<bool> error_is_output{false};

log_output_queue& error_queue() {
    return error_is_output.load() ? output_queue() : own_error_queue();
}

// Set after a script's write that leaves its line unfinished, cleared before log_script_flushed
// writes such lines out: while it is clear, no queue holds one, and a read of standard input, a
// hot call, costs this look alone. Set after the write, so that a flush that clears it between
// the write and the store still writes that line out.
std::atomic<bool> script_line_may_be_open{false};

// Descriptor 1 was closed when the process started and holds /dev/null: set once, before threads.
bool standard_output_closed_at_start = false;

// Everything below is touched only under log_mutex().
log_repeats repeats;
std::vector<std::string> folded_lines;
bool trace_full = false;
// Lines the trace log could not take since it last took one.
std::size_t trace_missed = 0;
// The log was started (with or without its trace log): before that, the trace log may still
// come, and a line standard output misses is not yet one that nothing takes.
bool log_started = false;
// The ways in which standard error has said that neither sink takes lines (lost_line).
unsigned nowhere_said = 0;

// The writer as descriptors 1 and 2 are now, each file with a queue of its own, standard output
// tried again; `queued`: through the writers' threads, else each line at once.
void start_standard_streams_locked(bool queued) {
    struct stat output {};
    struct stat error {};
    const bool same = ::fstat(STDOUT_FILENO, &output) == 0 && ::fstat(STDERR_FILENO, &error) == 0 &&
                      output.st_dev == error.st_dev && output.st_ino == error.st_ino;
    error_is_output = same;
    output_queue().start(!queued, same);
    own_error_queue().start(!queued, false);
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
    output_queue().fail(errno != 0 ? errno : EIO);
    return false;
}

// Whether standard output took `text` (lines without their last line end) into its queue, or
// wrote it.
bool write_to_stdout(const std::string& text) {
    if (std::cout.rdbuf() != descriptor_buffer)
        return !output_queue().lost() && write_to_stream(text);
    return output_queue().add_lines(text + "\n") == log_output_queue::outcome::queued;
}

// What the trace log is to be told of the standard streams, peeked; dropped once it took it.
struct stream_notes {
    std::string text;
    std::size_t of_output = 0;
    std::size_t of_error = 0;
};

stream_notes peek_stream_notes() {
    stream_notes notes;
    notes.text = output_queue().trace_notes();
    notes.of_output = notes.text.size();
    if (!error_is_output) {
        const std::string error = own_error_queue().trace_notes();
        notes.of_error = error.size();
        notes.text += error;
    }
    return notes;
}

void drop_stream_notes(const stream_notes& notes) {
    output_queue().drop_trace_notes(notes.of_output);
    if (notes.of_error > 0) own_error_queue().drop_trace_notes(notes.of_error);
}

bool trace_takes_no_line_for_good() {
    return !trace_file_flag || !TRACE_FILE || !TRACE_FILE->is_open() || trace_full;
}

// A line that reached neither sink: standard error says so once, in words true for how things
// stand. Lines are lost for good once both sinks are; a trace log out of room for now, or a
// standard output whose queue is full, says itself how many lines it missed when it takes lines
// again. A reader that stops and goes on again now and then (or a pipe all but full that still
// takes a short line) would have it said again and again: each of the four ways is said once a
// start.
void lost_line() {
    if (!log_started) return;
    const bool trace_gone = trace_takes_no_line_for_good();
    const bool stdout_lost = output_queue().lost();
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
    own_error_queue().add_notice(text + "\n");
}

// The trace log's last line names where the later lines go, as things stand when it is written.
std::string trace_full_line() {
    const std::string head =
        "! log: trace log full at " + std::to_string(trace_file_cap) + " bytes";
    if (output_queue().lost())
        return head + ", and standard output takes no lines: later lines are lost";
    if (output_queue().missed() > 0)
        return head + ", later lines go to standard output only, once it takes lines again";
    return head + ", later lines go to standard output only";
}

void write_to_sinks(const std::string& line) {
    if (trace_takes_no_line_for_good()) {
        // What standard output did waits for a trace log: one started later is told it.
        // A line the queue holds is not lost, however long its reader takes.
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
    // What the standard streams did is told with the first line the trace log takes after it.
    const stream_notes told = peek_stream_notes();
    const std::string notes = missed_note + told.text;
    const bool fits = TRACE_FILE->size() + notes.size() + line.size() + 1 <= trace_file_cap;
    const int error = TRACE_FILE->append(notes + (fits ? line : trace_full_line()));
    if (!missed_note.empty()) shown = write_to_stdout((error == 0 ? missed_note : "") + line);
    if (error == 0) {
        drop_stream_notes(told);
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
    quit.came = false;
    quit.grace_end_ns = 0;
}

// "its last line" or "the last N lines".
std::string last_lines(std::size_t lines) {
    return lines == 1 ? "its last line" : "the last " + std::to_string(lines) + " lines";
}

// The words of the last line on a file whose reader stalls to the end: `missed` lines it never
// got the start of, after the one it got only the start of when `cut`. A count that is a bound
// says so, and then names no line the reader got part of.
std::string missed_to_the_end(const std::string& name, std::size_t missed, bool cut,
                              log_count_bound bound) {
    const std::string head = "! log: " + name + " took ";
    const std::size_t lines = missed + (cut ? 1 : 0);
    if (bound == log_count_bound::at_most)
        return head + "none or only part of at most " + last_lines(lines) +
               " (a program wrote to it too)";
    if (bound == log_count_bound::at_least)
        return head + (cut ? "none or only part of " : "none of ") + last_lines(lines) +
               ", nor perhaps of lines before " + (lines == 1 ? "it" : "them");
    if (!cut) return head + "none of " + last_lines(missed);
    if (missed == 0) return head + "only part of its last line";
    return head + "only part of a line, and none of the " +
           (missed == 1 ? std::string("line") : std::to_string(missed) + " lines") + " after it";
}

// Whether the trace log took `lines` (lines without their last line end) whole.
bool trace_took(const std::string& lines) {
    if (trace_takes_no_line_for_good()) return false;
    if (TRACE_FILE->size() + lines.size() + 1 > trace_file_cap) return false;
    return TRACE_FILE->append(lines) == 0;
}

// The words of a line on how often programs that scripts started went ahead of lines the
// reader had not taken; empty when none did.
std::string programs_ahead_words(const std::string& name, log_output_queue::programs_ahead ahead) {
    const std::string lines = name + " had taken the game's earlier lines";
    if (ahead.starts == 0) return {};
    if (ahead.starts == 1)
        return "! log: a program that a script started began before " + lines +
               (ahead.waited == 1 ? ", after a wait for it" : ", without a wait");
    return "! log: programs that scripts started began before " + lines + " " +
           std::to_string(ahead.starts) + " times, " + std::to_string(ahead.waited) +
           " of them after a wait for it";
}

// The end of one file's queue: how often programs went ahead of its lines, and what its reader
// never got, are said, in the trace log, or when that cannot take it, on `elsewhere` (standard
// error, unless it is the same file). Waits for the reader first, counted from `since`.
void finish_stream_locked(log_output_queue& stream, const std::string& name,
                          log_output_queue::clock::time_point since, log_output_queue* elsewhere) {
    const log_output_queue::left_out left = stream.finish(since);
    std::string words = programs_ahead_words(name, stream.programs_went_ahead());
    // A file that failed, before the end or during its wait, counts what its reader never got, as
    // one that stops does.
    const bool counted = stream.missed() > 0 || left.cut;
    if (counted) {
        if (!words.empty()) words += "\n";
        words += missed_to_the_end(name, stream.missed(), left.cut, left.bound);
    }
    if (words.empty()) return;
    const stream_notes told = peek_stream_notes();
    if (trace_took(told.text + words)) {
        drop_stream_notes(told);
        stream.counts_told();
    } else if (elsewhere) {
        elsewhere->add_notice(words + "\n");
        stream.counts_told();
    }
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
    standard_output_closed_at_start = true;
    output_queue().closed_for_good();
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
    // Both files' readers get the same time from here; a stalled standard error does not wait
    // its own 2 s after standard output's.
    const auto since = log_output_queue::clock::now();
    const bool apart = !error_is_output;
    finish_stream_locked(output_queue(), "standard output", since,
                         apart ? &own_error_queue() : nullptr);
    if (apart) finish_stream_locked(own_error_queue(), "standard error", since, nullptr);
}

void log_standard_streams_start() {
    std::lock_guard<std::mutex> lock(log_mutex());
    start_standard_streams_locked(true);
}

void log_standard_streams_waiting() {
    output_queue().wait_for_room_always();
    own_error_queue().wait_for_room_always();
}

void log_standard_streams_drain() {
    const auto since = log_output_queue::clock::now();
    output_queue().drain(since);
    if (!error_is_output) own_error_queue().drain(since);
}

bool log_standard_output_took_everything() {
    // A standard output closed at the start holds /dev/null, which takes everything.
    if (standard_output_closed_at_start) return true;
    return output_queue().drain() && !output_queue().lost() && output_queue().missed() == 0;
}

namespace {

// Said once each time a wait before a program leaves a file's earlier lines behind, until its
// queue was empty again.
void say_program_goes_ahead(log_output_queue::before how, const log_output_queue& stream,
                            const char* name) {
    const auto stall = std::chrono::duration_cast<std::chrono::seconds>(stream.stall());
    if (how == log_output_queue::before::stalled)
        log_line('!', std::string("log: ") + name + " took nothing for " +
                          std::to_string(stall.count()) +
                          " s: programs that scripts start do not wait for it while it takes "
                          "nothing, and their output may come before the game's earlier lines");
    else
        log_line('!', std::string("log: ") + name +
                          " is slow to take the game's lines: programs that scripts start wait "
                          "for it 2 s at most, and their output may come before the game's "
                          "earlier lines");
}

}  // namespace

log_program_starts::log_program_starts() {
    // Both files' readers get the same time, as at the end.
    const auto until = log_output_queue::clock::now() + std::chrono::seconds(2);
    bool output_first = false;
    bool error_first = false;
    const auto output = output_queue().before_program(until, output_first);
    auto error = log_output_queue::before::out;
    if (!error_is_output) error = own_error_queue().before_program(until, error_first);
    if (output_first) say_program_goes_ahead(output, output_queue(), "standard output");
    if (error_first) say_program_goes_ahead(error, own_error_queue(), "standard error");
}

log_program_starts::~log_program_starts() {
    output_queue().after_program();
    own_error_queue().after_program();
}

log_program_waited::log_program_waited() {
    output_queue().program_waited_begins();
    own_error_queue().program_waited_begins();
}

log_program_waited::~log_program_waited() {
    output_queue().program_waited_ends();
    own_error_queue().program_waited_ends();
}

void log_quit_signalled() {
    quit.came.store(true);
}

void log_quit_grace_ends(long long monotonic_ns) {
    quit.grace_end_ns.store(monotonic_ns);
}

void log_frame_ended() {
    output_queue().end_frame();
    // A script's unfinished line on standard error's own file goes out at the frame's end too.
    if (!error_is_output) own_error_queue().end_frame();
}

bool log_script_line_may_be_open() {
    return script_line_may_be_open.load(std::memory_order_acquire);
}

void log_script_flushed() {
    if (!script_line_may_be_open.load(std::memory_order_acquire) ||
        !script_line_may_be_open.exchange(false))
        return;
    output_queue().flush_line();
    if (!error_is_output) own_error_queue().flush_line();
}

namespace {

// A script's line that standard output's queue refused: when the trace log takes no line either,
// standard error says that nothing takes lines, as for a log line.
void script_line_refused() {
    std::lock_guard<std::mutex> lock(log_mutex());
    if (trace_takes_no_line_for_good() || trace_missed > 0) lost_line();
}

// The queue's lock is the one lock a script's write takes, but for a refusal's word.
bool queue_script_write(int fd, const char* data, std::size_t size, bool line_end) {
    log_output_queue& stream = fd == STDOUT_FILENO ? output_queue() : error_queue();
    int error = 0;
    const auto outcome = stream.add_script(fd, data, size, error, line_end);
    if (!line_end && size > 0 && data[size - 1] != '\n' &&
        !script_line_may_be_open.load(std::memory_order_relaxed))
        script_line_may_be_open.store(true, std::memory_order_release);
    if (outcome == log_output_queue::outcome::queued) return true;
    if (outcome == log_output_queue::outcome::full && &stream == &output_queue())
        script_line_refused();
    errno = error;
    return false;
}

}  // namespace

std::size_t log_script_write(int fd, const char* data, std::size_t size) {
    return queue_script_write(fd, data, size, false) ? size : 0;
}

bool log_script_write_line(int fd, const char* data, std::size_t size) {
    return queue_script_write(fd, data, size, true);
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
