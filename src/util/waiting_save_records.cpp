#include "util/waiting_save_records.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include "util/log.h"
#include "util/ofstream_atomic.h"
#include "util/real_path.h"
#include "util/regular_stream.h"
#include "util/save_record.h"
#include "util/save_transaction.h"

namespace {

// For each waiting record: the real paths of the files this game may save that it names,
// each with the names the record gives it.
std::map<std::string, std::map<std::string, std::set<std::string>>> waiting;
// Rewriting a record writes a file too: that write gives way to nothing.
bool giving_way = false;

// The record as it is now, when it still names one of `names`: a game in the other folder
// may have finished it or written a new one since the start.
bool still_names(const std::string& record, const std::set<std::string>& names, save_record& read) {
    regular_stream in(record, std::ios::in | std::ios::binary);
    if (!read_save_record(in, read)) return false;
    return std::any_of(read.targets.begin(), read.targets.end(),
                       [&](const std::string& target) { return names.count(target) != 0; });
}

// Writes the record again without `names`, or deletes it when nothing is left; false when it
// could not be changed.
bool drop_from_record(const std::string& record, save_record read,
                      const std::set<std::string>& names) {
    std::erase_if(read.targets, [&](const std::string& target) { return names.count(target); });
    if (read.targets.empty()) {
        remove_save_record(record);
        return true;
    }
    ofstream_atomic out(record);
    // Fewer targets than it was read with: it fits the size cap.
    write_save_record(out, read);
    out.close();
    return !out.fail();
}

}  // namespace

void note_waiting_record(const std::string& record, const std::string& real_target,
                         const std::string& as_named) {
    waiting[record][real_target].insert(as_named);
}

bool waiting_record_names(const std::string& real_target) {
    for (const auto& [record, targets] : waiting)
        if (targets.count(real_target)) return true;
    return false;
}

void give_way_to_later_save(const std::string& target) {
    if (waiting.empty() || giving_way) return;
    const std::string real = real_file_path(target);
    giving_way = true;
    for (auto record = waiting.begin(); record != waiting.end();) {
        const auto named = record->second.find(real);
        if (named == record->second.end()) {
            ++record;
            continue;
        }
        save_record read;
        if (still_names(record->first, named->second, read)) {
            log_report('-', "save transaction: putting ``", real, "'' of the commit record ``",
                       record->first, "'' in place before a later save writes it");
            // A part that cannot be renamed is replaced by the later save's: that save wins.
            put_parts_in_place({real});
            if (!drop_from_record(record->first, read, named->second)) {
                // Kept, it could take a part of the later save that a kill cut off.
                log_report('*', "save transaction fatal: couldn't take ``", real,
                           "'' out of the commit record ``", record->first,
                           "''; the record is dropped");
                remove_save_record(record->first);
                record = waiting.erase(record);
                continue;
            }
        }
        record->second.erase(named);
        record = record->second.empty() ? waiting.erase(record) : std::next(record);
    }
    giving_way = false;
}

void forget_waiting_records() {
    waiting.clear();
}
