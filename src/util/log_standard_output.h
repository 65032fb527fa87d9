// The log's writer to standard output, which never waits on it: a reader that stops reading
// (a pager left on its first screen) must not stop the game. It writes with write(2), or with
// send(MSG_DONTWAIT) on a socket; a pipe is made to answer at once by the shell, which gives
// it a non-blocking description of its own (shell/standard_streams.h). A line the stream cannot
// take at once is dropped, and one it took in part keeps its tail, written before anything else,
// so the stream holds whole lines in order. Not locked: the log writes it under its lock.
#pragma once

#include <cstddef>
#include <string>

class log_standard_output {
  public:
    enum class outcome {
        taken,    // all of it, or a part whose tail goes out before the next text
        dropped,  // none of it: the stream is full, and the text is left out
        lost,     // the stream failed (its reader gone, a full disk): error() says why
    };
    // Offers `text` (whole lines, each ending in a line end) to the descriptor.
    outcome offer(const std::string& text);
    // The errno of the write that failed, after outcome::lost.
    int error() const { return failure; }
    // Forgets a held tail and learns anew what standard output is (a socket or not).
    void reset();

  private:
    // Writes from `data` until it is all written or the stream says no; the errno then, else 0.
    int push(const std::string& data, std::size_t& written);

    std::string tail;
    bool socket = false;
    int failure = 0;
};

// Writes `text` to `fd` without waiting (send(MSG_DONTWAIT) on a socket); what it cannot
// take at once is left out. For the one line of standard error that says the log is lost.
void write_without_waiting(int fd, const std::string& text);
