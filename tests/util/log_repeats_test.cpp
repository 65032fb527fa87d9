/*
 * Checks that log_repeats folds runs of identical reports into "repeated N more times" lines,
 * where a report is a first line plus its "--- " continuation lines. fold hands each line to take
 * with whether it is a continuation and its time, collecting everything written in one vector,
 * then calls flush. Each case's description is printed when its output differs.
 */
#include "util/log_repeats.h"

#include <gtest/gtest.h>

namespace {

struct incoming {
    const char* line;
    double time;
};

struct folding_case {
    const char* what;
    // Continuations are recognised only by the "--- " prefix, so a first line must not start with
    // it.
    std::vector<incoming> lines;  // lines beginning "--- " are continuations
    std::vector<std::string> written;
};

std::vector<std::string> fold(const std::vector<incoming>& lines) {
    log_repeats repeats;
    std::vector<std::string> out;
    for (const incoming& in : lines)
        repeats.take(in.line, std::string(in.line).rfind("--- ", 0) == 0, in.time, out);
    // Without the flush, a run still open when input ends would never get its count line.
    repeats.flush(out);
    return out;
}

}  // namespace

TEST(LogRepeats, FoldsIdenticalReportsIntoCounts) {
    // In the once-a-second case, six identical lines give one written line and five repeats, split
    // as 1, 2 and 2 over three count lines.
    const std::vector<folding_case> cases = {
        {"different lines pass", {{"- a", 0}, {"- b", 0}, {"- a", 0}}, {"- a", "- b", "- a"}},
        {"a run is counted when another line comes",
         {{"* x", 0}, {"* x", 0}, {"* x", 0}, {"- b", 0}},
         {"* x", "* --- repeated 2 more times", "- b"}},
        {"one repeat",
         {{"! x", 0}, {"! x", 0}, {"- b", 0}},
         {"! x", "! --- repeated 1 more time", "- b"}},
        {"a run left at the end is counted by the flush",
         {{"* x", 0}, {"* x", 0}},
         {"* x", "* --- repeated 1 more time"}},
        {"a long run is counted once a second",
         {{"* x", 0}, {"* x", 0.5}, {"* x", 1.0}, {"* x", 1.6}, {"* x", 2.1}, {"* x", 2.2}},
         {"* x", "* --- repeated 1 more time", "* --- repeated 2 more times",
          "* --- repeated 2 more times"}},
        {"a report with its continuation lines repeats as a whole",
         {{"* a", 0}, {"--- d", 0}, {"* a", 0}, {"--- d", 0}, {"- b", 0}},
         {"* a", "--- d", "* --- repeated 1 more time", "- b"}},
        {"a different continuation line makes a new report",
         {{"* a", 0}, {"--- d", 0}, {"* a", 0}, {"--- e", 0}},
         {"* a", "--- d", "* a", "--- e"}},
        {"fewer continuation lines make a new report",
         {{"* a", 0}, {"--- d", 0}, {"* a", 0}, {"- b", 0}},
         {"* a", "--- d", "* a", "- b"}},
        {"more continuation lines make a new report",
         {{"* a", 0}, {"* a", 0}, {"--- d", 0}},
         {"* a", "* a", "--- d"}},
        {"the count of whole repeats comes before a report that differs",
         {{"* a", 0}, {"--- d", 0}, {"* a", 0}, {"--- d", 0}, {"* a", 0}, {"- b", 0}},
         {"* a", "--- d", "* --- repeated 1 more time", "* a", "- b"}},
        {"a continuation line without a report before it",
         {{"--- d", 0}, {"--- d", 0}, {"- b", 0}},
         {"--- d", "--- d", "- b"}},
    };
    for (const folding_case& c : cases) EXPECT_EQ(fold(c.lines), c.written) << c.what;
}

// After reset the same line is treated as new, so it is written again instead of being counted as
// a repeat.
TEST(LogRepeats, ResetForgetsTheLastReport) {
    log_repeats repeats;
    std::vector<std::string> out;
    repeats.take("- a", false, 0, out);
    repeats.reset();
    repeats.take("- a", false, 0, out);
    EXPECT_EQ(out, (std::vector<std::string>{"- a", "- a"}));
}
