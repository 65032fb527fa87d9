#include "util/log.h"

#include <gtest/gtest.h>

#include "support/temp_folder.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {
// Leaves the process-wide log as a fresh program has it.
struct LogTrace : testing::Test {
    void TearDown() override { die_init_no_trace_file(); }
};
}  // namespace

TEST_F(LogTrace, TraceFileTakesLinesOnlyWhileSwitchedOn) {
    temp_folder dir;
    dir.write("trace.txt", "left over from an earlier run\n");
    die_init(dir.file("trace.txt"));
    EXPECT_TRUE(trace_file_flag);
    EXPECT_FALSE(io_failure_flag);
    CaptureStdout();
    log_report('-', "main: io failures? ", false, " n=", -3, " third=", 1.0 / 3);
    log_continuation("detail");
    trace_file_flag = false;
    log_line('*', "not in the file");
    EXPECT_EQ(GetCapturedStdout(),
              "- main: io failures? 0 n=-3 third=0.333333\n--- detail\n* not in the file\n");
    EXPECT_EQ(dir.read("trace.txt"), "- main: io failures? 0 n=-3 third=0.333333\n--- detail\n");
}

TEST_F(LogTrace, UnopenableTraceLogLeavesStandardOutput) {
    temp_folder dir;
    die_init(dir.file("missing/trace.txt"));
    EXPECT_TRUE(trace_file_flag);
    CaptureStdout();
    log_line('!', "still shown");
    EXPECT_EQ(GetCapturedStdout(), "! still shown\n");
}

// Holds only what was set last, whatever earlier tests of the same run left behind.
TEST(Log, FailureMessageHoldsTheLastTextSet) {
    set_io_failure_message("");
    EXPECT_EQ(get_io_failure_message(), "");
    set_io_failure_message("glob read fatal");
    EXPECT_EQ(get_io_failure_message(), "glob read fatal");
    set_io_failure_message("");
}
