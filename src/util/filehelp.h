// Binary records of the program's files: little-endian ints, doubles, positions and
// length-prefixed strings, read and written at the stream's current position.
// Readers never trust a stored length: a short or damaged stream gives zeros or an empty
// text and leaves the stream failed, so callers test the stream after reading.
#pragma once

#include <istream>
#include <ostream>
#include <string>

#include "util/vecco.h"

void fput_int(std::ostream& out, int value);
int fget_int(std::istream& in);
void fput_double(std::ostream& out, double value);
double fget_double(std::istream& in);
void fput_rpos(std::ostream& out, const vecco<double, 3>& pos);
vecco<double, 3> fget_rpos(std::istream& in);
void fput_string(std::ostream& out, const std::string& text);
// The stored text up to its first zero byte. A negative length, or one longer than the
// bytes left, gives "" and a failed stream.
std::string fget_string(std::istream& in);
// The whole content of a seekable stream; "" when its size cannot be found.
std::string fget_buffer(std::istream& in);

// True when a file or a folder exists at the path.
bool fexist(const std::string& path);
// Moves `from` over `to` in one step; when it fails, both files stay as they were.
// Returns 0 on success, -1 on failure.
int force_rename(const std::string& from, const std::string& to);
