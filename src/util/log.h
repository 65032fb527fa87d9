// Report lines and the data-file failure state.
// A report is a line "L text": the level character ('-' info, '!' warning, '*' error, '&'
// unreadable archive block), a blank and the text, written to standard output and then,
// while trace_file_flag is set, to the trace log. Lines are written under one lock so that
// reports from the audio thread never interleave with others. A text with line breaks (a
// script error's traceback) goes on in continuation lines "--- ...", and the bytes a reader
// could take for a line end or a control are escaped (log_escape.h), so that no text can
// start a line that reads as a report of its own.
// The game's log is bounded: while log_fold_flag is set, a report identical to the one
// before it is written once and then counted (log_repeats.h), and the trace log stops
// taking lines at trace_file_cap bytes, saying so in its last line.
// The trace log holds whole lines only: a line it cannot take (a full disk) is left out, the
// first of an outage saying so on standard output, and when it takes lines again its first
// line says how many it missed. The log never waits on standard output: its lines, and the
// scripts' C stdio writes (log_script_write), go into a bounded queue that a thread of its own
// writes out in order (log_output_queue.h), one a file: standard error has its own when it is
// another file, so that a reader who stops reading one holds only that one. One that stalls
// (its reader holds it but stops reading) misses the lines that find the queue full, and when it
// takes lines again its first line, and the trace log, say how many it missed; a line the queue
// holds is not lost, however long its reader takes. What a stalled file never got, or a file whose
// reader went away, is counted at the end under its own name, in the trace log or, when that
// takes no line, on standard error. Standard output holds the log's lines and the scripts' own
// writes in the order they were written, none inside another: a log line that comes while a
// script's line is unfinished waits behind it until it ends, or until the frame does
// (log_frame_ended). A program that gives std::cout a buffer of its own (a test keeping the log
// in memory) gets the lines there instead. Standard output that fails (its reader gone: a pager the
// player quit, `| head`; a full disk), or that was closed when the game started, is written no more
// until the log is started anew; the trace log says so once, before the next line it takes, and the
// log goes on there alone. A line that says where the later lines go names a place that takes them;
// when neither the trace log nor standard output takes lines, for good or for now, standard error
// says so once, unless it is standard output itself.
#pragma once

#include <cstddef>
#include <sstream>
#include <string>

class trace_log_file;

extern bool trace_file_flag;
extern trace_log_file* TRACE_FILE;
extern bool io_failure_flag;
extern std::string io_failure_message;
extern bool log_fold_flag;
// 8 MiB: days of a game's usual reports, while a stream of distinct errors stops there.
constexpr std::size_t default_trace_file_cap = 8u << 20;
extern std::size_t trace_file_cap;
// Seconds on a steady clock, for the counts of repeated reports; a test may swap it.
using log_clock_function = double (*)();
extern log_clock_function log_clock;

// Opens (truncating) the trace log and switches it on with the bounds (repeats folded, the
// size capped); clears io_failure_flag. What standard output missed before is told there.
void die_init(const std::string& path);
// Standard output was closed when the process started (and now holds /dev/null): the log takes
// it as lost, for good, and the trace log says so once.
void log_standard_output_closed();
// Switches the trace log and the folding of repeats off, and starts standard output and error
// anew, as descriptors 1 and 2 are, each line written at once as it comes (until
// log_standard_streams_start); clears io_failure_flag.
void die_init_no_trace_file();
// Writes the counts not yet written, such as at the end of the program: of repeats, of the
// programs that went ahead of a file's lines, and of the lines standard output missed (into the
// trace log). Waits first while the reader takes what is queued, as log_output_queue::finish
// says; a line the reader got only the start of is counted with the lines missed after it.
void log_flush_repeats();

// Before the game's first line, and again whenever descriptors 1 and 2 were replaced: the log
// writes to them as they are now through its queue, what it queued for the old ones written
// first (as at the end).
void log_standard_streams_start();
// From here on a line or a script's write that finds the queue full waits for room, and the
// end waits for the reader however slowly it reads, until a quit signal: for a one-shot tool
// whose output a reader should get whole.
void log_standard_streams_waiting();
// Waits while the readers take what is queued, until all of it went out, as the end does
// (log_flush_repeats) but dropping nothing: before a one-shot tool's verdict.
void log_standard_streams_drain();
// While it lives, a program that a script starts (os.execute, io.popen) writes to descriptors 1
// and 2 itself. Made, it waits while the readers take the game's earlier lines, 2 s at the most
// and not at all for a reader found stalled (log_output_queue.h), then the log's writers stop at
// a line end, so that the program's output follows whole lines; a wait that leaves lines behind
// is said once, until the queue was empty again, and a reader found stalled each time it is; the
// end says how many programs went ahead of a file's lines. Destroyed, the writers go on. Main
// thread.
class log_program_starts {
  public:
    log_program_starts();
    ~log_program_starts();
    log_program_starts(const log_program_starts&) = delete;
    log_program_starts& operator=(const log_program_starts&) = delete;
};
// While it lives, the game waits for a program that a script started (the close of an io.popen
// file) and that may write to the game's standard output and error: their readers' time stands
// still, as while os.execute runs one. Main thread.
class log_program_waited {
  public:
    log_program_waited();
    ~log_program_waited();
    log_program_waited(const log_program_waited&) = delete;
    log_program_waited& operator=(const log_program_waited&) = delete;
};
// Whether standard output took, whole, every line and write given to it since the log started:
// none refused, none lost to a failure, none still queued. For a one-shot tool's verdict, after
// log_standard_streams_drain.
bool log_standard_output_took_everything();
// A quit signal came: the waits for a reader end (see log_flush_repeats). Safe in a signal
// handler.
void log_quit_signalled();
// The shut-down's grace after a quit ends at `monotonic_ns` (CLOCK_MONOTONIC, as steady_clock
// counts): the end's wait for a reader that is still reading ends there too, and at once for a
// time already past (a second quit signal). Safe in a signal handler.
void log_quit_grace_ends(long long monotonic_ns);
// The frame's end: a script's unfinished line on either file goes out, and log lines held behind
// it go out after it, on a line of their own.
void log_frame_ended();
// A script flushed standard output or error, or reads standard input: the unfinished line it
// left on either goes out as it is, as C stdio's flush or a read of standard input writes it, so
// that a prompt shows before the game waits for its answer. When no script's write has left a
// line unfinished since its last call, it costs a look at one flag.
void log_script_flushed();
// Whether a script's write may have left a line unfinished since log_script_flushed last ran:
// while not, a flush or a read of standard input has nothing to write out.
bool log_script_line_may_be_open();
// A script's write to standard output (fd 1) or error (fd 2), queued in its place among the
// log's lines, never waiting: the size when it was queued whole, else 0 and errno: EAGAIN when
// the queue has no room (the lines it held are counted as missed), the stream's failure when it
// is lost.
std::size_t log_script_write(int fd, const char* data, std::size_t size);
// A script's line, `size` bytes and a line end after them, as one such write: whether it was
// queued whole (errno set when not). Spares a caller that has the text alone a copy to add the
// line end.
bool log_script_write_line(int fd, const char* data, std::size_t size);
void set_io_failure_message(const std::string& text);
std::string get_io_failure_message();

// Writes one report: level, blank, the text's first line, line end, flush; then each further
// line of the text as a continuation line.
void log_line(char level, const std::string& text);
// Writes "--- " + text as a continuation line without a level character (one a line of text).
void log_continuation(const std::string& text);

// Builds the text from its parts the way the report convention writes values:
// integers in decimal, booleans as 1 or 0, doubles with six significant figures.
template <class... Parts>
void log_report(char level, const Parts&... parts) {
    std::ostringstream text;
    (text << ... << parts);
    log_line(level, text.str());
}
