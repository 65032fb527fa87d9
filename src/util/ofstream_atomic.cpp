#include "util/ofstream_atomic.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "util/filehelp.h"
#include "util/log.h"
#include "util/regular_file.h"
#include "util/save_transaction.h"
#include "util/waiting_save_records.h"

ofstream_atomic::sync_function ofstream_atomic::sync_to_disk = ofstream_atomic::fsync_path;

namespace {

// "couldn't <what> ``<path>''<rest>" and the reason for errno `error`, when one is known.
std::string failed(const char* what, const std::string& path, int error,
                   const std::string& rest = "") {
    std::string text = std::string("couldn't ") + what + " ``" + path + "''" + rest;
    if (error != 0) text += std::string(" (") + std::strerror(error) + ")";
    return text;
}

}  // namespace

int ofstream_atomic::fsync_path(const std::string& path) {
    // A folder is synced too, so this cannot go through open_regular_file; non-blocking, so
    // that a pipe put in the place of a file cannot hold it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return -1;
    int synced = 0;
    // A save at a quit's shut-down runs while the quit's ticks interrupt the main thread.
    do synced = fsync(fd);
    while (synced != 0 && errno == EINTR);
    const int sync_error = errno;
    ::close(fd);
    if (synced == 0) return 0;
    errno = sync_error;
    return -1;
}

ofstream_atomic::ofstream_atomic(const std::string& path, std::ios::openmode mode) {
    open(path, mode);
}

ofstream_atomic::ofstream_atomic(const std::string& path, std::ios::openmode mode,
                                 save_transaction* save)
    : joined(save) {
    open(path, mode);
}

ofstream_atomic::ofstream_atomic(const std::string& path, role what) : file_role(what) {
    open(path);
}

ofstream_atomic::~ofstream_atomic() {
    close();
}

void ofstream_atomic::open(const std::string& path, std::ios::openmode /*mode*/) {
    if (open_flag) close();
    target_path = path;
    temporary_path = path + ".part";
    not_regular_name.clear();
    failure.clear();
    if (file_role == role::saved_file) {
        drop_left_save_record();
        give_way_to_later_save(path);
    }
    // The rename would replace a pipe or a device at the target; one at the part's name is
    // someone else's and is not removed.
    if (names_special_file(path) || is_special_entry(temporary_path)) {
        not_regular_name = names_special_file(path) ? path : temporary_path;
        setstate(std::ios::failbit);
        open_flag = true;
        return;
    }
    if (joined && !save_may_write(path)) {
        // Closing it fails the save, which then replaces none of its files.
        setstate(std::ios::failbit);
        open_flag = true;
        return;
    }
    // A ".part" left by an interrupted run is removed rather than reused, so a link left
    // under that name is never written through.
    unlink(temporary_path.c_str());
    if (!regular_stream::open(temporary_path, std::ios::out | std::ios::binary | std::ios::trunc))
        failure = failed("make", temporary_path, opened().error);
    open_flag = true;
}

bool ofstream_atomic::finish_writing() {
    open_flag = false;
    const bool was_open = is_open();
    if (was_open) flush();
    bool written = was_open && !fail();
    if (!regular_stream::close()) written = false;
    if (!written) setstate(std::ios::failbit);
    if (!written && was_open) failure = failed("write", temporary_path, write_error());
    return written;
}

bool ofstream_atomic::synced(const std::string& path) {
    if (sync_to_disk(path) == 0) return true;
    failure = failed("sync", path, errno, " to the disk");
    return false;
}

void ofstream_atomic::publish(bool written) {
    // A pipe or a device put in the target's place while the part was written is kept too.
    if (written && names_special_file(target_path)) not_regular_name = target_path;
    if (!not_regular_name.empty()) written = false;
    if (joined && written && synced(temporary_path)) {
        joined->add(target_path);
        return;
    }
    if (joined) joined->fail(target_path);
    // Without the file sync, a power loss after the rename can leave the new name on an
    // empty file; without the folder sync, the rename itself can be lost.
    bool renamed = false;
    if (!joined && written && synced(temporary_path)) {
        renamed = force_rename(temporary_path, target_path) == 0;
        if (!renamed)
            failure = failed("rename", temporary_path, errno, " to ``" + target_path + "''");
    }
    if (renamed) {
        const size_t slash = target_path.rfind('/');
        const std::string folder =
            slash == std::string::npos ? "." : target_path.substr(0, slash + 1);
        if (sync_to_disk(folder) != 0)
            log_report('!', "ofstream atomic close warning: couldn't sync the folder of ``",
                       target_path, "''");
        return;
    }
    drop_part();
    report_failure();
}

void ofstream_atomic::report_failure() const {
    if (!not_regular_name.empty()) {
        log_report('*', "ofstream atomic close fatal: couldn't write ``", target_path, "'': ``",
                   not_regular_name, "'' is not a regular file, and it stays as it is");
        return;
    }
    std::string line = "ofstream atomic close fatal: couldn't write ``" + target_path + "''";
    if (!failure.empty()) line += ": " + failure;
    // A folder at the target is no old file: the rename's reason names it.
    struct stat old_file {};
    if (::lstat(target_path.c_str(), &old_file) == 0 && !S_ISDIR(old_file.st_mode))
        line += ", the old file stays";
    log_line('*', line);
}

void ofstream_atomic::drop_part() {
    // unlink, not remove: a folder that happens to carry the ".part" name is left alone.
    if (not_regular_name != temporary_path) unlink(temporary_path.c_str());
    setstate(std::ios::failbit);
}

void ofstream_atomic::close() {
    if (!open_flag) return;
    publish(finish_writing());
}

void ofstream_atomic::discard() {
    if (!open_flag) return;
    finish_writing();
    if (joined) joined->fail(target_path);
    drop_part();
}

int ofstream_atomic::calculate_checksum(const std::string& path, int start) {
    regular_stream in(path, std::ios::in | std::ios::binary);
    in.seekg(start, std::ios::beg);
    uint32_t sum = 0;
    while (in.good()) {
        int word = fget_int(in);
        if (!in.good()) break;
        sum += static_cast<uint32_t>(word);
    }
    return static_cast<int32_t>(sum);
}

void ofstream_atomic::write_checksum_and_close(int checksum_position, int data_start) {
    if (!open_flag) {
        log_line('*', "ofstream atomic write checksum and close: not open");
        return;
    }
    bool written = finish_writing();
    if (written) {
        int sum = calculate_checksum(temporary_path, data_start);
        regular_stream patch(temporary_path, std::ios::in | std::ios::out | std::ios::binary);
        patch.seekp(checksum_position, std::ios::beg);
        fput_int(patch, sum);
        patch.close();
        written = !patch.fail();
        if (!written)
            failure = failed("write", temporary_path,
                             patch.is_open() || patch.write_error() != 0 ? patch.write_error()
                                                                         : patch.opened().error);
    }
    publish(written);
}
