// Runs a program with one standard stream held as a stalled peer holds it. The program takes
// this process over (exec), so a signal sent to this process reaches the program; what holds
// the stream is a child process, which lets go when the program ends.
//   ossaway_held_streams input -- <program> <arguments...>
//       standard input is a pipe that stays open and silent, as a terminal where nothing was
//       typed: a read waits for good
//   ossaway_held_streams output <marker> -- <program> <arguments...>
//       standard output is a socket whose reader copies what comes to this process's standard
//       output up to the end of the first line that holds <marker>, then reads no more, as a
//       service manager's log socket can: a blocking write waits for good once it is full, which
//       its few KB are soon after the marker
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Waits until the program has closed its end: every event but these is left unasked.
void wait_for_the_program(int fd, short events) {
    pollfd held{fd, events, 0};
    while ((held.revents & (events | POLLHUP | POLLERR)) == 0)
        if (poll(&held, 1, -1) < 0 && errno != EINTR) return;
}

bool put(const char* bytes, size_t size) {
    for (size_t done = 0; done < size;) {
        const ssize_t put = write(STDOUT_FILENO, bytes + done, size - done);
        if (put <= 0) return false;
        done += size_t(put);
    }
    return true;
}

// Copies what comes up to the end of the first line that holds `marker`.
void copy_until(int fd, const std::string& marker) {
    // What came since the last piece that held no marker, and enough before it to find a
    // marker cut between two reads.
    std::string seen;
    char piece[4096];
    ssize_t got = 0;
    while ((got = read(fd, piece, sizeof piece)) > 0) {
        const size_t before = seen.size();
        seen.append(piece, size_t(got));
        const size_t found = seen.find(marker);
        const size_t end = found == std::string::npos ? found : seen.find('\n', found);
        if (!put(piece, end == std::string::npos ? size_t(got) : end + 1 - before)) return;
        if (end != std::string::npos) return;
        if (found == std::string::npos)
            seen.erase(0, seen.size() - std::min(seen.size(), marker.size()));
    }
}

}  // namespace

int main(int argc, char** argv) {
    const bool output = argc > 1 && std::strcmp(argv[1], "output") == 0;
    const int program = output ? 4 : 3;
    if (argc <= program || (!output && std::strcmp(argv[1], "input") != 0) ||
        std::strcmp(argv[program - 1], "--") != 0) {
        std::fputs("usage: ossaway_held_streams input|output <marker> -- <program> ...\n", stderr);
        return 2;
    }
    int ends[2];
    const int made =
        output ? socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) : pipe2(ends, O_CLOEXEC);
    if (made != 0) {
        std::perror("ossaway_held_streams");
        return 1;
    }
    // The program's end: a pipe's read end, or one end of the socket.
    const int own = ends[0], held = ends[1];
    // The least a socket holds for a reader who stopped, a few KB: a program's output past the
    // marker fills it at once, however slowly the program writes, and waits in the program.
    const int least = 1;
    if (output) setsockopt(own, SOL_SOCKET, SO_SNDBUF, &least, sizeof least);
    if (fork() == 0) {
        close(own);
        if (output) {
            copy_until(held, argv[2]);
            wait_for_the_program(held, POLLRDHUP);
        } else {
            wait_for_the_program(held, 0);
        }
        _exit(0);
    }
    close(held);
    dup2(own, output ? STDOUT_FILENO : STDIN_FILENO);
    close(own);
    execvp(argv[program], argv + program);
    std::perror("ossaway_held_streams: exec");
    return 127;
}
