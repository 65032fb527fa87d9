#include "util/log_reader_watch.h"

#include <fcntl.h>
#include <limits.h>
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// A write to a file that never holds its writer back (a regular file, /dev/null).
constexpr std::size_t large_write = 64u << 10;
// The most a pipe takes whole, never with another writer's bytes inside, whatever its room.
constexpr std::size_t whole_write = PIPE_BUF;
constexpr auto reader_stall = std::chrono::seconds(2);
// A socket's count falls only once its reader has read the whole of one write: every 2.5 s for
// one that takes 100 bytes every 60 ms.
constexpr auto socket_stall = std::chrono::seconds(5);
// A terminal without a count shows its reader's progress only each time the reader has emptied
// it, about 20 KB: every 12 s for one that takes 100 bytes every 60 ms.
constexpr auto terminal_stall = std::chrono::seconds(15);
// The most a pipe's reader can make it hold without privileges, where the system does not say.
constexpr std::size_t pipe_max_size = 1u << 20;
// The most of a pipe's last bytes kept, whatever the system lets a pipe hold.
constexpr std::size_t most_kept = 16u << 20;

// The most an unprivileged reader can make a pipe hold, as the system says now.
std::size_t most_held() {
    std::FILE* file = std::fopen("/proc/sys/fs/pipe-max-size", "re");
    unsigned long size = pipe_max_size;
    if (file) {
        if (std::fscanf(file, "%lu", &size) != 1) size = pipe_max_size;
        std::fclose(file);
    }
    return std::clamp<std::size_t>(size, 64u << 10, most_kept);
}

}  // namespace

std::size_t log_line_ends(const char* data, std::size_t size) {
    std::size_t ends = 0;
    for (const char* end = data + size; (data = static_cast<const char*>(std::memchr(
                                             data, '\n', static_cast<std::size_t>(end - data))));
         ++data)
        ++ends;
    return ends;
}

void log_line_tally::add(const char* data, std::size_t size) {
    if (size == 0) return;
    any = true;
    ends += log_line_ends(data, size);
    last = data[size - 1];
}

log_lines_left log_line_tally::result() const {
    if (!any) return {};
    return {ends + (last != '\n' ? 1 : 0) - (cut ? 1 : 0), cut, bound};
}

void log_reader_watch::start(int descriptor) {
    fd = descriptor;
    struct stat file {};
    type = ::fstat(fd, &file) == 0 ? file.st_mode & S_IFMT : 0;
    terminal = ::isatty(fd) == 1;
    terminal_counts = false;
    least_unread = -1;
    written = 0;
    // What a pipe holds already is not the game's: its reader taking it is a step of its own.
    taken = S_ISFIFO(type) ? -std::max(unread(), 0LL) : 0;
    looked_out = 0;
    looked_left = -1;
    // One byte more than the pipe can be made to hold: the byte before a full pipe's first tells
    // whether its reader took the start of the line that goes on there.
    const int holds = S_ISFIFO(type) ? ::fcntl(fd, F_GETPIPE_SZ) : 0;
    tail_size =
        S_ISFIFO(type)
            ? std::min(std::max<std::size_t>(holds > 0 ? holds : 0, most_held()), most_kept) + 1
            : 0;
    tail.reset(tail_size > 0 ? new char[tail_size] : nullptr);
    tail_end = 0;
}

bool log_reader_watch::holds_back() const {
    return S_ISFIFO(type) || S_ISSOCK(type) || terminal || type == 0;
}

std::size_t log_reader_watch::write_limit() const {
    return holds_back() ? whole_write : large_write;
}

log_reader_watch::clock::duration log_reader_watch::stall() const {
    if (terminal && !terminal_counts) return terminal_stall;
    if (S_ISSOCK(type)) return socket_stall;
    return reader_stall;
}

bool log_reader_watch::counts_exactly() const {
    return S_ISFIFO(type);
}

void log_reader_watch::went_out(const char* data, std::size_t size) {
    if (tail) {
        // Only the last bytes can still be in the pipe.
        const std::size_t kept = std::min(size, tail_size);
        data += size - kept;
        tail_end += size - kept;
        for (std::size_t done = 0; done < kept;) {
            const std::size_t at = static_cast<std::size_t>(tail_end % tail_size);
            const std::size_t part = std::min(kept - done, tail_size - at);
            std::memcpy(tail.get() + at, data + done, part);
            done += part;
            tail_end += part;
        }
    }
    written.fetch_add(size, std::memory_order_release);
}

bool log_reader_watch::wrote(std::size_t size, long long before, long long after) {
    if (counts_exactly()) return moved();
    least_unread = after;
    if (before < 0 || after < 0) return true;
    // A socket's count grows by a write's bytes and the kernel's cost of holding them.
    return after < before + static_cast<long long>(size);
}

long long log_reader_watch::unread() const {
    int count = 0;
    if (S_ISFIFO(type)) return ::ioctl(fd, FIONREAD, &count) == 0 && count >= 0 ? count : -1;
    if (S_ISSOCK(type)) return ::ioctl(fd, SIOCOUTQ, &count) == 0 && count >= 0 ? count : -1;
    if (!terminal || ::ioctl(fd, TIOCOUTQ, &count) != 0 || count < 0) return -1;
    if (count > 0) terminal_counts = true;
    return terminal_counts ? count : -1;
}

log_reader_watch::pipe_look log_reader_watch::look() const {
    // What went out is read before the count: a write that returns in between is counted in the
    // pipe and not yet as gone out, which lowers what the reader seems to have taken, never
    // raises it.
    const unsigned long long out = written.load(std::memory_order_acquire);
    return {out, unread()};
}

bool log_reader_watch::moved(pipe_look seen) {
    ++judged_looks;
    const unsigned long long out = seen.out;
    const long long left = seen.left;
    if (left < 0) return false;
    const long long taken_now = static_cast<long long>(out) - left;
    // Less in the pipe than at the last look, with nothing of the game's gone out since: the
    // reader took bytes, a program's too.
    const bool fell = out == looked_out && looked_left >= 0 && left < looked_left;
    looked_out = out;
    looked_left = left;
    // The most seen, not the last: a program's bytes lower it until the reader has read past
    // them.
    if (left > 0 && taken_now <= taken && !fell) return false;
    taken = std::max(taken, taken_now);
    return true;
}

bool log_reader_watch::moved() {
    if (counts_exactly()) return moved(look());
    const long long left = unread();
    if (left < 0) return false;
    const bool fell = left == 0 || (least_unread >= 0 && left < least_unread);
    if (least_unread < 0 || left < least_unread) least_unread = left;
    return fell;
}

void log_reader_watch::program_ended() {
    if (!counts_exactly()) return;
    const pipe_look now = look();
    if (now.left < 0) return;
    taken = std::min(taken, static_cast<long long>(now.out) - now.left);
    looked_out = now.out;
    looked_left = now.left;
    // A look taken before this one, while the program still wrote, is older news.
    ++judged_looks;
}

log_line_tally log_reader_watch::unread_when_gone(char last_written, bool others_wrote) {
    // A socket or a terminal drops what it held with its reader, and counts it no more: what
    // the game never wrote is only the least its reader never got. A file that never holds a
    // writer back (a full disk) has every byte that went out.
    if (!tail)
        return log_line_tally(last_written,
                              holds_back() ? log_count_bound::at_least : log_count_bound::exact);
    // What the pipe holds beyond what the game wrote and its reader was not seen to take is
    // another writer's.
    const long long unread_now = unread();
    const long long left = std::min(unread_now, static_cast<long long>(written.load()) - taken);
    const std::size_t in_ring =
        static_cast<std::size_t>(std::min<unsigned long long>(tail_end, tail_size));
    const std::size_t held =
        left > 0 ? std::min(static_cast<std::size_t>(left), in_ring) : std::size_t{0};
    if (held == 0) return log_line_tally(last_written);
    // A pipe made to hold more than the ring kept (the system's most raised past the ring's cap,
    // or raised after the start) holds lines the ring no longer has, so nothing bounds the count
    // from above: the ring's lines, unread unless a program's bytes fill all the pipe holds
    // beyond them, are the least. Else a program's bytes in the pipe make what it holds more
    // than the game's, and the ring's count of it the most.
    const bool ring_short = tail_end > tail_size && static_cast<std::size_t>(left) > in_ring;
    const log_count_bound bound = ring_short     ? log_count_bound::at_least
                                  : others_wrote ? log_count_bound::at_most
                                                 : log_count_bound::exact;
    // The unread bytes are the ring's last `held`, in one or two runs.
    const unsigned long long from = tail_end - held;
    const auto byte_at = [&](unsigned long long at) { return tail[at % tail_size]; };
    log_line_tally tally(from > 0 && held < in_ring ? byte_at(from - 1) : '\n', bound);
    const std::size_t start = static_cast<std::size_t>(from % tail_size);
    const std::size_t first = std::min(held, tail_size - start);
    tally.add(tail.get() + start, first);
    tally.add(tail.get(), held - first);
    return tally;
}
