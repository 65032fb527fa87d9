/*
 * Finds the local application-data folder and makes the game's per-user folder under it;
 * folders_open must run before anything reads user_folder.
 */
#include "shell/user_folder.h"

#include "shell/globals.h"
#include "util/dirhelp.h"
#include "util/filehelp.h"
#include "util/itostr.h"
#include "util/log.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

std::string local_app_data_folder() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') return xdg;
    const char* home = std::getenv("HOME");
    // A relative or unset HOME gives way to the password entry's home directory; if that lookup
    // fails too, the result is "./.local/share", which depends on the working directory.
    if (!home || home[0] != '/') {
        const passwd* entry = getpwuid(getuid());
        home = entry ? entry->pw_dir : nullptr;
    }
    return std::string(home ? home : ".") + "/.local/share";
}

void folders_open(const std::string&) {
    user_folder = local_app_data_folder() + "/Ossaway/" + itostr(2002) + "/";
    if (!fexist(user_folder)) mkdir_recurse(user_folder);
    log_report('-', "folders open: data folder: ", data_folder);
    log_report('-', "folders open: user folder: ", user_folder);
}
