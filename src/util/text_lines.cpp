#include "util/text_lines.h"

#include <cstdint>

std::size_t text_lines_byte_budget(std::size_t max_lines, std::size_t max_chars) {
    // A caller with no real bound on the lines may pass the largest count.
    const std::size_t line_bytes = max_chars + 1;
    return max_lines > SIZE_MAX / line_bytes ? SIZE_MAX : max_lines * line_bytes;
}

std::vector<text_line> read_text_lines(std::istream& in, std::size_t max_lines,
                                       std::size_t max_chars) {
    std::vector<text_line> lines;
    std::streambuf* bytes = in.rdbuf();
    if (!in || !bytes) return lines;
    std::size_t budget = text_lines_byte_budget(max_lines, max_chars);
    text_line line;
    bool started = false;  // the line holds a byte, so the end of the file ends it too
    while (lines.size() < max_lines && budget > 0) {
        const int c = bytes->sbumpc();
        if (c == std::char_traits<char>::eof()) break;
        --budget;
        if (c == '\n') {
            lines.push_back(std::move(line));
            line = text_line{};
            started = false;
            continue;
        }
        started = true;
        if (line.too_long) continue;
        if (line.text.size() == max_chars) {
            line.too_long = true;
            line.text.clear();
            continue;
        }
        line.text += static_cast<char>(c);
    }
    if (started && lines.size() < max_lines) lines.push_back(std::move(line));
    return lines;
}
