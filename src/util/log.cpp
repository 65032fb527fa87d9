#include "util/log.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <system_error>
#include <vector>

#include "util/log_escape.h"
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

// Everything below is touched only under log_mutex().
log_repeats repeats;
std::vector<std::string> folded_lines;
bool trace_full = false;
// Lines the trace log could not take since it last took one.
std::size_t trace_missed = 0;
// Set once standard output could not take a line (its reader gone: a pager the player quit,
// `| head`; or its disk full): the lines it would get are lost, and it is tried no more until
// the log starts anew.
bool stdout_lost = false;
// The trace log's note of that loss, until the trace log has taken it.
std::string stdout_lost_note;

void write_to_stdout(const std::string& text) {
    if (stdout_lost) return;
    errno = 0;
    // Another writer's failure (a script's print goes through the same stream) is not the log's.
    std::cout.clear();
    std::cout << text << std::endl;
    if (std::cout) return;
    stdout_lost = true;
    stdout_lost_note = "! log: standard output could not take a line (" +
                       std::generic_category().message(errno != 0 ? errno : EIO) +
                       "), lines go to the trace log only\n";
}

void write_to_sinks(const std::string& line) {
    if (!trace_file_flag || !TRACE_FILE || !TRACE_FILE->is_open() || trace_full) {
        write_to_stdout(line);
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
    if (missed_note.empty()) write_to_stdout(line);
    // A loss of standard output is told once, with the first line the trace log takes after it.
    const bool telling_stdout_lost = !stdout_lost_note.empty();
    const std::string notes = missed_note + stdout_lost_note;
    const bool fits = TRACE_FILE->size() + notes.size() + line.size() + 1 <= trace_file_cap;
    const int error = TRACE_FILE->append(
        notes + (fits ? line
                      : "! log: trace log full at " + std::to_string(trace_file_cap) +
                            " bytes, later lines go to standard output only"));
    if (!missed_note.empty()) write_to_stdout((error == 0 ? missed_note : "") + line);
    if (error == 0) {
        if (telling_stdout_lost) stdout_lost_note.clear();
        trace_missed = 0;
        trace_full = !fits;
    } else if (trace_missed++ == 0) {
        // The path is outside text like any name in a report: a line break in it must not
        // start a line that reads as a report of its own.
        for (const std::string& note_line : log_report_lines(
                 "! ", "log: trace log ``" + TRACE_FILE->path() + "'' could not take a line (" +
                           std::generic_category().message(error) +
                           "), lines go to standard output only until it can"))
            write_to_stdout(note_line);
    }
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
    stdout_lost = false;
    stdout_lost_note.clear();
}

}  // namespace

log_clock_function log_clock = steady_seconds;

void die_init(const std::string& path) {
    // Kept to the end of the process: every line is written through at once, so the file is
    // complete at exit. A file that failed to open takes no line and says nothing; standard
    // output still gets every line.
    auto* trace = new trace_log_file(path);
    std::lock_guard<std::mutex> lock(log_mutex());
    restart_bounds_locked(true);
    // A repeated call replaces the log; the old file is only ever used under this lock.
    delete TRACE_FILE;
    TRACE_FILE = trace;
    trace_file_flag = true;
    io_failure_flag = false;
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
