#include "util/log_repeats.h"

namespace {

bool is_continuation(const std::string& line) {
    return line.rfind("--- ", 0) == 0;
}

}  // namespace

void log_repeats::take(const std::string& line, bool continuation, double now,
                       std::vector<std::string>& out) {
    if (!continuation) {
        end_candidate(out);
        if (!last.empty() && line == last.front()) {
            // A count at least once a second, so a report repeated for hours is still seen.
            if (repeats > 0 && now - last_count_time >= count_interval) {
                write_count(out);
                last_count_time = now;
            }
            candidate = true;
            matched = 1;
            return;
        }
        start_report(line, out);
        last_count_time = now;
        return;
    }
    if (candidate) {
        if (matched < last.size() && line == last[matched]) {
            ++matched;
            return;
        }
        // The report differs from the last one after all: what was held back is written.
        last.resize(matched);
        candidate = false;
        write_count(out);
        out.insert(out.end(), last.begin(), last.end());
        last_count_time = now;
    }
    out.push_back(line);
    last.push_back(line);
}

void log_repeats::flush(std::vector<std::string>& out) {
    end_candidate(out);
    write_count(out);
}

void log_repeats::reset() {
    last.clear();
    candidate = false;
    matched = 0;
    repeats = 0;
}

void log_repeats::end_candidate(std::vector<std::string>& out) {
    if (!candidate) return;
    candidate = false;
    if (matched == last.size()) {
        ++repeats;
        return;
    }
    // Fewer continuation lines than the last report had: a report of its own.
    last.resize(matched);
    write_count(out);
    out.insert(out.end(), last.begin(), last.end());
}

void log_repeats::write_count(std::vector<std::string>& out) {
    if (repeats == 0) return;
    const char level = last.empty() || is_continuation(last.front()) ? '-' : last.front()[0];
    out.push_back(std::string(1, level) + " --- repeated " + std::to_string(repeats) +
                  (repeats == 1 ? " more time" : " more times"));
    repeats = 0;
}

void log_repeats::start_report(const std::string& line, std::vector<std::string>& out) {
    write_count(out);
    out.push_back(line);
    last.assign(1, line);
}
