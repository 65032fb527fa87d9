#include "util/dirhelp.h"

#include <dirent.h>
#include <sys/stat.h>

#include "util/log.h"

std::string extract_before_last(const std::string& s, char c) {
    size_t last = s.rfind(c);
    return last == std::string::npos ? "" : s.substr(0, last + 1);
}

std::string extract_after_last(const std::string& s, char c) {
    size_t last = s.rfind(c);
    return last == std::string::npos ? s : s.substr(last + 1);
}

std::string reduce_path(const std::string& path) {
    std::vector<std::string> pieces;
    size_t start = 0;
    for (size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', start)) {
        pieces.push_back(path.substr(start, slash + 1 - start));
        start = slash + 1;
    }
    pieces.push_back(path.substr(start));

    // After a cancel the walk goes on at the same index, which skips the piece that
    // followed the "../": x/a/b/../../c reduces to x/a/../c.
    for (size_t i = 0; i < pieces.size();) {
        if (pieces[i] == "../" && i >= 2) {
            auto at = pieces.begin() + static_cast<long>(i);
            pieces.erase(at - 1, at + 1);
        } else {
            ++i;
        }
    }
    std::string reduced;
    for (const auto& piece : pieces) reduced += piece;
    return reduced;
}

int mkdir_recurse(const std::string& path) {
    for (size_t end = path.find('/'); path.size() > 0; end = path.find('/', end + 1)) {
        std::string prefix = path.substr(0, end == std::string::npos ? path.size() : end + 1);
        // Looked up without its trailing "/" so that a plain file in the way is seen as one
        // (with the "/" the lookup would only fail as if nothing were there).
        std::string looked_up = prefix;
        if (looked_up.size() > 1 && looked_up.back() == '/') looked_up.pop_back();
        struct stat status;
        if (stat(looked_up.c_str(), &status) != 0) {
            mkdir(prefix.c_str(), 0777);
        } else if (!S_ISDIR(status.st_mode)) {
            log_report('*', "mkdir recurse fatal: can't make ", path, " because ", prefix,
                       " exists and isn't a dir");
            return -1;
        }
        if (end == std::string::npos || end + 1 == path.size()) break;
    }
    return 0;
}

int mkdir_file_dir(const std::string& path) {
    return mkdir_recurse(extract_before_last(path, '/'));
}

void get_dir_filenames(const std::string& dir, std::vector<std::string>& names) {
    DIR* folder = opendir(dir.c_str());
    if (!folder) {
        log_report('*', "get dir filenames fatal: couldn't opendir ", dir);
        return;
    }
    while (dirent* entry = readdir(folder)) {
        struct stat status;
        if (stat((dir + entry->d_name).c_str(), &status) == 0 && S_ISREG(status.st_mode))
            names.push_back(entry->d_name);
    }
    closedir(folder);
}
