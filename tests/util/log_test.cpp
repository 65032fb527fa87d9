#include "util/log.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

TEST(Log, TraceFileTakesLinesOnlyWhileSwitchedOn) {
    auto path = std::filesystem::temp_directory_path() / "ossaway_log_test_trace.txt";
    {
        std::ofstream old(path);
        old << "left over from an earlier run\n";
    }
    die_init(path.string());
    EXPECT_TRUE(trace_file_flag);
    EXPECT_FALSE(io_failure_flag);
    log_report('-', "main: io failures? ", false, " n=", 3);
    log_continuation("detail");
    trace_file_flag = false;
    log_line('*', "not in the file");
    TRACE_FILE->flush();

    std::ifstream in(path);
    std::stringstream all;
    all << in.rdbuf();
    EXPECT_EQ(all.str(), "- main: io failures? 0 n=3\n--- detail\n");
    std::filesystem::remove(path);
}

TEST(Log, FailureMessageStartsEmpty) {
    EXPECT_EQ(get_io_failure_message(), "");
    set_io_failure_message("glob read fatal");
    EXPECT_EQ(get_io_failure_message(), "glob read fatal");
    set_io_failure_message("");
}
