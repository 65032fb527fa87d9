#include "util/log_escape.h"

#include <algorithm>

namespace {

void append_hex_escape(std::string& line, unsigned char byte) {
    static const char hex[] = "0123456789abcdef";
    line += "\\x";
    line += hex[byte >> 4];
    line += hex[byte & 15];
}

// The length of the valid UTF-8 sequence starting at text[i] and its code point, or 0 when
// the bytes there are no valid sequence (a stray continuation byte, a sequence cut short, an
// overlong form, a surrogate or a code point past U+10FFFF).
size_t utf8_sequence(std::string_view text, size_t i, char32_t& code) {
    const auto lead = static_cast<unsigned char>(text[i]);
    size_t length = 0;
    char32_t least = 0;
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2, least = 0x80, code = lead & 0x1f;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3, least = 0x800, code = lead & 0x0f;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4, least = 0x10000, code = lead & 0x07;
    } else {
        return 0;
    }
    if (text.size() - i < length) return 0;
    for (size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xc0) != 0x80) return 0;
        code = (code << 6) | (next & 0x3f);
    }
    if (code < least || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) return 0;
    return length;
}

// Appends one line of text (holding no line feed) with its escapes.
void append_escaped(std::string& line, std::string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80) {
            char32_t code = 0;
            const size_t length = utf8_sequence(text, i, code);
            if (length == 0) {
                append_hex_escape(line, byte);
            } else if (code == 0x2028 || code == 0x2029) {
                line += code == 0x2028 ? "\\u2028" : "\\u2029";
            } else if (code <= 0x9f) {
                // A terminal reads C2 9B as the start of a control sequence.
                append_hex_escape(line, byte);
                append_hex_escape(line, static_cast<unsigned char>(text[i + 1]));
            } else {
                line.append(text.substr(i, length));
            }
            i += length == 0 ? 0 : length - 1;
        } else if (c == '\\') {
            line += "\\\\";
        } else if (byte >= 0x20 && byte != 0x7f) {
            line += c;
        } else if (c == '\r') {
            line += "\\r";
        } else if (c == '\t') {
            line += "\\t";
        } else {
            append_hex_escape(line, byte);
        }
    }
}

}  // namespace

std::vector<std::string> log_report_lines(std::string_view head, std::string_view text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (true) {
        const size_t end = std::min(text.find('\n', start), text.size());
        std::string_view part = text.substr(start, end - start);
        std::string line;
        if (lines.empty()) {
            line = head;
        } else {
            line = "--- ";
            if (!part.empty() && part.front() == '\t') part.remove_prefix(1);
        }
        line.reserve(line.size() + part.size());
        append_escaped(line, part);
        lines.push_back(std::move(line));
        if (end == text.size()) return lines;
        start = end + 1;
    }
}
