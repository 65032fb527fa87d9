// Runs a program with its standard output non-blocking, as another program that shares the
// descriptor's open file (a terminal, a pipe) leaves it when it sets O_NONBLOCK there. The
// program takes this process over (exec).
//   ossaway_nonblocking_output <program> <arguments...>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: ossaway_nonblocking_output <program> <arguments...>\n", stderr);
        return 2;
    }
    const int flags = fcntl(STDOUT_FILENO, F_GETFL);
    if (flags < 0 || fcntl(STDOUT_FILENO, F_SETFL, flags | O_NONBLOCK) != 0) {
        std::perror("ossaway_nonblocking_output");
        return 1;
    }
    execvp(argv[1], argv + 1);
    std::perror("ossaway_nonblocking_output: exec");
    return 127;
}
