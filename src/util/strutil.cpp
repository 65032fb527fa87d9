/*
 * Splits a string on a separator, and strips C-locale white space from either end of a string in
 * place.
 */
#include "util/strutil.h"

namespace {
// Spelled out rather than isspace: no locale, and no undefined behaviour for bytes >= 128.
constexpr const char* white_space = " \t\n\v\f\r";
}  // namespace

std::vector<std::string> split(const std::string& text, const std::string& separator) {
    // For example, "a,,b" on "," gives "a", "", "b", and a trailing separator leaves an empty last
    // piece.
    if (separator.empty()) return {text};
    std::vector<std::string> pieces;
    size_t start = 0;
    for (size_t found = text.find(separator); found != std::string::npos;
         found = text.find(separator, start)) {
        pieces.push_back(text.substr(start, found - start));
        start = found + separator.size();
    }
    pieces.push_back(text.substr(start));
    return pieces;
}

std::string& rtrim_in_place(std::string& s) {
    size_t last = s.find_last_not_of(white_space);
    // A string of only white space gives npos, so the whole string is erased.
    s.erase(last == std::string::npos ? 0 : last + 1);
    return s;
}

std::string& ltrim_in_place(std::string& s) {
    // Here too npos erases everything.
    s.erase(0, s.find_first_not_of(white_space));
    return s;
}

std::string& trim_in_place(std::string& s) {
    return ltrim_in_place(rtrim_in_place(s));
}
