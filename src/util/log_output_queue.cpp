#include "util/log_output_queue.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <thread>

namespace {

// A chunk of short additions grows to this size.
constexpr std::size_t piece = 64u << 10;
// A write to a pipe without room, a terminal or a socket takes at most this much, the most a pipe
// takes whole, never with another writer's bytes inside (a program that a script starts): a full
// pipe takes it once its reader has freed a page, so that a slow reader's progress is seen as it
// happens (at 1 KiB every 200 ms, every 0.8 s), where a 64 KiB write would show none for 13 s and
// have the reader taken for stopped.
constexpr std::size_t write_size = PIPE_BUF;
constexpr auto tick = std::chrono::milliseconds(100);
// After writing a short chunk the writer lets the next additions gather for this long, so that
// a script's many short writes go out in few writes and wake it seldom; the first line after a
// quiet spell goes out at once.
constexpr auto gather = std::chrono::milliseconds(1);
constexpr auto stall = std::chrono::seconds(2);
// After a wait before a program, the writer goes on this much longer to the end of the line it is
// in: a slow reader that frees a pipe's page every 0.8 s gets the line's end out.
constexpr auto to_a_line_end = std::chrono::milliseconds(400);
// Notes the trace log has not taken yet, bounded, so a trace log that takes nothing for long
// holds no more.
constexpr std::size_t notes_bound = 4096;
// What a chunk costs beside its bytes: its place in the queue and its string's allocation.
constexpr std::size_t chunk_cost = 96;
// Written chunks' buffers of up to 1 MiB kept for the next additions, so that a stream of writes
// allocates, grows and frees nothing once under way; few, so that a stream of tiny chunks (one
// byte a descriptor in turn) holds little more than its bytes.
constexpr std::size_t spares_kept = 4;
constexpr std::size_t spare_capacity = 1u << 20;

// The signal that interrupts the writer's write when finish() stops it: a real-time one that
// nothing else in the game uses, caught by a handler that does nothing and does not restart the
// call.
int wake_signal() {
    return SIGRTMIN + 1;
}

extern "C" void interrupt_write(int) {}

// Writes all of `size` bytes at once; 0, or the errno of the write that failed.
int write_at_once(int fd, const char* data, std::size_t size) {
    for (std::size_t done = 0; done < size;) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n > 0)
            done += static_cast<std::size_t>(n);
        else if (n == 0 || errno != EINTR)
            return n == 0 ? EIO : errno;
    }
    return 0;
}

// How much one write to `fd` may take: a piece to a regular file, which never waits for a reader;
// to a pipe, the pages its reader has left free, which it takes at once (a reader at full speed
// gets large writes), or write_size when it has fewer; write_size to anything else.
std::size_t write_limit(int fd, mode_t type, int pipe_capacity) {
    if (S_ISREG(type)) return piece;
    int unread = 0;
    if (!S_ISFIFO(type) || pipe_capacity <= 0 || ::ioctl(fd, FIONREAD, &unread) != 0 ||
        unread < 0 || unread >= pipe_capacity)
        return write_size;
    const std::size_t room = static_cast<std::size_t>(pipe_capacity - unread);
    return std::clamp(room / write_size * write_size, write_size, piece);
}

// How much of `bytes` from `from` on one write takes: at most `limit` bytes, up to the last line
// end among them when there is one, so that a write that a pipe takes whole ends a line.
std::size_t next_write(const std::string& bytes, std::size_t from, std::size_t limit) {
    const std::size_t left = bytes.size() - from;
    if (left <= limit) return left;
    const void* end = ::memrchr(bytes.data() + from, '\n', limit);
    return end ? static_cast<std::size_t>(static_cast<const char*>(end) - (bytes.data() + from)) + 1
               : limit;
}

// The line ends in `size` bytes, found as fast as memchr finds them: a refused long write and the
// end's count of what is left read every byte.
std::size_t line_ends(const char* data, std::size_t size) {
    std::size_t ends = 0;
    for (const char* end = data + size; (data = static_cast<const char*>(std::memchr(
                                             data, '\n', static_cast<std::size_t>(end - data))));
         ++data)
        ++ends;
    return ends;
}

// A refused write loses its lines: its line ends, or one when it has none.
std::size_t lines_lost(const char* data, std::size_t size, bool line_end) {
    return std::max<std::size_t>(1, line_ends(data, size) + (line_end ? 1 : 0));
}

}  // namespace

log_output_queue::log_output_queue(int fd, const std::atomic<bool>& quit)
    : own_fd(fd), quit(quit) {}

const char* log_output_queue::name() const {
    return own_fd == STDOUT_FILENO ? "standard output" : "standard error";
}

void log_output_queue::start(bool at_once, bool takes_error) {
    std::unique_lock<std::mutex> lock(m);
    end_frame_locked();
    if (!drain_locked(lock, clock::now())) abandon_locked(lock);
    direct = at_once;
    with_error = takes_error;
    unfinished_fd = 0;
    waits = false;
    refused = false;
    missed_lines = 0;
    notes.clear();
    std::fill(std::begin(failure), std::end(failure), 0);
    if (closed_at_start) {
        failure[own_fd] = EBADF;
        notes = std::string("! log: ") + name() + " is closed, lines go to the trace log only\n";
    }
    last_written = '\n';
    given_up = false;
    struct stat file {};
    file_type = ::fstat(own_fd, &file) == 0 ? file.st_mode & S_IFMT : 0;
    pipe_capacity = S_ISFIFO(file_type) ? ::fcntl(own_fd, F_GETPIPE_SZ) : 0;
    program_runs = false;
    program_went_ahead = false;
    dropped = {};
}

void log_output_queue::closed_for_good() {
    std::lock_guard<std::mutex> lock(m);
    closed_at_start = true;
    failure[own_fd] = EBADF;
    notes = std::string("! log: ") + name() + " is closed, lines go to the trace log only\n";
}

void log_output_queue::fail(int error) {
    std::lock_guard<std::mutex> lock(m);
    fail_locked(own_fd, error);
}

void log_output_queue::note_for_trace_locked(const std::string& note) {
    if (notes.size() + note.size() <= notes_bound) notes += note;
}

void log_output_queue::fail_locked(int fd, int error) {
    if (failure[fd] != 0) return;
    failure[fd] = error;
    if (fd != own_fd) return;
    missed_lines = 0;
    const std::string where = own_fd == STDOUT_FILENO ? ", lines go to the trace log only"
                                                      : ", lines written there are lost";
    note_for_trace_locked(std::string("! log: ") + name() + " could not take a line (" +
                          std::generic_category().message(error) + ")" + where + "\n");
}

std::string log_output_queue::resumed_locked() const {
    if (missed_lines == 0) return {};
    return std::string("! log: ") + name() + " takes lines again after missing " +
           std::to_string(missed_lines) + "\n";
}

log_output_queue::outcome log_output_queue::admit_locked(std::unique_lock<std::mutex>& lock, int fd,
                                                         std::size_t size, std::size_t lines,
                                                         std::string& resumed) {
    if (failure[fd] != 0) return outcome::lost;
    if (failure[own_fd] == 0) resumed = resumed_locked();
    if (direct || room_locked(lock, resumed.size() + size)) {
        if (failure[fd] != 0) return outcome::lost;
        if (!resumed.empty()) note_for_trace_locked(resumed);
        missed_lines = 0;
        return outcome::queued;
    }
    if (missed_lines == 0) {
        const std::string where = own_fd == STDOUT_FILENO
                                      ? ", lines go to the trace log only until it can"
                                      : ", lines written there are lost until it can";
        note_for_trace_locked(std::string("! log: ") + name() + " could not take a line (" +
                              std::generic_category().message(EAGAIN) + ")" + where + "\n");
    }
    // Counted by the caller when it is not known yet: a script's write is read only when refused.
    missed_lines += lines;
    return outcome::full;
}

log_output_queue::outcome log_output_queue::add_lines(const std::string& lines) {
    std::unique_lock<std::mutex> lock(m);
    std::string resumed;
    const outcome result = admit_locked(lock, own_fd, lines.size(), 1, resumed);
    if (result != outcome::queued) return result;
    if (direct) {
        const std::string text = resumed + lines;
        const int error = write_at_once(own_fd, text.data(), text.size());
        if (error != 0) fail_locked(own_fd, error);
        return error == 0 ? outcome::queued : outcome::lost;
    }
    add_log_lines_locked(resumed);
    add_log_lines_locked(lines);
    return outcome::queued;
}

log_output_queue::outcome log_output_queue::add_script(int fd, const char* data, std::size_t size,
                                                       int& error, bool line_end) {
    std::unique_lock<std::mutex> lock(m);
    // The common case, a stream of writes that all fit: in the queue at once, no line held, no
    // count owed, nothing failed.
    if (!direct && !refused && missed_lines == 0 && held.empty() && failure[fd] == 0 &&
        queued + chunks.size() * chunk_cost + size + 1 <= bound) {
        append_locked(fd, data, size, line_end);
        if (own_fd == STDOUT_FILENO && (size > 0 || line_end))
            unfinished_fd = line_end || data[size - 1] == '\n' ? 0 : fd;
        return outcome::queued;
    }
    std::string resumed;
    const outcome result = admit_locked(lock, fd, size + (line_end ? 1 : 0), 0, resumed);
    if (result == outcome::full) {
        missed_lines += lines_lost(data, size, line_end);
        error = EAGAIN;
        return result;
    }
    if (result == outcome::lost) {
        error = failure[fd];
        return result;
    }
    if (line_end) {
        // Seldom: a count owed, a line held, or a write at once.
        const std::string line = std::string(data, size) + '\n';
        return add_admitted_locked(fd, line.data(), line.size(), resumed, error);
    }
    return add_admitted_locked(fd, data, size, resumed, error);
}

log_output_queue::outcome log_output_queue::add_admitted_locked(int fd, const char* data,
                                                                std::size_t size,
                                                                const std::string& resumed,
                                                                int& error) {
    if (direct) {
        int failed = write_at_once(own_fd, resumed.data(), resumed.size());
        if (failed == 0) failed = write_at_once(fd, data, size);
        if (failed != 0) fail_locked(fd, failed);
        error = failed;
        return failed == 0 ? outcome::queued : outcome::lost;
    }
    add_log_lines_locked(resumed);
    if (size == 0 || own_fd != STDOUT_FILENO) {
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
    if (failure[own_fd] != 0) return;
    if (direct) {
        const int error = write_at_once(own_fd, line.data(), line.size());
        if (error != 0) fail_locked(own_fd, error);
        return;
    }
    append_locked(own_fd, line.data(), line.size());
}

void log_output_queue::end_frame() {
    std::lock_guard<std::mutex> lock(m);
    end_frame_locked();
}

void log_output_queue::wait_for_room_always() {
    std::lock_guard<std::mutex> lock(m);
    waits = true;
}

bool log_output_queue::lost() const {
    std::lock_guard<std::mutex> lock(m);
    return failure[own_fd] != 0;
}

int log_output_queue::error() const {
    std::lock_guard<std::mutex> lock(m);
    return failure[own_fd];
}

std::size_t log_output_queue::missed() const {
    std::lock_guard<std::mutex> lock(m);
    return missed_lines;
}

void log_output_queue::missed_told() {
    std::lock_guard<std::mutex> lock(m);
    missed_lines = 0;
}

bool log_output_queue::stalled_locked() const {
    return queued > 0 && clock::now() - progress_at >= stall;
}

bool log_output_queue::parked_locked() const {
    return program_runs && last_written == '\n';
}

std::string log_output_queue::trace_notes() const {
    std::lock_guard<std::mutex> lock(m);
    return notes;
}

void log_output_queue::drop_trace_notes(std::size_t told) {
    std::lock_guard<std::mutex> lock(m);
    notes.erase(0, told);
}

bool log_output_queue::drain(clock::time_point since) {
    std::unique_lock<std::mutex> lock(m);
    return drain_locked(lock, since);
}

log_output_queue::before log_output_queue::before_program(clock::time_point until, bool& first) {
    std::unique_lock<std::mutex> lock(m);
    first = false;
    if (direct) return before::out;
    ++waiters;
    const unsigned long long at_start = written;
    unsigned long long seen = written;
    auto last = clock::now();
    bool quitting = false;
    // A reader known to take nothing is not waited for, however often programs start.
    while ((!chunks.empty() || writing) && !stalled_locked()) {
        progress.wait_for(lock, tick);
        const auto now = clock::now();
        if (written != seen) {
            seen = written;
            last = now;
        }
        quitting = quit.load() && now - last >= tick;
        if (now >= until || quitting) break;
    }
    program_runs = true;
    program_started_at = clock::now();
    before result = before::out;
    if (!chunks.empty() || writing) {
        result = stalled_locked() || written == at_start ? before::stalled : before::slow;
        // A pipe's reader that makes no room holds the writer in a write that has taken nothing
        // yet: out of it, the file ends with a whole line. A writer in the middle of a line (one
        // longer than a write) writes on to its end a little longer, unless its reader takes
        // nothing.
        const auto soon = clock::now() + tick;
        interrupt_writer_locked(lock, result == before::stalled ? soon : soon + to_a_line_end);
        first = !program_went_ahead && !quitting;
        program_went_ahead = true;
    }
    --waiters;
    return result;
}

void log_output_queue::after_program() {
    std::lock_guard<std::mutex> lock(m);
    if (!program_runs) return;
    program_runs = false;
    // The writer wrote nothing while the program ran: that time is not the reader's.
    progress_at += clock::now() - program_started_at;
    work.notify_one();
}

log_output_queue::left_out log_output_queue::finish(clock::time_point since) {
    std::unique_lock<std::mutex> lock(m);
    end_frame_locked();
    const bool failed_before = failure[own_fd] != 0;
    const std::size_t missed_before = missed_lines;
    left_out left;
    if (!drain_locked(lock, since)) {
        given_up = true;
        written_at_giving_up = written;
        left = abandon_locked(lock);
    }
    if (failure[own_fd] == 0) {
        missed_lines += left.lines;
        return left;
    }
    if (failed_before) return {};
    // The reader went away during this wait (killed, or it closed the file): what the writer
    // dropped then is what it never got, counted as for a reader that stops.
    missed_lines = missed_before + dropped.lines;
    return dropped;
}

void log_output_queue::append_locked(int fd, const char* data, std::size_t size, bool line_end) {
    const std::size_t total = size + (line_end ? 1 : 0);
    if (total == 0) return;
    // Bytes that begin to wait after none did: the reader's time to take them starts now.
    if (queued == 0) progress_at = clock::now();
    // Short additions share a chunk; a long one is not copied again as the chunk grows.
    if (!chunks.empty() && chunks.back().fd == fd && chunks.back().bytes.size() < piece) {
        chunks.back().bytes.append(data, size);
    } else if (auto spare = std::find_if(spares.begin(), spares.end(),
                                         [&](const std::string& kept) {
                                             return total < piece || kept.capacity() >= total;
                                         });
               spare != spares.end()) {
        chunks.push_back({fd, std::move(*spare), 0});
        spares.erase(spare);
        chunks.back().bytes.assign(data, size);
    } else {
        chunks.push_back({fd, std::string(), 0});
        chunks.back().bytes.reserve(total);
        chunks.back().bytes.assign(data, size);
    }
    if (line_end) chunks.back().bytes.push_back('\n');
    queued += total;
    start_writer_locked();
    // One wake-up for the writer's whole wait, not one for every addition until it runs.
    if (writer_idle) {
        writer_idle = false;
        work.notify_one();
    }
}

void log_output_queue::add_log_lines_locked(const std::string& lines) {
    if (lines.empty()) return;
    if (unfinished_fd != 0) {
        if (queued == 0) progress_at = clock::now();
        held += lines;
        queued += lines.size();
        return;
    }
    append_locked(own_fd, lines.data(), lines.size());
}

void log_output_queue::end_frame_locked() {
    if (held.empty()) return;
    // The line end is the log's own: no byte of the script's is changed, and its next write
    // starts a line after the log's.
    append_locked(unfinished_fd, "\n", 1);
    queued -= held.size();
    append_locked(own_fd, held.data(), held.size());
    held.clear();
    unfinished_fd = 0;
}

bool log_output_queue::room_locked(std::unique_lock<std::mutex>& lock, std::size_t size) {
    // A one-shot tool's addition larger than the bound goes in once the queue is empty.
    // Each chunk is charged what it costs beside its bytes, so that a stream of one-byte writes
    // alternating between two descriptors holds no more memory than the bound says.
    const auto load = [&] { return queued + chunks.size() * chunk_cost + size; };
    const auto fits = [&] {
        if (refused && queued > 0 && load() > bound / 2) return false;
        return load() <= bound || (waits && queued == 0);
    };
    if (!refused && load() <= bound) return true;
    ++waiters;
    while (!fits() && waits && !quit.load() && failure[own_fd] == 0) progress.wait_for(lock, tick);
    --waiters;
    if (quit.load()) waits = false;
    if (fits()) {
        refused = false;
        return true;
    }
    refused = true;
    return false;
}

bool log_output_queue::drain_locked(std::unique_lock<std::mutex>& lock, clock::time_point since) {
    // A reader that took nothing since an earlier end gave up on it is not waited for again.
    auto last =
        given_up && written == written_at_giving_up ? since - stall : std::max(since, progress_at);
    unsigned long long seen = written;
    ++waiters;
    while (!chunks.empty() || writing) {
        progress.wait_for(lock, tick);
        const auto now = clock::now();
        if (written != seen) {
            seen = written;
            last = now;
            continue;
        }
        if ((quit.load() && now - last >= tick) || (!waits && now - last >= stall)) break;
    }
    --waiters;
    return chunks.empty() && !writing;
}

void log_output_queue::interrupt_writer_locked(std::unique_lock<std::mutex>& lock,
                                               clock::time_point until) {
    ++waiters;
    // Again and again: the signal may come just before the writer enters its write.
    while (writing && clock::now() < until) {
        ::pthread_kill(writer, wake_signal());
        progress.wait_for(lock, tick);
    }
    --waiters;
}

log_output_queue::left_out log_output_queue::abandon_locked(std::unique_lock<std::mutex>& lock) {
    abandoning = true;
    interrupt_writer_locked(lock, clock::time_point::max());
    abandoning = false;
    // A file that failed takes nothing more and said so when it failed.
    std::deque<chunk> counted;
    for (chunk& c : chunks)
        if (failure[c.fd] == 0) counted.push_back(std::move(c));
    chunks.clear();
    const left_out left = drop_locked(counted);
    queued = held.size();
    refused = false;
    return left;
}

log_output_queue::left_out log_output_queue::drop_locked(std::deque<chunk>& dropping) {
    // Counted a chunk at a time, each freed as it is counted: the end holds no second copy.
    std::size_t ends = 0;
    bool any = false;
    char last = '\n';
    for (chunk& c : dropping) {
        if (c.bytes.size() <= c.from) continue;
        queued -= c.bytes.size() - c.from;
        ends += line_ends(c.bytes.data() + c.from, c.bytes.size() - c.from);
        any = true;
        last = c.bytes.back();
        std::string().swap(c.bytes);
    }
    dropping.clear();
    left_out left;
    if (!any) return left;
    left.cut = last_written != '\n';
    left.lines = ends + (last != '\n' ? 1 : 0) - (left.cut ? 1 : 0);
    return left;
}

void log_output_queue::writer_failed_locked(chunk& c, int error) {
    const int fd = c.fd;
    fail_locked(fd, error);
    std::deque<chunk> dropping;
    dropping.push_back(std::move(c));
    for (auto at = chunks.begin(); at != chunks.end();) {
        if (at->fd != fd) {
            ++at;
            continue;
        }
        dropping.push_back(std::move(*at));
        at = chunks.erase(at);
    }
    const left_out left = drop_locked(dropping);
    if (dropped.lines == 0 && !dropped.cut)
        dropped = left;
    else
        dropped.lines += left.lines + (left.cut ? 1 : 0);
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

void log_output_queue::run() {
    // Named, so that a profile or `top -H` tells it from the game's own threads.
    ::pthread_setname_np(::pthread_self(), own_fd == STDOUT_FILENO ? "log stdout" : "log stderr");
    sigset_t wake;
    sigemptyset(&wake);
    sigaddset(&wake, wake_signal());
    ::pthread_sigmask(SIG_UNBLOCK, &wake, nullptr);
    std::unique_lock<std::mutex> lock(m);
    for (;;) {
        // Idle is said at every wait, so that the next addition wakes it.
        while (chunks.empty() || abandoning || parked_locked()) {
            writer_idle = true;
            work.wait(lock);
        }
        writer_idle = false;
        chunk c = std::move(chunks.front());
        chunks.pop_front();
        writing = true;
        int failed = 0;
        while (c.from < c.bytes.size() && failed == 0 && !abandoning && !parked_locked()) {
            // A line that goes on in the next chunk (the writer took this one while a script was
            // in the middle of its line) goes out in one write with its end, lest another
            // writer's bytes land inside it; a long next chunk is not copied for it.
            if (c.bytes.size() - c.from <= write_size && c.bytes.back() != '\n' &&
                !chunks.empty() && chunks.front().fd == c.fd &&
                chunks.front().bytes.size() - chunks.front().from < piece) {
                const chunk& next = chunks.front();
                c.bytes.append(next.bytes, next.from);
                chunks.pop_front();
                continue;
            }
            const std::size_t size =
                next_write(c.bytes, c.from, write_limit(c.fd, file_type, pipe_capacity));
            lock.unlock();
            const ssize_t n = ::write(c.fd, c.bytes.data() + c.from, size);
            const int error = n < 0 ? errno : 0;
            const clock::time_point now = clock::now();
            lock.lock();
            if (n > 0) {
                c.from += static_cast<std::size_t>(n);
                queued -= static_cast<std::size_t>(n);
                written += static_cast<unsigned long long>(n);
                last_written = c.bytes[c.from - 1];
                progress_at = now;
                if (queued == 0) program_went_ahead = false;
                if (waiters > 0) progress.notify_all();
            } else if (n < 0 && (error == EINTR || error == EAGAIN || error == EWOULDBLOCK)) {
                // A descriptor handed over non-blocking: its room is waited for, as a blocking
                // one's is; the wake-up signal ends that wait as it ends a write.
                if (error != EINTR && !abandoning && !parked_locked()) {
                    lock.unlock();
                    pollfd room{c.fd, POLLOUT, 0};
                    ::poll(&room, 1, -1);
                    lock.lock();
                }
            } else {
                failed = n == 0 ? EIO : error;
            }
        }
        writing = false;
        const bool short_chunk = c.bytes.size() < piece;
        if (failed != 0)
            writer_failed_locked(c, failed);
        else if (c.from < c.bytes.size())
            chunks.push_front(std::move(c));
        else if (c.bytes.capacity() <= spare_capacity && spares.size() < spares_kept) {
            c.bytes.clear();
            spares.push_back(std::move(c.bytes));
        }
        if (waiters > 0) progress.notify_all();
        if (short_chunk && failed == 0 && !abandoning) {
            lock.unlock();
            std::this_thread::sleep_for(gather);
            lock.lock();
        }
    }
}
