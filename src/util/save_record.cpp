#include "util/save_record.h"

#include <cstdint>
#include <istream>
#include <ostream>

#include "util/filehelp.h"

namespace {

constexpr int magic_with_folder = 0x53415632;
constexpr int magic_without_folder = 0x53415645;
// A record names a save's files; far more than any save writes, far less than memory.
constexpr std::streamoff record_size_cap = 1 << 20;

const std::string record_prefix = "save_commit";
const std::string record_suffix = ".dat";
constexpr size_t hash_digits = 16;

std::streamoff string_record_size(const std::string& text) {
    return 4 + static_cast<std::streamoff>(text.size());
}

bool read_targets(std::istream& in, std::streamoff size, std::vector<std::string>& targets) {
    const int count = fget_int(in);
    // Every target takes at least its length's four bytes.
    if (!in || count < 1 || count > (size - in.tellg()) / 4) return false;
    for (int n = 0; n < count; ++n) {
        std::string target = fget_string(in);
        if (!in || target.empty() || target.front() != '/') return false;
        targets.push_back(std::move(target));
    }
    // Nothing may follow the last target.
    return in.tellg() == size;
}

}  // namespace

bool write_save_record(std::ostream& out, const save_record& record) {
    // A record read in the older form keeps that form when it is written again (after it gave
    // a file up): its owner is found by the older rules, and an empty folder is damage in the
    // newer form.
    const bool with_folder = !record.folder.empty();
    std::streamoff size = 4 + (with_folder ? string_record_size(record.folder) : 0) + 4;
    for (const std::string& target : record.targets) size += string_record_size(target);
    if (size > record_size_cap) return false;
    fput_int(out, with_folder ? magic_with_folder : magic_without_folder);
    if (with_folder) fput_string(out, record.folder);
    fput_int(out, static_cast<int>(record.targets.size()));
    for (const std::string& target : record.targets) fput_string(out, target);
    return true;
}

bool read_save_record(std::istream& in, save_record& record) {
    record = save_record();
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    in.seekg(0, std::ios::beg);
    if (!in || size < 8 || size > record_size_cap) return false;
    const int magic = fget_int(in);
    if (magic == magic_with_folder) {
        record.folder = fget_string(in);
        if (!in || record.folder.empty() || record.folder.front() != '/') return false;
    } else if (magic != magic_without_folder) {
        return false;
    }
    if (read_targets(in, size, record.targets)) return true;
    record = save_record();
    return false;
}

std::string save_record_name(const std::string& working_folder) {
    // FNV-1a: a stable name for the folder; the record itself says which folder wrote it,
    // so two folders that met on one name would still never take each other's record.
    uint64_t hash = 14695981039346656037ull;
    for (const unsigned char byte : working_folder) hash = (hash ^ byte) * 1099511628211ull;
    static const char digits[] = "0123456789abcdef";
    std::string name = record_prefix + "_";
    for (int shift = 60; shift >= 0; shift -= 4) name += digits[(hash >> shift) & 15];
    return name + record_suffix;
}

bool is_save_record_name(const std::string& name) {
    if (name == record_prefix + record_suffix) return true;
    const size_t length = record_prefix.size() + 1 + hash_digits + record_suffix.size();
    if (name.size() != length ||
        name.compare(0, record_prefix.size() + 1, record_prefix + "_") != 0 ||
        name.compare(length - record_suffix.size(), record_suffix.size(), record_suffix) != 0)
        return false;
    const std::string hash = name.substr(record_prefix.size() + 1, hash_digits);
    return hash.find_first_not_of("0123456789abcdef") == std::string::npos;
}
