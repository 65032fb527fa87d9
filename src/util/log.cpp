#include "util/log.h"

#include <cstdio>
#include <iostream>
#include <mutex>

bool trace_file_flag = false;
std::ofstream* TRACE_FILE = nullptr;
bool io_failure_flag = false;
std::string io_failure_message;

namespace {
std::mutex& log_mutex() {
    static std::mutex m;
    return m;
}
}  // namespace

void die_init(const std::string& path) {
    // Kept to the end of the process: every line is flushed, so the file is complete at exit. A
    // stream that failed to open swallows its lines; standard output still gets them.
    auto* trace = new std::ofstream(path, std::ios::out | std::ios::trunc);
    std::lock_guard<std::mutex> lock(log_mutex());
    // A repeated call replaces the log; the old stream is only ever used under this lock.
    delete TRACE_FILE;
    TRACE_FILE = trace;
    trace_file_flag = true;
    io_failure_flag = false;
}

void die_init_no_trace_file() {
    std::lock_guard<std::mutex> lock(log_mutex());
    trace_file_flag = false;
    io_failure_flag = false;
}

void set_io_failure_message(const std::string& text) {
    io_failure_message = text;
}

std::string get_io_failure_message() {
    return io_failure_message;
}

static void write_raw_line(const std::string& line) {
    std::lock_guard<std::mutex> lock(log_mutex());
    std::cout << line << std::endl;
    if (trace_file_flag && TRACE_FILE) *TRACE_FILE << line << std::endl;
}

void log_line(char level, const std::string& text) {
    std::string line;
    line.reserve(text.size() + 2);
    line += level;
    line += ' ';
    line += text;
    write_raw_line(line);
}

void log_continuation(const std::string& text) {
    write_raw_line("--- " + text);
}
