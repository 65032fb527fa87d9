#include "shell/oneshot_tools.h"

#include "shell/globals.h"
#include "shell/quit_signals.h"
#include "util/fileglob.h"
#include "util/log.h"
#include "util/regular_stream.h"

#include <fstream>

bool read_glob_list(const std::string& path, std::vector<std::string>& names) {
    regular_stream in(path, std::ios::in | std::ios::binary);
    if (in.opened().not_regular) {
        log_report('*', "main: -glob list file ``", path, "'' is not a regular file");
        return false;
    }
    if (!in.is_open()) {
        log_report('*', "main: -glob couldn't open list file ``", path, "''");
        return false;
    }
    constexpr size_t max_line = 4095;
    std::string line;
    // Takes the line read so far; false when it is too long, which ends the list.
    auto take_line = [&]() {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() > max_line) {
            log_report('*', "main: -glob list file line ", names.size() + 1,
                       " is longer than 4095 characters; the list ends before it");
            return false;
        }
        names.push_back(line);
        line.clear();
        return true;
    };
    char c;
    while (in.get(c)) {
        if (c != '\n') {
            // One byte past the limit and a carriage return is all a line may still hold.
            if (line.size() <= max_line + 1) line += c;
            continue;
        }
        if (!take_line()) return true;
    }
    // Many editors leave the last line without its line break; it is a name all the same.
    if (!line.empty()) take_line();
    return true;
}

int glob_tool(const std::string& list_file) {
    log_report('-', "main: -glob specified, scanning files from ", list_file);
    std::vector<std::string> names;
    if (!read_glob_list(list_file, names)) return -1;
    size_t skipped = 0;
    // A quit signal stops the writer between two pieces of its work, and it puts nothing in
    // place: an earlier temp.glob stays as it was. One that came before writes nothing.
    if (quit_signal_came() || fileglob::create(data_folder + "temp.glob", names, &skipped,
                                               fileglob::max_archive_size, quit_signal_came) != 0) {
        if (quit_signal_came())
            log_line('!', "main: -glob stopped by a quit signal; temp.glob is not written");
        return -1;
    }
    // An archive that lacks a listed file is not the archive that was asked for.
    if (skipped > 0) {
        log_report('*', "main: -glob could not read ", skipped, " of the ", names.size(),
                   " listed files; temp.glob lacks them");
        return -1;
    }
    return 0;
}

int validate_tool() {
    log_line('-', "main: -validate specified, checking glob files");
    int status = 0;
    for (const char* which : {"data", "world", "music"}) {
        fileglob glob;
        // An archive that is missing or does not open fails too: it cannot have been checked.
        if (glob.open(data_folder + which + ".glob", false) != 0 || glob.validate() != 0) {
            log_report('!', "main: validate failed for ", which, " glob");
            status = -1;
        }
    }
    return status;
}
