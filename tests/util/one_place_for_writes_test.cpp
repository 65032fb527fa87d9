// Two descriptors as a shell may give standard output and error, and whether a write through
// either lands where it would through the other: the kernel's kcmp, and the file status flags
// that take its place where kcmp is refused, each against what a write really does.
#include "util/one_place_for_writes.h"

#include <fcntl.h>
#include <linux/kcmp.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "support/temp_folder.h"

namespace {

// Two descriptors a setup opened, closed with it.
struct descriptor_pair {
    int a = -1;
    int b = -1;
    ~descriptor_pair() {
        for (const int fd : {a, b, keep})
            if (fd >= 0) ::close(fd);
    }
    // Held beside them: a pipe's other end, so that no open or write of theirs fails.
    int keep = -1;
};

int open_log(const temp_folder& dir, int flags) {
    return ::open(dir.file("log").c_str(), O_WRONLY | O_CREAT | flags, 0600);
}

// What the file holds after "a" went through `a`, then "b" through `b`: "ab" where the two write
// to one place; where each open keeps a place of its own, "b" lands over "a".
std::string written_in_turn(const temp_folder& dir, const descriptor_pair& fds) {
    EXPECT_EQ(::write(fds.a, "a", 1), 1);
    EXPECT_EQ(::write(fds.b, "b", 1), 1);
    return dir.read("log");
}

// Whether this process may ask kcmp at all: a container's filter may refuse it.
bool kcmp_answers() {
    const int fd = ::open("/dev/null", O_RDONLY);
    const pid_t self = ::getpid();
    const bool answers = ::syscall(SYS_kcmp, self, self, KCMP_FILE, fd, fd) >= 0;
    ::close(fd);
    return answers;
}

}  // namespace

TEST(OnePlaceForWrites, AsTheKernelSaysOfTheDescriptors) {
    const struct {
        const char* name;
        std::function<void(const temp_folder&, descriptor_pair&)> open;
        bool one_place;    // a write through either lands where it would through the other
        bool one_open;     // one open file, as kcmp says
        bool by_flags;     // one open file, as the flags say where kcmp is refused
        const char* file;  // what the file holds after "a" through a, then "b" through b
    } cases[] = {
        // `> log 2>&1`: one open file, one place.
        {"one open file",
         [](const temp_folder& dir, descriptor_pair& fds) {
             fds.a = open_log(dir, O_TRUNC);
             fds.b = ::dup(fds.a);
         },
         true, true, true, "ab"},
        // `>> log 2>&1`.
        {"one open file that appends",
         [](const temp_folder& dir, descriptor_pair& fds) {
             fds.a = open_log(dir, O_APPEND);
             fds.b = ::dup(fds.a);
         },
         true, true, true, "ab"},
        // `>> log 2>> log`: two opens, but each write lands at the file's end.
        {"two opens that append",
         [](const temp_folder& dir, descriptor_pair& fds) {
             fds.a = open_log(dir, O_APPEND);
             fds.b = open_log(dir, O_APPEND);
         },
         true, false, false, "ab"},
        // `> log 2> log`: each open writes at a place of its own, over the other's bytes.
        {"two opens that do not append",
         [](const temp_folder& dir, descriptor_pair& fds) {
             fds.a = open_log(dir, O_TRUNC);
             fds.b = open_log(dir, 0);
         },
         false, false, false, "b"},
        // `>> log 2> log`: the one appends, the other writes at its own place.
        {"one open appends, the other not",
         [](const temp_folder& dir, descriptor_pair& fds) {
             fds.a = open_log(dir, O_APPEND);
             fds.b = open_log(dir, 0);
         },
         false, false, false, "b"},
        // `> log 2> other`.
        {"two files",
         [](const temp_folder& dir, descriptor_pair& fds) {
             fds.a = open_log(dir, O_TRUNC);
             fds.b = ::open(dir.file("other").c_str(), O_WRONLY | O_CREAT, 0600);
         },
         false, false, false, "a"},
        // `| reader` with `2>&1`: one pipe; its flags are never turned over, so they do not say.
        {"one pipe, one open file",
         [](const temp_folder&, descriptor_pair& fds) {
             int ends[2];
             ASSERT_EQ(::pipe(ends), 0);
             fds.keep = ends[0];
             fds.a = ends[1];
             fds.b = ::dup(fds.a);
         },
         true, true, false, nullptr},
        // `> fifo 2> fifo`: two opens of one pipe, whose bytes go into the one stream.
        {"one named pipe opened twice",
         [](const temp_folder& dir, descriptor_pair& fds) {
             ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
             fds.keep = ::open(dir.file("fifo").c_str(), O_RDONLY | O_NONBLOCK);
             fds.a = ::open(dir.file("fifo").c_str(), O_WRONLY);
             fds.b = ::open(dir.file("fifo").c_str(), O_WRONLY);
         },
         true, false, false, nullptr},
        // `> /dev/null 2> /dev/null`.
        {"/dev/null opened twice",
         [](const temp_folder&, descriptor_pair& fds) {
             fds.a = ::open("/dev/null", O_WRONLY);
             fds.b = ::open("/dev/null", O_WRONLY);
         },
         true, false, false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        temp_folder dir;
        descriptor_pair fds;
        c.open(dir, fds);
        ASSERT_GE(fds.a, 0);
        ASSERT_GE(fds.b, 0);
        const int flags_a = ::fcntl(fds.a, F_GETFL);
        const int flags_b = ::fcntl(fds.b, F_GETFL);
        EXPECT_EQ(one_place_for_writes(fds.a, fds.b), c.one_place);
        EXPECT_EQ(one_place_for_writes(fds.b, fds.a), c.one_place);
        // Where kcmp is refused (a container's filter), one_open_file answers by the flags.
        EXPECT_EQ(one_open_file(fds.a, fds.b), kcmp_answers() ? c.one_open : c.by_flags);
        EXPECT_EQ(one_open_file_by_flags(fds.a, fds.b), c.by_flags);
        EXPECT_EQ(one_open_file_by_flags(fds.b, fds.a), c.by_flags);
        // Whatever was turned over to ask is as it was.
        EXPECT_EQ(::fcntl(fds.a, F_GETFL), flags_a);
        EXPECT_EQ(::fcntl(fds.b, F_GETFL), flags_b);
        if (c.file) {
            EXPECT_EQ(written_in_turn(dir, fds), c.file);
        }
    }
}
