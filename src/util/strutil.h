// Splitting and trimming of byte strings. White space is the "C" locale's: blank, tab,
// line feed, vertical tab, form feed, carriage return; bytes from 128 up never are.
#pragma once

#include <string>
#include <vector>

// The pieces between non-overlapping occurrences of the separator (always at least one).
// An empty separator gives the text whole.
std::vector<std::string> split(const std::string& text, const std::string& separator);
std::string& rtrim_in_place(std::string& s);
std::string& ltrim_in_place(std::string& s);
std::string& trim_in_place(std::string& s);
