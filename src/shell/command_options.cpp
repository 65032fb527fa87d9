#include "shell/command_options.h"

#include <algorithm>

#include "util/commandline.h"
#include "util/log.h"

const std::vector<command_option>& command_options() {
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

int report_unknown_options(const commandline& command) {
    int unknown = 0;
    for (const std::string& name : command.names()) {
        if (name == "--help") continue;
        if (name.empty()) {
            for (const std::string& word : command.get_args(""))
                log_report('!', "main: ignoring command-line word ``", word,
                           "'' before any option (ossaway -help lists the options)");
            unknown += static_cast<int>(command.get_args("").size());
            continue;
        }
        const bool known =
            std::any_of(command_options().begin(), command_options().end(),
                        [&](const command_option& option) { return name == option.name; });
        if (known) continue;
        log_report('!', "main: unknown command-line option ``", name,
                   "'' ignored (ossaway -help lists the options)");
        ++unknown;
    }
    return unknown;
}
