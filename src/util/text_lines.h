// Reads the lines of a small text file (a settings file, a list) within fixed bounds, so that
// no file makes the reading hold or scan more than the lines it may take: a line longer than
// allowed is passed over to its line feed and marked, and the reading goes on with the next.
// A last line without a line feed is a line like any other, since many editors leave a file so.
#pragma once

#include <cstddef>
#include <istream>
#include <string>
#include <vector>

struct text_line {
    std::string text;       // without its line feed; empty when too_long
    bool too_long = false;  // it held more than max_chars characters before its line feed
};

// The bytes that max_lines lines of max_chars characters take with their line feeds: all that
// read_text_lines reads. A count too large for it saturates instead of wrapping round.
std::size_t text_lines_byte_budget(std::size_t max_lines, std::size_t max_chars);

// At most max_lines lines of at most max_chars characters, read from at most the bytes that
// so many lines take with their line feeds; what follows is not read.
std::vector<text_line> read_text_lines(std::istream& in, std::size_t max_lines,
                                       std::size_t max_chars);
