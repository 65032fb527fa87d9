#include "util/log_output_queue.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

namespace {

// One write takes at most this much, so that a slow reader's progress is seen as it happens,
// not only at the end of a long chunk.
constexpr std::size_t piece = 64u << 10;
constexpr auto tick = std::chrono::milliseconds(100);
constexpr auto gather = std::chrono::milliseconds(1);
constexpr auto stalled = std::chrono::seconds(2);

// The signal that interrupts the writer's write when finish() stops it: a real-time one that
// nothing else in the game uses, caught by a handler that does nothing and does not restart the
// call.
int wake_signal() {
    return SIGRTMIN + 1;
}

extern "C" void interrupt_write(int) {}

std::size_t lines_in(const std::string& bytes) {
    const auto ends = static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n'));
    return ends + (!bytes.empty() && bytes.back() != '\n' ? 1 : 0);
}

}  // namespace

void log_output_queue::start(bool same_file) {
    std::unique_lock<std::mutex> lock(m);
    end_frame_locked();
    if (!drain_locked(lock)) abandon_locked(lock);
    error_is_output = same_file;
    unfinished_fd = 0;
    waits = false;
    refused = false;
    std::fill(std::begin(failure), std::end(failure), 0);
    std::fill(std::begin(last_written), std::end(last_written), '\n');
}

log_output_queue::outcome log_output_queue::add_lines(int fd, const std::string& lines) {
    std::unique_lock<std::mutex> lock(m);
    nudge_locked();
    if (failure[fd] != 0) return outcome::lost;
    if (!room_locked(lock, lines.size())) return outcome::full;
    add_lines_locked(fd, lines);
    return outcome::queued;
}

log_output_queue::outcome log_output_queue::add_script(int fd, const char* data, std::size_t size,
                                                       const std::string& lines_before) {
    std::unique_lock<std::mutex> lock(m);
    nudge_locked();
    if (failure[fd] != 0) return outcome::lost;
    if (!room_locked(lock, lines_before.size() + size)) return outcome::full;
    add_lines_locked(STDOUT_FILENO, lines_before);
    const bool log_file = fd == STDOUT_FILENO || error_is_output;
    if (size == 0 || !log_file) {
        append_locked(fd, data, size);
        return outcome::queued;
    }
    // The held lines go out right after the line end that ends the script's line.
    const void* end = held.empty() ? nullptr : std::memchr(data, '\n', size);
    std::size_t first = 0;
    if (end) {
        first = static_cast<std::size_t>(static_cast<const char*>(end) - data) + 1;
        append_locked(fd, data, first);
        queued -= held.size();
        append_locked(STDOUT_FILENO, held.data(), held.size());
        held.clear();
    }
    append_locked(fd, data + first, size - first);
    unfinished_fd = data[size - 1] == '\n' ? 0 : fd;
    return outcome::queued;
}

void log_output_queue::add_notice(const std::string& line) {
    std::lock_guard<std::mutex> lock(m);
    notices += line;
    start_writer_locked();
    if (writer_idle) work.notify_one();
    nudge_locked();
}

void log_output_queue::nudge_locked() {
    // Asked again at every addition: the signal may come just before the writer's write.
    if (!notices.empty() && writer_started && !writer_idle) ::pthread_kill(writer, wake_signal());
}

void log_output_queue::end_frame() {
    std::lock_guard<std::mutex> lock(m);
    end_frame_locked();
}

void log_output_queue::wait_for_room_always() {
    std::lock_guard<std::mutex> lock(m);
    waits = true;
}

int log_output_queue::error(int fd) const {
    std::lock_guard<std::mutex> lock(m);
    return failure[fd];
}

bool log_output_queue::drain() {
    std::unique_lock<std::mutex> lock(m);
    return drain_locked(lock);
}

log_output_queue::left_out log_output_queue::finish() {
    std::unique_lock<std::mutex> lock(m);
    end_frame_locked();
    if (drain_locked(lock)) return {};
    return abandon_locked(lock);
}

void log_output_queue::append_locked(int fd, const char* data, std::size_t size) {
    if (size == 0) return;
    // Short additions share a chunk; a long one is not copied again as the chunk grows.
    if (!chunks.empty() && chunks.back().fd == fd && chunks.back().bytes.size() < piece)
        chunks.back().bytes.append(data, size);
    else
        chunks.push_back({fd, std::string(data, size)});
    queued += size;
    start_writer_locked();
    // One wake-up for the writer's whole wait, not one for every addition until it runs.
    if (writer_idle) {
        writer_idle = false;
        work.notify_one();
    }
}

void log_output_queue::add_lines_locked(int fd, const std::string& lines) {
    const bool log_file = fd == STDOUT_FILENO || error_is_output;
    if (log_file && unfinished_fd != 0) {
        held += lines;
        queued += lines.size();
        return;
    }
    append_locked(fd, lines.data(), lines.size());
}

void log_output_queue::end_frame_locked() {
    if (held.empty()) return;
    // The line end is the log's own: no byte of the script's is changed, and its next write
    // starts a line after the log's.
    append_locked(unfinished_fd, "\n", 1);
    queued -= held.size();
    append_locked(STDOUT_FILENO, held.data(), held.size());
    held.clear();
    unfinished_fd = 0;
}

bool log_output_queue::room_locked(std::unique_lock<std::mutex>& lock, std::size_t size) {
    // A one-shot tool's addition larger than the bound goes in once the queue is empty.
    const auto fits = [&] {
        if (refused && queued > 0 && queued + size > bound / 2) return false;
        return queued + size <= bound || (waits && queued == 0);
    };
    ++waiters;
    while (!fits() && waits && !quit.load() && failure[STDOUT_FILENO] == 0)
        progress.wait_for(lock, tick);
    --waiters;
    if (quit.load()) waits = false;
    if (fits()) {
        refused = false;
        return true;
    }
    refused = true;
    return false;
}

bool log_output_queue::drain_locked(std::unique_lock<std::mutex>& lock) {
    auto last = std::chrono::steady_clock::now();
    unsigned long long seen = written;
    ++waiters;
    while (!chunks.empty() || !notices.empty() || writing) {
        progress.wait_for(lock, tick);
        const auto now = std::chrono::steady_clock::now();
        if (written != seen) {
            seen = written;
            last = now;
            continue;
        }
        if ((quit.load() && now - last >= tick) || (!waits && now - last >= stalled)) break;
    }
    --waiters;
    return chunks.empty() && notices.empty() && !writing;
}

log_output_queue::left_out log_output_queue::abandon_locked(std::unique_lock<std::mutex>& lock) {
    abandoning = true;
    ++waiters;
    // Again and again: the signal may come just before the writer enters its write.
    while (writing) {
        ::pthread_kill(writer, wake_signal());
        progress.wait_for(lock, tick);
    }
    --waiters;
    abandoning = false;
    std::string output = rest.fd == STDOUT_FILENO ? std::move(rest.bytes) : "";
    rest = {0, {}};
    for (chunk& c : chunks)
        if (c.fd == STDOUT_FILENO) output += c.bytes;
    chunks.clear();
    queued = 0;
    refused = false;
    left_out left;
    left.cut = !output.empty() && last_written[STDOUT_FILENO] != '\n';
    left.lines = lines_in(output) - (left.cut ? 1 : 0);
    return left;
}

void log_output_queue::start_writer_locked() {
    if (writer_started) return;
    writer_started = true;
    struct sigaction interrupting {};
    interrupting.sa_handler = interrupt_write;
    sigemptyset(&interrupting.sa_mask);
    ::sigaction(wake_signal(), &interrupting, nullptr);
    // The writer takes no signal but its wake-up: a quit signal goes to the threads that act on
    // it, and a reader that has gone fails a write with EPIPE instead of ending the process.
    sigset_t all, before;
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &before);
    std::thread thread([this] { run(); });
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    writer = thread.native_handle();
    // It serves to the end of the process, which it never holds.
    thread.detach();
}

void log_output_queue::write_notices(std::unique_lock<std::mutex>& lock) {
    // A notice taken from the queue is a write under way until it is out, so that finish() waits
    // for it, or stops it, as it does a chunk: the game must not end in the middle of it.
    const bool chunk_under_way = writing;
    while (!notices.empty() && !abandoning) {
        const std::string text = std::move(notices);
        notices.clear();
        writing = true;
        lock.unlock();
        std::size_t done = 0;
        while (done < text.size() && !abandoning) {
            const ssize_t n = ::write(STDERR_FILENO, text.data() + done, text.size() - done);
            if (n > 0)
                done += static_cast<std::size_t>(n);
            else if (n == 0 || (errno != EINTR && errno != EAGAIN))
                break;
        }
        lock.lock();
        written += done;
        writing = chunk_under_way;
        if (!writing) progress.notify_all();
    }
}

void log_output_queue::run() {
    sigset_t wake;
    sigemptyset(&wake);
    sigaddset(&wake, wake_signal());
    ::pthread_sigmask(SIG_UNBLOCK, &wake, nullptr);
    std::unique_lock<std::mutex> lock(m);
    for (;;) {
        writer_idle = true;
        work.wait(lock, [&] { return (!chunks.empty() || !notices.empty()) && !abandoning; });
        writer_idle = false;
        write_notices(lock);
        if (chunks.empty()) continue;
        if (queued < piece) {
            // A moment for more to come, so that a script's many short writes go out in few
            // writes, and the adding threads seldom find the lock taken.
            lock.unlock();
            std::this_thread::sleep_for(gather);
            lock.lock();
            write_notices(lock);
            if (chunks.empty() || abandoning) continue;
        }
        chunk c = std::move(chunks.front());
        chunks.pop_front();
        writing = true;
        lock.unlock();
        std::size_t done = 0;
        int failed = 0;
        while (done < c.bytes.size() && failed == 0) {
            const ssize_t n =
                ::write(c.fd, c.bytes.data() + done, std::min(piece, c.bytes.size() - done));
            if (n > 0) {
                done += static_cast<std::size_t>(n);
                lock.lock();
                queued -= static_cast<std::size_t>(n);
                written += static_cast<unsigned long long>(n);
                last_written[c.fd] = c.bytes[done - 1];
                if (waiters > 0) progress.notify_all();
                lock.unlock();
                continue;
            }
            if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) {
                if (abandoning) break;
                const bool interrupted = errno == EINTR;
                lock.lock();
                write_notices(lock);
                lock.unlock();
                // A descriptor handed over non-blocking: its room is waited for, as a blocking
                // one's is.
                if (!interrupted) {
                    pollfd room{c.fd, POLLOUT, 0};
                    ::poll(&room, 1, -1);
                }
                continue;
            }
            failed = n == 0 ? EIO : errno;
        }
        lock.lock();
        writing = false;
        if (failed != 0) {
            failure[c.fd] = failed;
            queued -= c.bytes.size() - done;
            for (auto at = chunks.begin(); at != chunks.end();) {
                if (at->fd != c.fd) {
                    ++at;
                    continue;
                }
                queued -= at->bytes.size();
                at = chunks.erase(at);
            }
        } else if (done < c.bytes.size()) {
            rest = {c.fd, c.bytes.substr(done)};
            queued -= rest.bytes.size();
        }
        progress.notify_all();
    }
}
