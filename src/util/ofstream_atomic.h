// The output file stream for every file that is rewritten in place: it writes
// "<path>.part", syncs it to disk, renames it over the path and syncs the folder, so a
// reader sees the old file or the complete new one, even after a power loss. A failed open,
// write, flush, close, file sync or rename, or a file given up, publishes nothing: the ".part" is
// deleted and the old file, if there is one, stays. A failure says so in a "*" line that names the
// file that could not be made, written, synced or renamed, with the system's reason, and adds that
// the old file stays when there is one. Joined to a save (save_transaction.h), it hands the
// finished part to the save instead, which puts all of its files in place together. A target
// that is a pipe or a device is never written over: nothing is written and the "*" line gives the
// reason. Main thread only.
#pragma once

#include <fstream>
#include <string>

#include "util/regular_stream.h"

class save_transaction;

class ofstream_atomic : public regular_stream {
  public:
    // What the file is to the saves. Before the part of a file the game saves is written, a
    // commit record left behind is dropped and a waiting record gives the file up. A tool's
    // output (the archive of -glob) is no save's, and writing it leaves every record alone.
    enum class role { saved_file, tool_output };

    ofstream_atomic() = default;
    // Callers pass out, binary or both; the file is always written as binary and emptied.
    explicit ofstream_atomic(const std::string& path,
                             std::ios::openmode mode = std::ios::out | std::ios::binary);
    // Joined to `save` when it is not null.
    ofstream_atomic(const std::string& path, std::ios::openmode mode, save_transaction* save);
    ofstream_atomic(const std::string& path, role what);
    ~ofstream_atomic() override;
    ofstream_atomic(const ofstream_atomic&) = delete;
    ofstream_atomic& operator=(const ofstream_atomic&) = delete;

    // Finishes a file still open (publishing it), then starts writing path + ".part".
    void open(const std::string& path, std::ios::openmode mode = std::ios::out | std::ios::binary);
    // Finishes the file and puts it in place of the target; nothing when not open.
    void close();
    // Gives the file up, with no line (the caller says why): the part is deleted, the target
    // stays as it was, and a joined save fails. Nothing when not open.
    void discard();
    // The wrapping 32-bit sum of the little-endian words from byte `start` to the end of the
    // file (a final group of fewer than 4 bytes left out); 0 when the file cannot be read.
    static int calculate_checksum(const std::string& path, int start);
    // Closes, stores the checksum of the words from data_start as an int at
    // checksum_position, then puts the file in place of the target.
    void write_checksum_and_close(int checksum_position, int data_start);

    // Flushes a file or folder to the disk; 0 on success, else -1 with errno set. Called on the
    // finished ".part" before the rename and on the target's folder after it; a test may swap it
    // to watch.
    using sync_function = int (*)(const std::string& path);
    static sync_function sync_to_disk;
    static int fsync_path(const std::string& path);

  private:
    // Closes the temporary file; false when any write, the flush or the close failed.
    bool finish_writing();
    void publish(bool written);
    // Deletes the part, which is not put in place, and marks the stream failed.
    void drop_part();
    // Whether the path synced to the disk; if not, the failure names it.
    bool synced(const std::string& path);
    // The "*" line of a file not put in place.
    void report_failure() const;

    bool open_flag = false;
    // The target or its part when either is a pipe or a device; publish then refuses and
    // names it.
    std::string not_regular_name;
    save_transaction* joined = nullptr;
    role file_role = role::saved_file;
    std::string target_path;
    std::string temporary_path;
    // What failed, with the system's reason, for the "*" line: "couldn't make ``<part>''
    // (Permission denied)"; empty when a line of its own said why (a save that refused the file).
    std::string failure;
};
