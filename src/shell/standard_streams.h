// The standard descriptors as the game needs them. A descriptor closed at start would be taken
// by the first file the game opens (the lock file, trace.txt), and the log or a library would
// then write into that file: each closed one is opened on /dev/null first of all. Descriptors 1
// and 2 otherwise stay the descriptions the game was started with, blocking as they were given,
// so that the programs a script starts (os.execute, io.popen) and xdg-open get them as they would
// outside the game; the game's own writers never wait on them (util/log.h). Start-up only,
// before threads.
#pragma once

struct standard_streams_closed {
    bool output = false;
    bool error = false;
};

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed; says which of standard
// output and error were. Before anything opens a file.
standard_streams_closed standard_streams_fill();
// Before the first line: the log writes to standard output and error without waiting, and
// where that goes through a pipe or a socket, C stdio's stdout and stderr, which scripts and
// libraries write through, go through the log's writer too, from before the script state is made
// (Lua's io library takes them as it opens) to the end of the process.
void standard_streams_without_waiting();
// For a one-shot tool whose output a reader should get whole however slowly it reads: the log's
// writers, and so stdout and stderr, wait for the stream from here on.
void standard_streams_waiting_again();
