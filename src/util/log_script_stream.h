// A C stdio stream that writes to standard output or error through the log's writer
// (log_script_write), for the stdout and stderr that scripts write through (Lua's io library and
// print) where the log writes to a pipe or a socket: their bytes then keep their place among the
// log's lines, and never land inside a line the stream took only in part. Buffered as the stream
// it stands for (output in full, error not at all), so that a script's io.flush says whether
// its bytes were taken. Never closed: it serves to the end of the process.
#pragma once

#include <cstdio>

// The stream for descriptor 1 or 2; null when one cannot be made.
std::FILE* open_log_script_stream(int fd);
