#include "util/log.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <system_error>
#include <vector>

#include "util/log_escape.h"
#include "util/log_repeats.h"
#include "util/log_standard_output.h"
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

// Everything below is touched only under log_mutex().
log_repeats repeats;
std::vector<std::string> folded_lines;
bool trace_full = false;
// Lines the trace log could not take since it last took one.
std::size_t trace_missed = 0;
log_standard_output standard_output;
// Set for good when the process started with standard output closed: it takes no line.
bool stdout_closed = false;
// Set once standard output could not take a line (its reader gone: a pager the player quit,
// `| head`; or its disk full): the lines it would get are lost, and it is tried no more until
// the log starts anew.
bool stdout_lost = false;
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
// Standard error has said that neither sink takes lines: once a start of the log.
bool nowhere_said = false;

void note_for_trace(const std::string& note) {
    if (stdout_notes.size() + note.size() <= stdout_notes_bound) stdout_notes += note;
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
    stdout_lost = true;
    note_for_trace("! log: standard output could not take a line (" +
                   std::generic_category().message(errno != 0 ? errno : EIO) +
                   "), lines go to the trace log only\n");
    return false;
}

// Whether standard output took `text` (lines without their last line end).
bool write_to_stdout(const std::string& text) {
    if (stdout_lost) return false;
    if (std::cout.rdbuf() != descriptor_buffer) return write_to_stream(text);
    // What a script wrote through C stdio before this line goes out before it, as it would
    // through one stream; a part the stream cannot take is the script's to see, not the log's.
    std::fflush(stdout);
    const std::string resumed = stdout_missed == 0
                                    ? ""
                                    : "! log: standard output takes lines again after missing " +
                                          std::to_string(stdout_missed) + "\n";
    switch (standard_output.offer(resumed + text + "\n")) {
        case log_standard_output::outcome::taken:
            note_for_trace(resumed);
            stdout_missed = 0;
            return true;
        case log_standard_output::outcome::dropped:
            if (stdout_missed++ == 0)
                note_for_trace("! log: standard output could not take a line (" +
                               std::generic_category().message(EAGAIN) +
                               "), lines go to the trace log only until it can\n");
            return false;
        case log_standard_output::outcome::lost:
            break;
    }
    stdout_lost = true;
    stdout_missed = 0;
    note_for_trace("! log: standard output could not take a line (" +
                   std::generic_category().message(standard_output.error()) +
                   "), lines go to the trace log only\n");
    return false;
}

// A line that reached neither sink: when standard output is lost for good, so are the later
// lines, and only standard error is left to say so. A stalled standard output says itself how
// many lines it missed once it takes lines again.
void lost_line() {
    if (!log_started || !stdout_lost || nowhere_said) return;
    nowhere_said = true;
    write_without_waiting(STDERR_FILENO,
                          "! log: neither the trace log nor standard output takes lines; later "
                          "lines are lost\n");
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
    if (!trace_file_flag || !TRACE_FILE || !TRACE_FILE->is_open() || trace_full) {
        // No trace log to tell of standard output's state.
        const bool shown = write_to_stdout(line);
        stdout_notes.clear();
        if (!shown) lost_line();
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
    standard_output.reset();
    stdout_lost = stdout_closed;
    stdout_missed = 0;
    stdout_notes =
        stdout_closed ? "! log: standard output is closed, lines go to the trace log only\n" : "";
    nowhere_said = false;
    log_started = true;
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
    stdout_notes = "! log: standard output is closed, lines go to the trace log only\n";
}

void die_init_no_trace_file() {
    std::lock_guard<std::mutex> lock(log_mutex());
    restart_bounds_locked(false);
    trace_file_flag = false;
    io_failure_flag = false;
}

void log_flush_repeats() {
    std::lock_guard<std::mutex> lock(log_mutex());
    flush_repeats_locked();
    // A standard output that stalls to the end never says how many lines it missed, as it does
    // when it takes lines again: the trace log says it, if it has room.
    if (stdout_missed == 0 || stdout_lost || !trace_file_flag || !TRACE_FILE ||
        !TRACE_FILE->is_open() || trace_full)
        return;
    const std::string count = stdout_notes + "! log: standard output took none of the last " +
                              std::to_string(stdout_missed) + " lines";
    if (TRACE_FILE->size() + count.size() + 1 > trace_file_cap) return;
    if (TRACE_FILE->append(count) != 0) return;
    stdout_notes.clear();
    stdout_missed = 0;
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
