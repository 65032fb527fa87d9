// The standard descriptors as the game needs them. A descriptor closed at start would be taken
// by the first file the game opens (the lock file, trace.txt), and the log or a library would
// then write into that file: each closed one is opened on /dev/null first of all. Descriptors 1
// and 2 otherwise stay the descriptions the game was started with, blocking as they were given,
// so that the programs a script starts (os.execute, io.popen) and xdg-open get them as they would
// outside the game; the game's own writers never wait on them: they add to the log's queue, which
// a thread of its own writes out (util/log.h). Start-up only, before threads.
#pragma once

struct standard_streams_closed {
    bool output = false;
    bool error = false;
};

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed; says which of standard
// output and error were. Before anything opens a file.
standard_streams_closed standard_streams_fill();
// Before the first line: C stdio's stdout and stderr, which scripts and libraries write through,
// go into the log's queue with its lines, from before the script state is made (Lua's io library
// takes them as it opens) to the end of the process; one that was closed stays on /dev/null.
void standard_streams_through_log(const standard_streams_closed& closed);
// For a one-shot tool whose output a reader should get whole however slowly it reads: the log's
// lines, and so stdout and stderr, wait for room in the queue from here on, and its end for the
// reader.
void standard_streams_waiting_again();
