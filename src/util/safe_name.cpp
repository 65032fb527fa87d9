/*
 * Both functions split a name at each '/' the same way, so a leading, doubled or trailing slash
 * gives an empty component.
 */
#include "util/safe_name.h"

#include <algorithm>

bool is_safe_relative_name(const std::string& name) {
    if (name.empty() || name.front() == '/' || name.size() > max_safe_name_bytes) return false;
    if (name.find('\0') != std::string::npos) return false;
    size_t start = 0;
    // Looping while start <= size also visits the piece after the last slash; only a whole
    // component equal to ".." fails, so "a..b" passes.
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        if (name.compare(start, end - start, "..") == 0) return false;
        start = end + 1;
    }
    return true;
}

std::size_t longest_path_component(const std::string& name) {
    std::size_t longest = 0;
    for (size_t start = 0; start <= name.size();) {
        size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        longest = std::max(longest, end - start);
        start = end + 1;
    }
    return longest;
}
