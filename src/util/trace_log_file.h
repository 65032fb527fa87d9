// The trace log's file, written a line at a time through its descriptor, so that a line cut
// by a failed write (a full disk; a file size limit where SIGXFSZ is ignored) is taken back: the
// file holds whole lines only, and takes lines again once there is room. Not locked: the log writes
// it under its lock.
#pragma once

#include <cstddef>
#include <string>

class trace_log_file {
  public:
    // Opens the file for appending, emptying it; a file that cannot be opened, or a pipe or a
    // device in its place, stays closed.
    explicit trace_log_file(const std::string& path);
    ~trace_log_file();
    trace_log_file(const trace_log_file&) = delete;
    trace_log_file& operator=(const trace_log_file&) = delete;

    bool is_open() const { return fd >= 0; }
    // Whether a pipe or a device stood in the file's place, which was left as it is.
    bool not_regular() const { return refused_not_regular; }
    const std::string& path() const { return file_path; }
    // Bytes the file holds before the next line: with the line end that a cut line which could
    // not be taken back still needs, so that a size cap counts it.
    std::size_t size() const { return bytes + (whole < bytes ? 1 : 0); }
    // Appends text + "\n" (a line, or lines that go in together or not at all); 0 when all of
    // it was written, else the errno of the failed write, whose written part is cut off again
    // (or, where the file cannot be cut, ended by the next append).
    int append(const std::string& text);

  private:
    std::string file_path;
    int fd = -1;
    bool refused_not_regular = false;
    std::size_t bytes = 0;
    // Where the last whole line ends; below `bytes` only while a cut line could not be taken
    // back, and then the next line starts with a line end.
    std::size_t whole = 0;
};
