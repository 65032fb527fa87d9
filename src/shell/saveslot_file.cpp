#include "shell/saveslot_file.h"

#include <fstream>

#include "util/filehelp.h"
#include "util/itostr.h"
#include "util/log.h"
#include "util/lua_value_record.h"
#include "util/ofstream_atomic.h"
#include "util/regular_stream.h"
#include "util/save_scope.h"

std::string saveslot_filename(int slot) {
    return "savegame" + itostr(slot + 1) + ".dat";
}

bool validate_saveslot_file(const std::string& path, const std::string& filename) {
    regular_stream in(path, std::ios::in | std::ios::binary);
    if (in.opened().not_regular) {
        log_report('*', "validate file fatal: file ", filename, " is not a regular file");
        return false;
    }
    const int magic = fget_int(in);
    if (magic != saveslot_magic) {
        log_report('*', "validate file fatal: file ", filename, " has mismatched magic number ",
                   magic, " vs expected ", saveslot_magic);
        return false;
    }
    const int stored_size = fget_int(in);
    const int stored_sum = fget_int(in);
    in.clear();
    in.seekg(0, std::ios::end);
    const long long actual_size = static_cast<long long>(in.tellg());
    if (actual_size != stored_size) {
        log_report('*', "validate file fatal: file ", filename, " has mismatched size ",
                   actual_size, " vs expected ", stored_size);
        return false;
    }
    in.close();
    const int sum = ofstream_atomic::calculate_checksum(path, saveslot_header_size);
    if (sum != stored_sum) {
        log_report('*', "validate file fatal: file ", filename, " has mismatched checksum ", sum,
                   " vs expected ", stored_sum);
        return false;
    }
    return true;
}

bool write_saveslot_file(const std::string& path, lua_State* L, int index) {
    index = index < 0 && index > LUA_REGISTRYINDEX ? lua_gettop(L) + index + 1 : index;
    // A slot saved with the world in one frame lands with what the frame saved before it.
    const save_scope save;
    ofstream_atomic out(path, std::ios::out | std::ios::binary, open_save());
    out.seekp(0, std::ios::beg);
    fput_int(out, saveslot_magic);
    fput_int(out, 0);
    fput_int(out, 0);
    fput_lua_object(L, index, out);
    const int size = static_cast<int>(out.tellp());
    out.seekp(4, std::ios::beg);
    fput_int(out, size);
    out.write_checksum_and_close(8, saveslot_header_size);
    // A file that could not be written leaves the open save failed, so that the frame's end
    // still replaces none of its files.
    if (out.fail()) return false;
    // The answer is what became of the file, so the save so far is put in place before it,
    // not at the end of the frame (or of this scope), after the answer is given.
    return commit_open_save();
}

void read_saveslot_value(const std::string& path, lua_State* L) {
    regular_stream in(path, std::ios::in | std::ios::binary);
    in.seekg(saveslot_header_size, std::ios::beg);
    if (!in.good()) {
        lua_pushnil(L);
        return;
    }
    fget_lua_object(L, in);
}
