// The log's writer to one standard stream, output or error, which never waits on it: a reader
// that stops reading (a pager left on its first screen) must not stop the game. A pipe is
// written through a non-blocking description of its own, opened anew on the same pipe, so the
// descriptor the game was started with, which the programs a script starts inherit, stays as it
// was given; a socket, which cannot be opened anew, is written with send(MSG_DONTWAIT); anything
// else (a terminal, a file) as it is. Text the stream cannot take at once is dropped, and text it
// took in part keeps its tail, written before anything else, so that the stream holds what was
// offered whole and in order, none inside another. A stream that failed (its reader gone) takes
// nothing more. Not locked: the log writes it under its lock.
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
    // Writes to `fd` as it is.
    explicit log_standard_output(int fd) { use(fd); }
    ~log_standard_output();
    log_standard_output(const log_standard_output&) = delete;
    log_standard_output& operator=(const log_standard_output&) = delete;

    // Writes to `fd` as it is; forgets a held tail and a failure.
    void use(int fd);
    // Writes to `fd` without waiting: a pipe through a description of its own (a pipe whose
    // reader has gone refuses one; writes then fail as they would anyway).
    void use_without_waiting(int fd);
    // From here on every offer waits for room instead of dropping, for a one-shot tool whose
    // output a reader should get whole however slowly it reads; `use` or a signal ends it.
    void wait_for_room_always() { waits = true; }

    // Offers bytes (the log's whole lines, or a script's write): the held tail first, then these.
    outcome offer(const char* data, std::size_t size);
    outcome offer(const std::string& text) { return offer(text.data(), text.size()); }
    // Writes the held tail once more, without waiting: false when part of it is still held, or
    // when the stream failed.
    bool finish_tail();
    bool holds_tail() const { return !tail.empty(); }
    // How many held tails went out whole: a writer waiting for its own tail can tell it went.
    unsigned long long tails_finished() const { return finished; }
    // Whether the stream is a socket, on which a script's write waits for room, as it always did.
    bool socket() const { return is_socket; }
    // The descriptor to wait on for room (see wait_for_room).
    int descriptor() const { return fd; }
    // The errno of the write that failed, after outcome::lost.
    int error() const { return failure; }

  private:
    // Writes from `data` until it is all written or the stream says no; the errno then, else 0.
    int push(const char* data, std::size_t size, std::size_t& written);
    void close_own();

    std::string tail;
    unsigned long long finished = 0;
    int fd = -1;
    bool own = false;
    bool is_socket = false;
    bool waits = false;
    int failure = 0;
};

// Waits until `fd` may take bytes (or has failed); false when a signal interrupted the wait, as
// a quit signal does to a script's write that waits on a socket.
bool wait_for_room(int fd);
