// A C stdio stream that writes to standard output or error through the log's queue
// (log_script_write), for the stdout and stderr that scripts write through (Lua's io library and
// print): their bytes keep their place among the log's lines, and the game never waits on the
// reader. Unbuffered, so that a script's write answers for its bytes as the queue took them:
// true only when they are queued. Never closed by the game: it serves to the end of the process.
#pragma once

#include <cstddef>
#include <cstdio>

// The stream for descriptor 1 or 2; null when one cannot be made.
std::FILE* open_log_script_stream(int fd);
// Writes `size` bytes, and a line end after them when `line_end`, to `stream` as one fwrite
// would when it is one of the streams above, without C stdio's lock and bookkeeping (it holds
// nothing back, being unbuffered): one addition, taken whole or refused. True when the stream
// was one of them, `taken` then saying whether the bytes were queued (errno set when not);
// false, with nothing written, for any other stream.
bool log_script_stream_put(std::FILE* stream, const char* data, std::size_t size, bool line_end,
                           bool& taken);
