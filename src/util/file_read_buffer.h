// A read-only stream buffer over a file that reads by offset (pread) into memory of its own:
// a seek, or tellg, to a place the memory holds costs no system call, where std::filebuf
// drops what it read and asks the system again on every seek. A reader that looks ahead and
// steps back to where it was, once a command, pays for the look in memory only. The file's
// size is taken once, at open. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ios>
#include <streambuf>
#include <string>
#include <vector>

class file_read_buffer : public std::streambuf {
  public:
    file_read_buffer() = default;
    ~file_read_buffer() override;
    file_read_buffer(const file_read_buffer&) = delete;
    file_read_buffer& operator=(const file_read_buffer&) = delete;

    // Opens the file for reading from its start; false when it cannot be opened or its size
    // found, and then it reads as empty.
    bool open(const std::string& path);
    void close();
    // The file's size when it was opened.
    std::int64_t size() const { return file_size; }
    // The offset of the next byte read.
    std::int64_t position() const { return away >= 0 ? away : start + (gptr() - eback()); }
    // Moves to an offset, which may lie past the end (nothing is read there). What the memory
    // holds stays until a read needs other bytes: a look at the file's size and back is free.
    void seek(std::int64_t offset);
    // The bytes from `offset` on (at or before the position) stay in memory while reading goes
    // on, so that a seek back there reads nothing again: for a look over what comes next. Up
    // to max_held bytes; past that the oldest go, and a seek back there reads them again.
    // release() ends the hold.
    void hold_from(std::int64_t offset) { held = offset; }
    void release() { held = -1; }
    // Copies the next `count` bytes into `out` and moves past them; false, moving nowhere,
    // when the file holds fewer from the position.
    bool take(char* out, std::size_t count) {
        if (static_cast<std::size_t>(egptr() - gptr()) < count) return take_slow(out, count);
        std::char_traits<char>::copy(out, gptr(), count);
        gbump(static_cast<int>(count));
        return true;
    }

    static constexpr std::size_t max_held = std::size_t(64) << 20;

  protected:
    int_type underflow() override;
    pos_type seekoff(off_type offset, std::ios_base::seekdir from,
                     std::ios_base::openmode which) override;
    pos_type seekpos(pos_type offset, std::ios_base::openmode which) override;

  private:
    bool take_slow(char* out, std::size_t count);

    // What one read asks the system for at least, and what a refill keeps before the position
    // when nothing is held: a step back over the last command's bytes.
    static constexpr std::size_t read_piece = std::size_t(256) << 10;
    static constexpr std::int64_t keep_back = 4096;

    int fd = -1;
    std::int64_t file_size = 0;
    std::vector<char> memory;
    std::int64_t start = 0;  // the file offset of the memory's first byte
    std::size_t filled = 0;  // the bytes of the memory that hold the file's
    std::int64_t away = -1;  // the position, while it lies outside what the memory holds
    std::int64_t held = -1;
};
