// Folds repeated reports of the log: a report (its line and the continuation lines that
// follow it) identical to the one written before it is not written again; the number of
// such repeats is written instead, as "<level> --- repeated N more times", when a different
// report comes, at most a second after the last count, or when flushed. Not locked: the log
// calls it under its own lock.
#pragma once

#include <string>
#include <vector>

class log_repeats {
  public:
    // The lines to write, in order, for one incoming line at time `now` (seconds).
    // A continuation line belongs to the report before it.
    void take(const std::string& line, bool continuation, double now,
              std::vector<std::string>& out);
    // Writes the count of repeats not yet reported; the report stays the one to compare with.
    void flush(std::vector<std::string>& out);
    // Forgets the last report, so the next line is written whatever it is.
    void reset();

    static constexpr double count_interval = 1.0;

  private:
    // Ends a repeat in progress: a whole repeat is counted, a partial one written out.
    void end_candidate(std::vector<std::string>& out);
    void write_count(std::vector<std::string>& out);
    void start_report(const std::string& line, std::vector<std::string>& out);

    std::vector<std::string> last;  // the report written last: its line and continuations
    bool candidate = false;         // the incoming report matches `last` so far
    size_t matched = 0;             // lines of `last` the candidate has matched
    long long repeats = 0;          // whole repeats not yet written as a count
    double last_count_time = 0;     // when the report or its last count was written
};
