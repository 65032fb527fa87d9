/*
 * Lists the command-line options with their value texts and help, prints the help from that list
 * and warns about words no option reads. One table drives both the help text and the checks. An
 * option's value text sets how many words it takes, and every word beyond that, before any option,
 * or under an unknown name is logged and counted.
 */
#include "shell/command_options.h"

#include <algorithm>

#include "util/commandline.h"
#include "util/log.h"

const std::vector<command_option>& command_options() {
    // Built once; this order is the order of the help text.
    static const std::vector<command_option> options = {
        {"-glob", "<list file>",
         "pack the files named in the list file (one path per line, relative to the working "
         "directory) into temp.glob, then exit (non-zero when a file or the archive failed)"},
        {"-validate", "",
         "check every block of data.glob, world.glob and music.glob, then exit (0 when all "
         "three pass)"},
        {"-skip-starter", "", "no setup dialog"},
        {"-res", "<w>x<h>", "the window size, over the options file"},
        {"-fullscreen", "", "full screen, over the options file"},
        {"-windowed", "", "a window, over the options file (-fullscreen wins)"},
        {"-record", "<file>", "record the game's input and time"},
        {"-playback", "<file>", "play a recording back"},
        {"-dumpreplay", "<file> <start> <end>",
         "list the recorded commands between two byte offsets, then exit"},
        {"-nosfx", "", "no sound effects"},
        {"-nomusic", "", "no music"},
        {"-dumpaudio", "",
         "no audio device; audio.raw gets the sound-effect mix only while frames are dumped "
         "(F11 during a -playback), so -screenshotdump alone leaves it empty"},
        {"-goslow", "", "one update per frame and a 50 ms frame minimum"},
        {"-transparent", "", "read loose files instead of the archives"},
        {"-screenshotdump", "", "debugging aid: dump frames now and then"},
        {"-cloudsonly", "", "debugging aid: draw only the clouds"},
        {"-help", "", "print these options and exit (--help too)"},
    };
    return options;
}

// Either spelling asks for help; only -help is in the table.
bool asks_for_help(const commandline& command) {
    return command.has_arg("-help") || command.has_arg("--help");
}

std::string command_help_text() {
    std::string text = "Usage: ossaway [options]\nOptions:\n";
    for (const command_option& option : command_options()) {
        std::string head = std::string("  ") + option.name;
        if (*option.values) head += std::string(" ") + option.values;
        head.resize(std::max<size_t>(head.size() + 2, 32), ' ');
        text += head + option.help + "\n";
    }
    return text;
}

namespace {

// How many words follow the option: one for each value its text names, each written
// "<...>" from its start or after a blank ("<file> <start> <end>" takes three, "<w>x<h>" one).
size_t value_count(const command_option& option) {
    size_t count = 0;
    for (const char* c = option.values; *c; ++c)
        if (*c == '<' && (c == option.values || c[-1] == ' ')) ++count;
    return count;
}

// A word after all the values an option takes is read by no one, such as a size typed
// without -res: say so rather than drop it.
int report_stray_words(const commandline& command, const command_option& option) {
    // Example: -res 800x600 1024 gives two words and one value, so 1024 is reported and 1
    // returned.
    const std::vector<std::string> words = command.get_args(option.name);
    const size_t taken = value_count(option);
    for (size_t i = taken; i < words.size(); ++i) {
        if (taken == 0) {
            log_report('!', "main: ignoring command-line word ``", words[i], "'' after ",
                       option.name, ", which takes no value (ossaway -help lists the options)");
        } else {
            log_report('!', "main: ignoring command-line word ``", words[i], "'' after ",
                       option.name, " and its ", option.values,
                       " (ossaway -help lists the options)");
        }
    }
    // The count of words past the values; zero when there are none, without wrapping below zero.
    return static_cast<int>(words.size() > taken ? words.size() - taken : 0);
}

}  // namespace

int report_unknown_options(const commandline& command) {
    int unknown = 0;
    for (const std::string& name : command.names()) {
        // --help is read by asks_for_help but not listed in the table, so it is not counted as
        // unknown.
        if (name == "--help") continue;
        // The empty name holds the words before the first option; each counts as unknown.
        if (name.empty()) {
            for (const std::string& word : command.get_args(""))
                log_report('!', "main: ignoring command-line word ``", word,
                           "'' before any option (ossaway -help lists the options)");
            unknown += static_cast<int>(command.get_args("").size());
            continue;
        }
        // A known option counts only its stray words, not itself.
        const auto known =
            std::find_if(command_options().begin(), command_options().end(),
                         [&](const command_option& option) { return name == option.name; });
        if (known != command_options().end()) {
            unknown += report_stray_words(command, *known);
            continue;
        }
        log_report('!', "main: unknown command-line option ``", name,
                   "'' ignored (ossaway -help lists the options)");
        ++unknown;
    }
    // The total of unknown names and ignored words; zero means every word was read.
    return unknown;
}
