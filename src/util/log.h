// Report lines and the data-file failure state.
// Every report is one line "L text": the level character ('-' info, '!' warning,
// '*' error, '&' unreadable archive block), written to standard output and then,
// while trace_file_flag is set, to the trace log. Lines are written under one
// lock so that reports from the audio thread never interleave with others.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

extern bool trace_file_flag;
extern std::ofstream* TRACE_FILE;
extern bool io_failure_flag;
extern std::string io_failure_message;

// Opens (truncating) the trace log and switches it on; clears io_failure_flag.
void die_init(const std::string& path);
void die_init_no_trace_file();
void set_io_failure_message(const std::string& text);
std::string get_io_failure_message();

// Writes one report line: level, blank, text, line end, flush.
void log_line(char level, const std::string& text);
// Writes "--- " + text as a continuation line without a level character.
void log_continuation(const std::string& text);

// Builds the text from its parts the way the report convention writes values:
// integers in decimal, booleans as 1 or 0, doubles with six significant figures.
template <class... Parts>
void log_report(char level, const Parts&... parts) {
    std::ostringstream text;
    (text << ... << parts);
    log_line(level, text.str());
}
