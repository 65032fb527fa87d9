/*
 * Builds argv lists from whitespace-split rows, runs report_unknown_options on them and checks
 * both its returned count and the exact log lines. Stray words after options that take no value,
 * words beyond an option's expected values, words before any option and unknown options each get
 * one line ending in a help hint; a line with only known options logs nothing.
 */
#include "shell/command_options.h"

#include <gtest/gtest.h>

#include <sstream>

#include "shell_fixture.h"
#include "util/commandline.h"

namespace {

using command_options_test = shell_fixture;

// Each word that nothing reads gets its line, and the count says how many there were.
TEST_F(command_options_test, WordsNoOptionReadsAreReported) {
    // Every report line ends with this hint.
    const std::string help = " (ossaway -help lists the options)";
    const struct {
        const char* words;
        std::vector<std::string> log;
    } rows[] = {
        {"-skip-starter -res 1024x768 -record r.rec -dumpreplay r.rec 0 40 -help", {}},
        // a size typed without -res is read by no one
        {"-skip-starter 1024x768",
         {"! main: ignoring command-line word ``1024x768'' after -skip-starter, which takes no "
          "value" +
          help}},
        {"-windowed a b",
         {"! main: ignoring command-line word ``a'' after -windowed, which takes no value" + help,
          "! main: ignoring command-line word ``b'' after -windowed, which takes no value" + help}},
        // an option's values are taken, and only the words after them are stray
        {"-res 1024x768 800x600",
         {"! main: ignoring command-line word ``800x600'' after -res and its <w>x<h>" + help}},
        {"-glob list.txt more.txt",
         {"! main: ignoring command-line word ``more.txt'' after -glob and its <list file>" +
          help}},
        {"-dumpreplay r.rec 0 40 50",
         {"! main: ignoring command-line word ``50'' after -dumpreplay and its <file> <start> "
          "<end>" +
          help}},
        {"stray -Windowed",
         {"! main: ignoring command-line word ``stray'' before any option" + help,
          "! main: unknown command-line option ``-Windowed'' ignored" + help}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.words);
        // The program name comes first, as argv[0] would.
        std::vector<std::string> argv_words = {"ossaway"};
        std::istringstream words(row.words);
        for (std::string word; words >> word;) argv_words.push_back(word);
        std::vector<const char*> argv;
        // These pointers point into argv_words, which stays alive for the whole loop body.
        for (const std::string& word : argv_words) argv.push_back(word.c_str());
        commandline command;
        command.init(static_cast<int>(argv.size()), argv.data());
        take_log();
        // The count equals the logged lines: 'stray -Windowed' gives 2, one stray word and one
        // unknown option, since -Windowed with a capital is not read as -windowed.
        EXPECT_EQ(report_unknown_options(command), static_cast<int>(row.log.size()));
        EXPECT_EQ(take_log(), row.log);
    }
}

}  // namespace
