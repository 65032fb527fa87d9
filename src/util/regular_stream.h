// The file stream for every file the game reads or writes by name: what std::ifstream,
// std::ofstream and std::fstream are, over a descriptor taken by open_regular_file, so that a
// named pipe or a device in a file's place is refused (and left as it is) instead of holding
// the open or being emptied. Seeking, reading and writing behave as in std::fstream.
#pragma once

#include <ext/stdio_filebuf.h>

#include <istream>
#include <memory>
#include <string>

#include "util/regular_file.h"

class regular_stream : public std::iostream {
  public:
    regular_stream();
    // Opens at once; test is_open() or the stream as after std::fstream's.
    regular_stream(const std::string& path, std::ios::openmode mode);
    ~regular_stream() override;
    regular_stream(const regular_stream&) = delete;
    regular_stream& operator=(const regular_stream&) = delete;

    // in: read; out (with or without trunc): written from empty, made when missing; app:
    // written at the end, made when missing; in | out: read and written in place, not made
    // (with trunc: emptied, made). A failed open sets failbit; reason() says why.
    bool open(const std::string& path, std::ios::openmode mode);
    bool is_open() const;
    // Flushes and closes; false, with failbit set, when a write could not land or nothing was
    // open.
    bool close();
    // The errno of the first write, flush or close since the open that failed, or 0: why the
    // file was not written.
    int write_error() const;
    // The last open's outcome: not_regular for a pipe or a device, the errno otherwise.
    const regular_file& opened() const { return last_open; }
    // Why the last open failed: "is not a regular file", or the system's reason.
    std::string reason() const { return last_open.reason(); }

    // The open(2) flags that `mode` stands for.
    static int open_flags(std::ios::openmode mode);

  private:
    class error_keeping_buffer;

    std::unique_ptr<error_keeping_buffer> buffer;
    regular_file last_open;
};
