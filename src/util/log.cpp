#include "util/log.h"

#include <chrono>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <vector>

#include "util/log_escape.h"
#include "util/log_repeats.h"

bool trace_file_flag = false;
std::ofstream* TRACE_FILE = nullptr;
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
std::size_t trace_bytes = 0;
bool trace_full = false;

void write_to_sinks(const std::string& line) {
    std::cout << line << std::endl;
    if (!trace_file_flag || !TRACE_FILE || trace_full) return;
    if (trace_bytes + line.size() + 1 > trace_file_cap) {
        trace_full = true;
        *TRACE_FILE << "! log: trace log full at " << trace_file_cap
                    << " bytes, later lines go to standard output only" << std::endl;
        return;
    }
    trace_bytes += line.size() + 1;
    *TRACE_FILE << line << std::endl;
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
    trace_bytes = 0;
    trace_full = false;
}

}  // namespace

log_clock_function log_clock = steady_seconds;

void die_init(const std::string& path) {
    // Kept to the end of the process: every line is flushed, so the file is complete at exit. A
    // stream that failed to open swallows its lines; standard output still gets them.
    auto* trace = new std::ofstream(path, std::ios::out | std::ios::trunc);
    std::lock_guard<std::mutex> lock(log_mutex());
    restart_bounds_locked(true);
    // A repeated call replaces the log; the old stream is only ever used under this lock.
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
