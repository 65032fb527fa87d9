// Runs a program where the kernel refuses kcmp with EPERM, as a container runtime's default
// seccomp profile has it, so that the program cannot ask whether two descriptors are one open
// file that way. The filter is the process's for good, and its children's; the program takes this
// process over (exec).
//   ossaway_kcmp_refused <program> <arguments...>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>

namespace {

// The architecture whose system call numbers the filter compares: a call made through another
// (a 32-bit call on a 64-bit kernel) is let through unread.
#if defined(__x86_64__)
constexpr unsigned this_arch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr unsigned this_arch = AUDIT_ARCH_AARCH64;
#elif defined(__i386__)
constexpr unsigned this_arch = AUDIT_ARCH_I386;
#else
#error "the kcmp filter knows no system call numbers for this architecture"
#endif

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: ossaway_kcmp_refused <program> <arguments...>\n", stderr);
        return 2;
    }
    sock_filter program[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, this_arch, 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_kcmp, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EPERM & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog filter{static_cast<unsigned short>(sizeof program / sizeof program[0]), program};
    // Without privileges, a filter is let in only for a process that can gain none by exec.
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
        ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) != 0) {
        std::perror("ossaway_kcmp_refused");
        return 1;
    }
    ::execvp(argv[1], argv + 1);
    std::perror("ossaway_kcmp_refused: exec");
    return 127;
}
