#include "util/configfile.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

#include "util/itostr.h"
#include "util/log.h"
#include "util/ofstream_atomic.h"
#include "util/strutil.h"

namespace {
constexpr int max_lines = 500;
constexpr int line_buffer = 1024;
}  // namespace

void configfile::read(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path, std::ios::in | std::ios::binary);
    char buffer[line_buffer];
    while (static_cast<int>(lines.size()) < max_lines) {
        in.getline(buffer, line_buffer);
        if (!in.good()) break;
        // A zero byte ends the line's text.
        lines.emplace_back(buffer, strnlen(buffer, line_buffer));
    }

    entries.clear();
    for (const std::string& line : lines) {
        size_t equals = line.find('=');
        if (equals == std::string::npos) {
            log_report('!', "configfile read warning: malformed line ", line, "; skipping");
            continue;
        }
        std::string key = line.substr(0, equals);
        std::string value = line.substr(equals + 1);
        trim_in_place(key);
        trim_in_place(value);
        entries[key] = value;
    }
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
