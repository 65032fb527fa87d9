/*
 * Tests open_regular_file, which opens only regular files, the descriptor blocking and
 * close-on-exec. Pipes and devices, also through a symbolic link, are refused without blocking,
 * with not_regular set and a fixed reason. Other failures leave not_regular false and keep the
 * system's errno in error.
 */
#include "util/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "support/temp_folder.h"

namespace {

// Closes the descriptor if it opened anyway, so a failed case does not leak it into the next.
void expect_refused_as_not_regular(const std::string& path, int flags) {
    const regular_file file = open_regular_file(path, flags);
    EXPECT_FALSE(file.is_open()) << path << " " << flags;
    EXPECT_TRUE(file.not_regular) << path << " " << flags;
    EXPECT_EQ(file.reason(), "is not a regular file") << path;
    if (file.is_open()) ::close(file.fd);
}

}  // namespace

TEST(RegularFile, ARegularFileIsTakenBlockingAndCloseOnExec) {
    temp_folder dir;
    dir.write("a.txt", "abc");
    const regular_file file = open_regular_file(dir.file("a.txt"), O_RDONLY);
    ASSERT_TRUE(file.is_open()) << file.reason();
    // O_NONBLOCK must be clear and FD_CLOEXEC set on the returned descriptor.
    EXPECT_EQ(::fcntl(file.fd, F_GETFL) & O_NONBLOCK, 0);
    EXPECT_NE(::fcntl(file.fd, F_GETFD) & FD_CLOEXEC, 0);
    char bytes[4] = {};
    EXPECT_EQ(::read(file.fd, bytes, sizeof bytes), 3);
    ::close(file.fd);

    // The third argument is the mode used when O_CREAT makes the file.
    const regular_file made =
        open_regular_file(dir.file("new.txt"), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_TRUE(made.is_open()) << made.reason();
    ::close(made.fd);
    EXPECT_TRUE(std::filesystem::is_regular_file(dir.file("new.txt")));
}

// Each would block the open, never end or swallow everything; none is touched.
TEST(RegularFile, PipesAndDevicesAreRefusedWithoutBlockingAndLeftAsTheyAre) {
    temp_folder dir;
    const std::string pipe = dir.file("pipe");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // The link leads to /dev/zero, a character device, so the refusal goes by what the path
    // reaches, not by the link.
    const std::filesystem::path zero_link = dir.path() / "zero";
    std::filesystem::create_symlink("/dev/zero", zero_link);
    // Writing flags with O_CREAT or O_TRUNC are refused too, and the pipe is still a pipe
    // afterwards.
    for (const int flags : {O_RDONLY, O_WRONLY | O_CREAT | O_TRUNC, O_RDWR | O_CREAT}) {
        expect_refused_as_not_regular(pipe, flags);
        expect_refused_as_not_regular(zero_link.string(), flags);
    }
    // A pipe that has a reader is refused too, and the reader gets nothing.
    const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    expect_refused_as_not_regular(pipe, O_WRONLY | O_TRUNC);
    ::close(reader);
    EXPECT_TRUE(std::filesystem::is_fifo(pipe));
}

// A folder counts among these failures: EISDIR with not_regular false, whether opened for reading
// or writing.
TEST(RegularFile, OtherFailuresKeepTheSystemsReason) {
    temp_folder dir;
    const struct {
        std::string path;
        int flags;
        int error;
    } cases[] = {
        {dir.file("missing"), O_RDONLY, ENOENT},
        {dir.file("missing/below"), O_WRONLY | O_CREAT, ENOENT},
        // A folder has always been named by the system's word, not as a pipe or a device.
        {dir.path().string(), O_RDONLY, EISDIR},
        {dir.path().string(), O_WRONLY, EISDIR},
    };
    for (const auto& c : cases) {
        const regular_file file = open_regular_file(c.path, c.flags);
        EXPECT_FALSE(file.is_open()) << c.path;
        EXPECT_FALSE(file.not_regular) << c.path;
        EXPECT_EQ(file.error, c.error) << c.path;
        if (file.is_open()) ::close(file.fd);
    }
}
