#include "util/text_lines.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>

namespace {

// The lines as text, a too-long line as "<long>".
std::vector<std::string> lines_of(const std::string& bytes, size_t max_lines, size_t max_chars) {
    std::istringstream in(bytes);
    std::vector<std::string> texts;
    for (const text_line& line : read_text_lines(in, max_lines, max_chars))
        texts.push_back(line.too_long ? "<long>" : line.text);
    return texts;
}

TEST(TextLines, ReadsEachLineWithinItsBounds) {
    const struct {
        const char* what;
        std::string bytes;
        size_t max_lines, max_chars;
        std::vector<std::string> lines;
    } rows[] = {
        {"empty file", "", 10, 4, {}},
        {"last line without a line feed", "a\nbc", 10, 4, {"a", "bc"}},
        {"empty lines and a final line feed", "\n\nx\n", 10, 4, {"", "", "x"}},
        // a long line is marked and passed over; the next is read
        {"line at and over the bound", "abcd\nabcde\nz", 10, 4, {"abcd", "<long>", "z"}},
        {"long last line", "a\nabcdef", 10, 4, {"a", "<long>"}},
        {"line count", "1\n2\n3\n", 2, 4, {"1", "2"}},
        // no more than two full lines take (5 bytes each) is read
        {"byte budget", "abcdefghijklmnop\nlate\n", 2, 4, {"<long>"}},
        // a caller without a line bound passes a huge count: 2^62 lines of 4 bytes would
        // wrap round to a budget of 0
        {"largest line count", "a\nb", SIZE_MAX, 4, {"a", "b"}},
        {"line count whose bytes pass the largest size", "a\nb", SIZE_MAX / 4 + 1, 3, {"a", "b"}},
    };
    for (const auto& row : rows)
        EXPECT_EQ(lines_of(row.bytes, row.max_lines, row.max_chars), row.lines) << row.what;
}

}  // namespace
