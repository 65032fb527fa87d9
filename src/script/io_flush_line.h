// A script's unfinished line (io.write("name? ") with no line end) waits in the log's queue for its
// end, or the frame's, lest another writer's bytes land inside it (util/log.h); a flush, and a
// read of standard input, write it out as it is (log_script_flushed), as C stdio's fflush and its
// reads of standard input write out what stdout holds, so that a prompt shows before the game
// waits for its answer. A flush is io.flush of a default output that is standard output, or the
// flush method of standard output or error; a read of standard input is io.read of a default
// input that is standard input, its read method, and each line that io.lines or its lines method
// gives of it. A flush of another file, and a read of one, write out nothing. A read of an io.popen
// file's output, and each line its lines give, wait for the program (log_program_waited), as its
// close does (io_popen_in_order.h). Each function is Lua's own, run in the wrapper's call
// (call_wrapped.h), so it answers and fails as Lua's own does, every error naming the function
// and the script's line, the errors of the lines it gives too. A read of a regular file, the
// common one, costs one look at the file's environment more than Lua's own, and a read of
// standard input when no line is unfinished one look at a flag (log_script_flushed).
#pragma once

#include "lua.hpp"

// Replaces io.flush, io.read and io.lines in L's globals, and flush, read and lines among the io
// library's file methods; call after luaL_openlibs and before open_regular_file_io, whose
// io.lines then runs this one in its call, as this one runs Lua's.
// Leaves the stack as it was.
void open_io_flush_line(lua_State* L);
