// The options the game understands on its command line, with the help text of each: the
// one list that "-help" prints and that start-up checks the given words against, so that
// a mistyped option is reported instead of silently doing nothing.
#pragma once

#include <string>
#include <vector>

class commandline;

struct command_option {
    const char* name;    // "-res"
    const char* values;  // "<w>x<h>", or "" for a switch
    const char* help;
};

const std::vector<command_option>& command_options();
// True for "-help" and "--help".
bool asks_for_help(const commandline& command);
// The help page: a usage line, then one line per option.
std::string command_help_text();
// Reports each given word that is no option of the list, and each word after the values an
// option takes, on its own "!" line; the count.
int report_unknown_options(const commandline& command);
