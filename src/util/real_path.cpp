/*
 * Resolves a folder with realpath and appends a slash; a file path resolves only its folder part
 * ("." when it has no slash) and keeps its last name unresolved.
 */
#include "util/real_path.h"

#include <climits>
#include <cstdlib>

std::string real_folder(const std::string& folder) {
    char resolved[PATH_MAX];
    if (!realpath(folder.c_str(), resolved)) return std::string();
    std::string path = resolved;
    if (path.back() != '/') path += '/';
    return path;
}

std::string real_file_path(const std::string& path) {
    const size_t slash = path.rfind('/');
    const std::string folder =
        real_folder(slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1));
    if (folder.empty()) return folder;
    return folder + (slash == std::string::npos ? path : path.substr(slash + 1));
}
