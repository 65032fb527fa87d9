// One glob archive opened for reading, or a loose-file view of the working directory
// ("transparent") that answers the same calls from plain files. `read` holds the object's
// lock for a whole read, so two threads may read one archive; everything else is unlocked
// and meant for the main thread. Archives are outside input: every size, count and offset
// read from one is bounded by the file and by fixed caps before anything is allocated.
// A read is one hashed index lookup and at most one positioned read: small files come from
// a window of the archive that one read fetched, so reading neighbours costs no system call.
#pragma once

#include <cstdint>
#include <fstream>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "util/loose_file_limit.h"
#include "util/regular_stream.h"

using byte_vector = std::vector<unsigned char>;

class fileglob {
  public:
    // Caps on what an archive may claim; larger values mark the block unreadable.
    static constexpr uint32_t max_stored_size = 20000000;
    static constexpr uint32_t max_loose_file_size = max_loose_file_bytes;
    static constexpr uint32_t max_index_entries = 100000;
    static constexpr uint32_t max_uncompressed_size = 64000000;

    fileglob() = default;
    virtual ~fileglob();
    fileglob(const fileglob&) = delete;
    fileglob& operator=(const fileglob&) = delete;

    int open(const std::string& path, bool transparent);
    bool is_open() const { return open_flag; }
    bool exists(const std::string& name);
    int read(byte_vector& out, const std::string& name);
    void close();
    // Reads the block at the stream's position; 0 or -1 after the reports.
    int read_uncompress_block(byte_vector& out, int expected_checksum);
    // Checks every indexed block; 0 when all pass. Touches no failure state.
    int validate();

    static uint8_t get_checksum(const byte_vector& block);
    static int read_transparent_block(byte_vector& out, const std::string& path);
    static int uncompress_block(byte_vector& out, const byte_vector& block);
    // Asked between pieces of a writer's work; true stops the writer.
    using stop_check = bool (*)();
    // zlib's compress of `in` after its 4-byte length; -1 when it failed, after its line, or
    // when `stopped` answered true between pieces, with no line.
    static int compress_block(byte_vector& out, const byte_vector& in,
                              stop_check stopped = nullptr);
    // The largest archive the format can address: offsets and the file size are signed
    // 32-bit, and the reader refuses a larger file.
    static constexpr int64_t max_archive_size = INT32_MAX;
    // Writes the listed files into a new archive at path; 0, or -1 when the file could not
    // be written or a block could not be compressed. Unreadable files, and files whose
    // compressed block would pass max_stored_size, are skipped and counted in `skipped` when
    // it is given, so that a caller can still fail on them. The archive is written as
    // path + ".part" and renamed over path only when whole (ofstream_atomic), so any failure
    // leaves what stood at path as it was and no part behind. A list of more distinct files
    // than max_index_entries, an index block past the block caps, or an archive that would
    // grow past size_limit bytes is refused: the writer puts in place only archives that the
    // reader opens. When `stopped` answers true (asked before each file and between pieces of
    // its compression), nothing is put in place either, and -1 comes with no line: the
    // caller says why it stopped.
    static int create(const std::string& path, const std::vector<std::string>& names,
                      size_t* skipped = nullptr, int64_t size_limit = max_archive_size,
                      stop_check stopped = nullptr);

    std::string filename;
    bool open_flag = false;
    bool transparent_flag = false;
    regular_stream stream;
    int32_t file_size = 0;
    std::mutex mutex;

    // One indexed file, all that a read needs of it, found with one lookup. span is the
    // distance to the next block the index knows of (or to the end of the file): for an
    // archive the writer made exactly the block, so one positioned read fetches the length
    // and the stored bytes together.
    struct index_entry {
        int32_t offset;
        uint8_t checksum;  // the low 8 bits of the index's value
        int64_t span;
    };
    // The index entry of name, or null when the index has none.
    const index_entry* find(const std::string& name) const;
    // The indexed names in ascending byte order, the order validate checks them in.
    std::vector<std::string> names() const;

  private:
    using index_map = std::unordered_map<std::string, index_entry>;
    // The index's entries in ascending name order.
    std::vector<const index_map::value_type*> sorted_index() const;
    // The block at offset, read with positioned reads of fd (span bytes first when it is
    // above 4), or taken from the window when through_window is set (the caller holds the
    // mutex, which guards the window); 0 or -1 after the reports.
    int read_block_at(byte_vector& out, int64_t offset, int64_t span, int expected_checksum,
                      bool through_window);
    void measure_spans(int32_t index_offset);
    void close_fd();

    // The archive's index: name -> block, the one copy of the index the object keeps.
    index_map index;
    int fd = -1;
    // The archive bytes from window_offset on, as one positioned read found them; blocks
    // of at most window_capacity bytes are read from here.
    static constexpr size_t window_capacity = 64 * 1024;
    byte_vector window;
    int64_t window_offset = 0;
    int64_t window_size = 0;

    // Clears the stream's error state and moves to offset, so that one damaged block
    // never spoils the reads after it.
    void seek_block(int32_t offset);
    int parse_index(const byte_vector& content);
    bool loose_name_allowed(const std::string& name, const char* operation) const;
};
