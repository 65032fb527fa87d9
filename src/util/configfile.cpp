/*
 * Loads and saves a flat key=value text file through an ordered map. read takes a bounded head of
 * the file through a descriptor, splits it into limited lines and keeps each trimmed key and
 * value; write streams the map back one line per entry. Getters convert the text on demand, so a
 * value that is not a number reads as 0.
 */
#include "util/configfile.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <system_error>
#include <vector>

#include "util/itostr.h"
#include "util/log.h"
#include "util/ofstream_atomic.h"
#include "util/regular_file.h"
#include "util/strutil.h"
#include "util/text_lines.h"

namespace {
constexpr int max_lines = 500;
constexpr int max_line_chars = 1023;

// The file's bytes up to `limit`; 0, or the errno of the failed open or read, or
// configfile::not_regular_file. Read through the descriptor, whose failures (a folder, a disk
// error) come back as errors, not as an end.
int read_head(const std::string& path, std::size_t limit, std::string& bytes) {
    const regular_file file = open_regular_file(path, O_RDONLY);
    // Checked before the descriptor, so a pipe or device reports not_regular_file instead of an
    // errno.
    if (file.not_regular) return configfile::not_regular_file;
    const int fd = file.fd;
    if (fd < 0) return file.error;
    int error = 0;
    char chunk[4096];
    while (bytes.size() < limit) {
        // Never asks for more than the remaining budget; EINTR retries, any other failure stops
        // with its errno, and the descriptor is closed on every path after opening.
        const ssize_t n = ::read(fd, chunk, std::min(sizeof chunk, limit - bytes.size()));
        if (n > 0) {
            bytes.append(chunk, static_cast<std::size_t>(n));
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            error = errno;
            break;
        }
    }
    ::close(fd);
    return error;
}
}  // namespace

std::string configfile::failure_reason(int error) {
    // The not-regular code reuses regular_file's own reason text, so both paths report the same
    // wording.
    if (error == not_regular_file) return regular_file{-1, 0, true}.reason();
    return std::generic_category().message(error);
}

int configfile::read(const std::string& path) {
    entries.clear();
    std::string bytes;
    // Reading stops at the byte budget text_lines_byte_budget gives for these limits, so a larger
    // file is cut there.
    if (const int error = read_head(path, text_lines_byte_budget(max_lines, max_line_chars), bytes);
        error != 0)
        return error;
    std::istringstream in(bytes);
    const std::vector<text_line> lines = read_text_lines(in, max_lines, max_line_chars);
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].too_long) {
            log_report('!', "configfile read warning: line ", i + 1, " holds ", max_line_chars + 1,
                       " or more characters; skipping");
            continue;
        }
        // A zero byte ends the line's text.
        const std::string line = lines[i].text.substr(0, lines[i].text.find('\0'));
        size_t equals = line.find('=');
        if (equals == std::string::npos) {
            log_report('!', "configfile read warning: malformed line ", line, "; skipping");
            continue;
        }
        // Split at the first '=', so a value may itself hold '='; a line "=x" stores x under the
        // empty key.
        std::string key = line.substr(0, equals);
        std::string value = line.substr(equals + 1);
        trim_in_place(key);
        trim_in_place(value);
        // A repeated key keeps the value from its last line.
        entries[key] = value;
    }
    return 0;
}

void configfile::write(const std::string& path) {
    ofstream_atomic out(path, std::ios::out | std::ios::binary);
    for (const auto& [key, value] : entries) {
        out << key << '=' << value << '\n';
        out.flush();
    }
    out.close();
}

int configfile::get_int(const std::string& key) {
    // atoi reads a leading number and ignores the rest: "12px" gives 12, "px" gives 0.
    return std::atoi(entries[key].c_str());
}

std::string configfile::get_string(const std::string& key) {
    return entries[key];
}

double configfile::get_double(const std::string& key, double default_value) {
    auto found = entries.find(key);
    return found == entries.end() ? default_value : std::atof(found->second.c_str());
}

void configfile::set_int(const std::string& key, int value) {
    entries[key] = itostr(value);
}

void configfile::set_double(const std::string& key, double value) {
    entries[key] = ftostr_figs(value, 3);
}

void configfile::set_string(const std::string& key, const std::string& value) {
    entries[key] = value;
}

bool configfile::has(const std::string& key) const {
    return entries.count(key) != 0;
}

std::vector<std::string> configfile::keys() const {
    std::vector<std::string> held;
    for (const auto& entry : entries) held.push_back(entry.first);
    return held;
}
