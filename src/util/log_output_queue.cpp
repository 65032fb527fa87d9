#include "util/log_output_queue.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <thread>

#include "util/one_place_for_writes.h"

namespace {

// A chunk of short additions grows to this size.
constexpr std::size_t piece = 64u << 10;
// How often a wait looks at what the reader took, when the writer says nothing sooner.
constexpr auto tick = std::chrono::milliseconds(100);
// After writing a short chunk the writer lets the next additions gather for this long, so that
// a script's many short writes go out in few writes and wake it seldom; the first line after a
// quiet spell goes out at once, and chunks that wait whole (lines written to standard output
// and error in turn, one file) go out without a pause.
constexpr auto gather = std::chrono::milliseconds(1);
// After a wait before a program, the writer goes on this much longer to the end of a line longer
// than a write: a slow reader that frees a pipe's page every 0.8 s gets the line's end out.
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

// The signal that interrupts the writer's write when the end gives up on the reader: a real-time
// one that nothing else in the game uses, caught by a handler that does nothing and does not
// restart the call.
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

// How much of `bytes` from `from` up to `end` one write takes: at most `limit` bytes, up to the
// last line end among them when there is one, so that a write that a pipe takes whole ends a line.
std::size_t next_write(const std::string& bytes, std::size_t from, std::size_t end,
                       std::size_t limit) {
    const std::size_t left = end - from;
    if (left <= limit) return left;
    const void* line_end = ::memrchr(bytes.data() + from, '\n', limit);
    return line_end ? static_cast<std::size_t>(static_cast<const char*>(line_end) -
                                               (bytes.data() + from)) +
                          1
                    : limit;
}

// How much of `bytes` from `at` on a line that goes on into them takes to its end, when that fits
// in `room` bytes: up to their first line end, or all of them when they have none; 0 when the line
// is longer.
std::size_t line_end_within(const std::string& bytes, std::size_t at, std::size_t room) {
    const char* from = bytes.data() + at;
    const std::size_t size = bytes.size() - at;
    const void* end = std::memchr(from, '\n', std::min(size, room));
    if (end) return static_cast<std::size_t>(static_cast<const char*>(end) - from) + 1;
    return size <= room ? size : 0;
}

// A refused write loses its lines: its line ends, or one when it has none.
std::size_t lines_lost(const char* data, std::size_t size, bool line_end) {
    return std::max<std::size_t>(1, log_line_ends(data, size) + (line_end ? 1 : 0));
}

long long steady_ns(std::chrono::steady_clock::time_point at) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(at.time_since_epoch()).count();
}

}  // namespace

log_output_queue::log_output_queue(int fd, const log_quit_state& quit) : own_fd(fd), quit(quit) {}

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
    cut_at_failure = false;
    notes.clear();
    std::fill(std::begin(failure), std::end(failure), 0);
    if (closed_at_start) {
        failure[own_fd] = EBADF;
        notes = std::string("! log: ") + name() + " is closed, lines go to the trace log only\n";
    }
    last_written = '\n';
    watch.start(own_fd);
    moved_at = clock::now();
    stalled_known = false;
    program_runs = false;
    programs_running = 0;
    programs_waited_for = 0;
    others_wrote = false;
    count_bound = log_count_bound::exact;
    through_one_descriptor = takes_error && one_place_for_writes(STDOUT_FILENO, STDERR_FILENO);
    program_went_ahead = false;
    ahead = {};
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
    // Standard error on standard output's file fails with it: they are one file.
    if (with_error) fd = own_fd;
    if (failure[fd] != 0) return;
    failure[fd] = error;
    if (with_error) failure[STDERR_FILENO] = error;
    if (fd != own_fd) return;
    const std::string where = own_fd == STDOUT_FILENO ? ", lines go to the trace log only"
                                                      : ", lines written there are lost";
    note_for_trace_locked(std::string("! log: ") + name() + " could not take a line (" +
                          std::generic_category().message(error) + ")" + where + "\n");
}

void log_output_queue::count_lost_locked(std::size_t lines) {
    // A stream closed at the start was never meant to take lines.
    if (!closed_at_start) missed_lines += lines;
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
        // The count goes out with this addition; a file that failed keeps counting to the end.
        if (failure[own_fd] == 0) missed_lines = 0;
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
    const outcome result = admit_locked(lock, own_fd, lines.size(),
                                        log_line_ends(lines.data(), lines.size()), resumed);
    if (result == outcome::lost) count_lost_locked(log_line_ends(lines.data(), lines.size()));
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
        cut_open_line_locked(fd);
        error = EAGAIN;
        return result;
    }
    if (result == outcome::lost) {
        count_lost_locked(lines_lost(data, size, line_end));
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

void log_output_queue::flush_line() {
    std::lock_guard<std::mutex> lock(m);
    release_open_line_locked();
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

void log_output_queue::counts_told() {
    std::lock_guard<std::mutex> lock(m);
    missed_lines = 0;
    cut_at_failure = false;
    count_bound = log_count_bound::exact;
    ahead = {};
}

bool log_output_queue::parked_locked() const {
    return program_runs && last_written == '\n';
}

void log_output_queue::release_open_line_locked() {
    released = appended;
    // Only a writer that holds the line has more to write now.
    if (writer_idle && writer_holds_line) {
        writer_idle = false;
        work.notify_one();
    }
}

std::size_t log_output_queue::writable_end_locked(const chunk& c, bool ends_queue) const {
    const std::size_t end = c.bytes.size();
    if (!ends_queue || c.bytes.back() == '\n' || released >= c.start + end) return end;
    const void* line_end = ::memrchr(c.bytes.data() + c.from, '\n', end - c.from);
    const std::size_t whole =
        line_end ? static_cast<std::size_t>(static_cast<const char*>(line_end) - c.bytes.data()) + 1
                 : c.from;
    return released > c.start ? std::max<std::size_t>(whole, released - c.start) : whole;
}

bool log_output_queue::holding_open_line_locked() const {
    return chunks.size() == 1 && writable_end_locked(chunks.front(), true) == chunks.front().from;
}

bool log_output_queue::pending_locked() const {
    return !chunks.empty() || writing;
}

log_output_queue::clock::duration log_output_queue::stall() const {
    std::lock_guard<std::mutex> lock(m);
    return watch.stall();
}

log_output_queue::programs_ahead log_output_queue::programs_went_ahead() const {
    std::lock_guard<std::mutex> lock(m);
    return ahead;
}

void log_output_queue::watch_reader_locked() {
    // A file that takes each write as it comes waits for nothing but the writer, which a busy
    // machine may keep from running: only a write that does not return holds it.
    if (watch.moved() || (!watch.holds_back() && !in_write)) reader_moved_locked();
}

void log_output_queue::reader_moved_locked() {
    moved_at = clock::now();
    stalled_known = false;
}

bool log_output_queue::quit_ends_wait_locked(clock::time_point last) const {
    if (!quit.came.load()) return false;
    const auto now = clock::now();
    const long long grace_end = quit.grace_end_ns.load();
    return now - last >= tick || (grace_end != 0 && steady_ns(now) >= grace_end);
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

log_output_queue::before log_output_queue::before_program(clock::time_point until, bool& say) {
    std::unique_lock<std::mutex> lock(m);
    say = false;
    if (direct) return before::out;
    ++waiters;
    // As C's fflush before system(): the script's unfinished line goes out before the program.
    release_open_line_locked();
    watch_reader_locked();
    bool waited = false;
    bool quitting = false;
    const unsigned long long out_when_waited = written_out;
    // The writer's start moves the wait's end by one window at the most: a writer the machine
    // does not run for longer holds the game no longer for it.
    const auto latest = until + watch.stall();
    // A reader known to take nothing is not waited for, however often programs start.
    while (pending_locked() && !stalled_known) {
        // Until the writer has written in this wait, a file that holds nothing unread has a reader
        // that waits for the game's writer (which held the script's unfinished line, or which a
        // busy machine has not run yet), not the game for it: the reader's time starts when the
        // lines reach it, and the wait's 2 s with it, so that the wait sees the reader's whole
        // window and a reader that takes nothing is found stalled by this one wait. Not while the
        // writer is stopped for a program (a start inside another's), which writes nothing until
        // that program ends. Nor once a quit came, which the wait would hold.
        if (written_out == out_when_waited && !parked_locked() && watch.unread() == 0 &&
            !quit.came.load())
            until = std::min(latest, std::max(until, moved_at + watch.stall()));
        const auto now = clock::now();
        if (now - moved_at >= watch.stall()) {
            stalled_known = true;
            say = true;
            break;
        }
        quitting = quit_ends_wait_locked(moved_at);
        if (now >= until || quitting) break;
        waited = true;
        progress.wait_for(lock, std::min<clock::duration>(tick, until - now));
        watch_reader_locked();
    }
    ++programs_running;
    program_runs = true;
    others_wrote = true;
    program_waited_begins_locked();
    before result = before::out;
    if (pending_locked()) {
        result = stalled_known ? before::stalled : before::slow;
        ++ahead.starts;
        if (waited) ++ahead.waited;
        if (result == before::slow) say = !program_went_ahead && !quitting;
        program_went_ahead = true;
        // A writer in the middle of a line longer than a write goes on to its end a little
        // longer, so that the program's output follows it: the writer stops at the line's end.
        const auto line_end_by = clock::now() + to_a_line_end;
        while (last_written != '\n' && pending_locked() && !stalled_known && !quitting &&
               clock::now() < line_end_by) {
            progress.wait_until(lock, line_end_by);
            quitting = quit_ends_wait_locked(clock::time_point::min());
        }
    }
    --waiters;
    return result;
}

void log_output_queue::after_program() {
    std::lock_guard<std::mutex> lock(m);
    // One for each before_program that let a program start: a program started inside another's
    // start (a finaliser's os.execute) ends before it.
    if (programs_running == 0) return;
    program_runs = --programs_running > 0;
    program_waited_ends_locked();
    work.notify_one();
}

void log_output_queue::program_waited_begins() {
    std::lock_guard<std::mutex> lock(m);
    program_waited_begins_locked();
}

void log_output_queue::program_waited_ends() {
    std::lock_guard<std::mutex> lock(m);
    program_waited_ends_locked();
}

void log_output_queue::program_waited_begins_locked() {
    if (programs_waited_for++ == 0) program_waited_since = clock::now();
}

void log_output_queue::program_waited_ends_locked() {
    if (programs_waited_for == 0 || --programs_waited_for > 0) return;
    // The reader's time stood still while the game waited for the program, whose output fills
    // the file whatever the reader does: what it took nothing for before goes on from there,
    // and it took bytes at the latest now if it took any meanwhile.
    const auto now = clock::now();
    moved_at = std::min(now, moved_at + (now - program_waited_since));
    watch.program_ended();
}

log_output_queue::left_out log_output_queue::finish(clock::time_point since) {
    std::unique_lock<std::mutex> lock(m);
    end_frame_locked();
    left_out left;
    if (!drain_locked(lock, since)) left = abandon_locked(lock);
    missed_lines += left.lines;
    // A file that failed, before the end or during its wait, counted what its reader never got
    // as it failed, and counts every line given to it since.
    if (failure[own_fd] != 0) return {missed_lines, cut_at_failure || left.cut, count_bound};
    return left;
}

void log_output_queue::append_locked(int fd, const char* data, std::size_t size, bool line_end) {
    const std::size_t total = size + (line_end ? 1 : 0);
    if (total == 0) return;
    // Both streams' bytes to one place go out in the same writes, as large as one stream's:
    // through either descriptor they land where they would through the other.
    if (through_one_descriptor) fd = own_fd;
    // Bytes that begin to wait after none did: the reader's time to take them starts now.
    if (queued == 0) moved_at = clock::now();
    // Short additions share a chunk; a long one is not copied again as the chunk grows.
    if (!chunks.empty() && chunks.back().fd == fd && chunks.back().bytes.size() < piece) {
        chunks.back().bytes.append(data, size);
    } else if (auto spare = std::find_if(spares.begin(), spares.end(),
                                         [&](const std::string& kept) {
                                             return total < piece || kept.capacity() >= total;
                                         });
               spare != spares.end()) {
        chunks.push_back({fd, std::move(*spare), 0, appended});
        spares.erase(spare);
        chunks.back().bytes.assign(data, size);
    } else {
        chunks.push_back({fd, std::string(), 0, appended});
        chunks.back().bytes.reserve(total);
        chunks.back().bytes.assign(data, size);
    }
    if (line_end) chunks.back().bytes.push_back('\n');
    appended += total;
    queued += total;
    start_writer_locked();
    // One wake-up for the writer's whole wait, not one for every addition until it runs, and
    // none for a piece of the line it waits to see ended (a script writes a line in pieces).
    const bool line_still_open =
        writer_holds_line && chunks.size() == 1 && !line_end && !::memchr(data, '\n', size);
    if (writer_idle && !line_still_open) {
        writer_idle = false;
        work.notify_one();
    }
}

char log_output_queue::byte_before_queue_locked() const {
    if (!chunks.empty() && chunks.front().from > 0)
        return chunks.front().bytes[chunks.front().from - 1];
    return in_hand ? in_hand->bytes.back() : last_written.load();
}

void log_output_queue::cut_open_line_locked(int fd) {
    const char last = chunks.empty() ? byte_before_queue_locked() : chunks.back().bytes.back();
    if (last == '\n') return;
    // The line starts after the last line end the queue holds, or, when it holds none, before
    // its first byte, where the file may hold the line's start already (written, or in the
    // writer's write), which no one can take back.
    unsigned long long line_start =
        chunks.empty() ? appended : chunks.front().start + chunks.front().from;
    bool start_out = byte_before_queue_locked() != '\n';
    for (auto at = chunks.rbegin(); at != chunks.rend(); ++at) {
        const char* from = at->bytes.data() + at->from;
        const void* end = ::memrchr(from, '\n', at->bytes.size() - at->from);
        if (end) {
            line_start = at->start + at->from +
                         static_cast<std::size_t>(static_cast<const char*>(end) - from) + 1;
            start_out = false;
            break;
        }
    }
    // What a flush, the frame's end or a program's start released goes out as C stdio wrote it.
    const unsigned long long cut = std::max(line_start, released);
    start_out = start_out || cut > line_start;
    while (!chunks.empty() && chunks.back().start + chunks.back().bytes.size() > cut) {
        chunk& c = chunks.back();
        const std::size_t kept =
            cut > c.start + c.from ? static_cast<std::size_t>(cut - c.start) : c.from;
        queued -= c.bytes.size() - kept;
        if (kept > c.from) {
            c.bytes.resize(kept);
            break;
        }
        chunks.pop_back();
    }
    appended = cut;
    if (start_out) append_locked(unfinished_fd != 0 ? unfinished_fd : fd, "\n", 1);
    if (!held.empty()) {
        queued -= held.size();
        append_locked(own_fd, held.data(), held.size());
        held.clear();
    }
    unfinished_fd = 0;
    // A writer that held the line waits for nothing now; one that waits for room may have it.
    if (writer_idle) {
        writer_idle = false;
        work.notify_one();
    }
    if (waiters > 0) progress.notify_all();
}

void log_output_queue::add_log_lines_locked(const std::string& lines) {
    if (lines.empty()) return;
    if (unfinished_fd != 0) {
        if (queued == 0) moved_at = clock::now();
        held += lines;
        queued += lines.size();
        return;
    }
    append_locked(own_fd, lines.data(), lines.size());
}

void log_output_queue::end_frame_locked() {
    release_open_line_locked();
    if (held.empty()) return;
    if (failure[own_fd] != 0) {
        count_lost_locked(log_line_ends(held.data(), held.size()));
        queued -= held.size();
        held.clear();
        unfinished_fd = 0;
        return;
    }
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
    while (!fits() && waits && !quit.came.load() && failure[own_fd] == 0)
        progress.wait_for(lock, tick);
    --waiters;
    if (quit.came.load()) waits = false;
    if (fits()) {
        refused = false;
        return true;
    }
    refused = true;
    return false;
}

bool log_output_queue::drain_locked(std::unique_lock<std::mutex>& lock, clock::time_point since) {
    release_open_line_locked();
    watch_reader_locked();
    // A reader that a wait gave up on, and that took nothing since, is not waited for again.
    if (stalled_known && !waits) return !pending_locked();
    auto last = std::max(since, moved_at);
    ++waiters;
    while (pending_locked()) {
        if (quit_ends_wait_locked(last)) break;
        if (!waits && clock::now() - last >= watch.stall()) {
            stalled_known = true;
            break;
        }
        progress.wait_for(lock, tick);
        watch_reader_locked();
        last = std::max(last, moved_at);
    }
    --waiters;
    return !pending_locked();
}

void log_output_queue::interrupt_writer_locked(std::unique_lock<std::mutex>& lock) {
    ++waiters;
    // Again and again: the signal may come just before the writer enters its write.
    while (writing) {
        ::pthread_kill(writer, wake_signal());
        progress.wait_for(lock, std::chrono::milliseconds(10));
    }
    --waiters;
}

log_output_queue::left_out log_output_queue::abandon_locked(std::unique_lock<std::mutex>& lock) {
    abandoning = true;
    interrupt_writer_locked(lock);
    abandoning = false;
    // A file that failed takes nothing more and counted what it never got when it failed.
    std::deque<chunk> counted;
    for (chunk& c : chunks)
        if (failure[c.fd] == 0) counted.push_back(std::move(c));
    chunks.clear();
    log_line_tally tally(last_written);
    drop_locked(counted, tally);
    queued = held.size();
    refused = false;
    return tally.result();
}

void log_output_queue::drop_locked(std::deque<chunk>& dropping, log_line_tally& tally) {
    // Counted a chunk at a time, each freed as it is counted: the end holds no second copy.
    for (chunk& c : dropping) {
        if (c.bytes.size() <= c.from) continue;
        queued -= c.bytes.size() - c.from;
        tally.add(c.bytes.data() + c.from, c.bytes.size() - c.from);
        std::string().swap(c.bytes);
    }
    dropping.clear();
}

void log_output_queue::writer_failed_locked(chunk& c, int error) {
    const int fd = c.fd;
    // The file's first failure counts what its reader left unread in it (a pipe's bytes).
    const bool first = failure[with_error ? own_fd : fd] == 0;
    fail_locked(fd, error);
    std::deque<chunk> dropping;
    dropping.push_back(std::move(c));
    for (auto at = chunks.begin(); at != chunks.end();) {
        if (at->fd != fd && !with_error) {
            ++at;
            continue;
        }
        dropping.push_back(std::move(*at));
        at = chunks.erase(at);
    }
    log_line_tally tally =
        first ? watch.unread_when_gone(last_written, others_wrote) : log_line_tally(last_written);
    drop_locked(dropping, tally);
    const left_out left = tally.result();
    if (first) {
        cut_at_failure = left.cut;
        count_bound = left.bound;
        missed_lines += left.lines;
    } else {
        missed_lines += left.lines + (left.cut ? 1 : 0);
    }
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

std::size_t log_output_queue::write_some(const chunk& c, std::size_t end, std::size_t limit,
                                         bool run_of_writes, int& error) {
    error = 0;
    std::size_t done = 0;
    while (c.from + done < end && done < piece && !abandoning) {
        if (done > 0) {
            if (!run_of_writes || (program_runs && last_written == '\n')) break;
            // A chunk's last write that ends inside a line goes out from the loop under the
            // lock, which joins that line with its end in the next chunk when it fits a write.
            if (end - c.from - done <= limit && c.bytes[end - 1] != '\n') break;
        }
        const std::size_t size = next_write(c.bytes, c.from + done, end, limit);
        const ssize_t n = ::write(c.fd, c.bytes.data() + c.from + done, size);
        if (n <= 0) {
            error = n == 0 ? EIO : errno;
            break;
        }
        done += static_cast<std::size_t>(n);
        // Seen as it goes by a wait before a program, for the line the writer is in.
        last_written = c.bytes[c.from + done - 1];
        if (run_of_writes)
            watch.went_out(c.bytes.data() + c.from + done - static_cast<std::size_t>(n),
                           static_cast<std::size_t>(n));
    }
    return done;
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
        while (chunks.empty() || abandoning || parked_locked() || holding_open_line_locked()) {
            writer_idle = true;
            writer_holds_line = !chunks.empty() && !abandoning && !parked_locked();
            work.wait(lock);
        }
        writer_idle = false;
        writer_holds_line = false;
        chunk c = std::move(chunks.front());
        chunks.pop_front();
        writing = true;
        in_hand = &c;
        int failed = 0;
        const std::size_t limit = watch.write_limit();
        while (c.from < c.bytes.size() && failed == 0 && !abandoning && !parked_locked()) {
            std::size_t end = writable_end_locked(c, chunks.empty());
            if (end == c.from) break;
            // A line that goes on in the next chunk (the writer took this one while a script was
            // in the middle of its line) goes out in one write with its end, lest another
            // writer's bytes land inside it: the next chunk's bytes up to that end are joined to
            // the line, however long the rest of that chunk grew meanwhile, once the writer has
            // written the whole lines before it.
            if (end == c.bytes.size() && c.bytes.back() != '\n' && !chunks.empty() &&
                chunks.front().fd == c.fd) {
                const void* last_end = ::memrchr(c.bytes.data() + c.from, '\n', end - c.from);
                const std::size_t line_from =
                    last_end ? static_cast<std::size_t>(static_cast<const char*>(last_end) -
                                                        c.bytes.data()) +
                                   1
                             : c.from;
                chunk& next = chunks.front();
                const std::size_t line = end - line_from;
                const std::size_t joined =
                    line < limit ? line_end_within(next.bytes, next.from, limit - line) : 0;
                if (joined > 0 && line_from == c.from) {
                    // Less than a write is moved: a long chunk is never copied whole for it.
                    c.bytes.erase(0, c.from);
                    c.start += c.from;
                    c.from = 0;
                    c.bytes.append(next.bytes, next.from, joined);
                    next.from += joined;
                    if (next.from == next.bytes.size()) chunks.pop_front();
                    continue;
                }
                if (joined > 0) end = line_from;
            }
            // A pipe, which counts what its reader took, gets a run of writes without the lock,
            // which the threads that add lines want meanwhile; another file one write, looked at
            // before and after it.
            const bool run_of_writes = watch.counts_exactly();
            const unsigned long long looks_before = watch.looks();
            in_write = true;
            lock.unlock();
            const long long before = run_of_writes ? -1 : watch.unread();
            int error = 0;
            const std::size_t wrote = write_some(c, end, limit, run_of_writes, error);
            const long long after = run_of_writes || wrote == 0 ? -1 : watch.unread();
            // A pipe is looked at after the run, and the look judged under the lock, unless a
            // wait judged a look of its own meanwhile.
            const log_reader_watch::pipe_look seen =
                run_of_writes && wrote > 0 ? watch.look() : log_reader_watch::pipe_look{};
            lock.lock();
            in_write = false;
            if (wrote > 0) {
                const bool moved = run_of_writes
                                       ? watch.looks() == looks_before && watch.moved(seen)
                                       : watch.wrote(wrote, before, after);
                if (moved) reader_moved_locked();
                c.from += wrote;
                queued -= wrote;
                written_out += wrote;
                if (queued == 0) program_went_ahead = false;
                // Waits look at the reader every tick; one before a program wants the line's
                // end, and a one-shot tool's additions want room, as soon as they come.
                if (waiters > 0 && (program_runs || waits)) progress.notify_all();
            }
            if (error == 0) continue;
            if (error == EINTR || error == EAGAIN || error == EWOULDBLOCK) {
                // A descriptor handed over non-blocking: its room is waited for, as a blocking
                // one's is; the wake-up signal ends that wait as it ends a write.
                if (error != EINTR && !abandoning && !parked_locked()) {
                    lock.unlock();
                    pollfd room{c.fd, POLLOUT, 0};
                    ::poll(&room, 1, -1);
                    lock.lock();
                }
            } else {
                failed = error;
            }
        }
        writing = false;
        in_hand = nullptr;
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
        // Chunks that wait whole (another descriptor's, or full) go out at once; the one that
        // additions still grow, or none, gathers the next ones.
        if (short_chunk && chunks.size() < 2 && failed == 0 && !abandoning) {
            lock.unlock();
            std::this_thread::sleep_for(gather);
            lock.lock();
        }
    }
}
