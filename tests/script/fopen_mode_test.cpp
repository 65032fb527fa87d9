// The mode reader against glibc's own fopen: for every mode of up to three characters over the
// characters fopen looks at (and some it ignores), and for longer modes that reach its limits,
// what fopen does to a missing and to an existing file is what the flags read say it does.
#include "script/fopen_mode.h"

#include <fcntl.h>
#include <wchar.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> modes_to_try() {
    // '+', 'x' and 'b' are read; 'e', 'm', 'c' are taken without effect on the open; 't', ','
    // and 'R' are ignored, and an unknown first character is refused.
    const std::string letters = "rwa+xbemct,R";
    std::vector<std::string> modes = {""};
    for (std::size_t length = 1; length <= 3; ++length) {
        const std::size_t shorter = modes.size();
        for (std::size_t i = 0; i < shorter; ++i)
            if (modes[i].size() == length - 1)
                for (const char c : letters) modes.push_back(modes[i] + c);
    }
    const std::vector<std::string> longer = {
        "rb+x",
        "w+xe",
        "a+bm",
        "rtb+",
        "wtxc",
        "r+,x",  // a few of four characters
        "rbbbb+",
        "rtttt+",
        "rbbbbb+",      // the sixth character after the first is still read
        "rbbbbbb+",     // the seventh is not
        "wtttttx",      // nor is any character past the sixth ...
        "wttttttx",     // ... 'x' included
        "r,ccs=UTF-8",  // a wide stream in that charset
        "a+b,ccs=UTF-8",
        "wx,ccs=UTF-8",
        "rb+,ccs=UTF-8",
        "r,ccs=UTF-8+",  // the '+' past the sixth character is not read
        "r+,ccs",        // no charset: a plain stream
        "r,ccs=UTF-8,ccs=UTF-8",
    };
    modes.insert(modes.end(), longer.begin(), longer.end());
    return modes;
}

// What fopen did, in the terms of the flags read.
struct opened {
    bool open = false;
    int error = 0;
    int access = -1;
    bool append = false;
    bool wide = false;
};

opened open_as_fopen_does(const std::string& path, const std::string& mode) {
    opened result;
    errno = 0;
    FILE* file = std::fopen(path.c_str(), mode.c_str());
    result.error = errno;
    if (!file) return result;
    result.open = true;
    const int flags = ::fcntl(fileno(file), F_GETFL);
    result.access = flags & O_ACCMODE;
    result.append = (flags & O_APPEND) != 0;
    result.wide = fwide(file, 0) > 0;
    std::fclose(file);
    return result;
}

TEST(FopenMode, ReadsEveryModeAsGlibcsFopenDoes) {
    temp_folder dir;
    const std::string missing = dir.file("missing"), existing = dir.file("existing");
    dir.write("existing", "abc");
    int accepted = 0;
    for (const std::string& mode : modes_to_try()) {
        SCOPED_TRACE("mode \"" + mode + "\"");
        const std::optional<fopen_mode> read = read_fopen_mode(mode.c_str());
        const opened made = open_as_fopen_does(missing, mode);
        if (fs::file_size(existing) != 3) dir.write("existing", "abc");
        const opened kept = open_as_fopen_does(existing, mode);
        const auto existing_size = fs::file_size(existing);
        fs::remove(missing);
        if (!read) {
            EXPECT_FALSE(made.open);
            EXPECT_EQ(made.error, EINVAL);
            EXPECT_FALSE(kept.open);
            EXPECT_EQ(kept.error, EINVAL);
            continue;
        }
        ++accepted;
        const int flags = read->flags;
        // A missing file is made only with O_CREAT, and the stream is as read.
        ASSERT_EQ(made.open, (flags & O_CREAT) != 0) << made.error;
        if (made.open) {
            EXPECT_EQ(made.access, flags & O_ACCMODE);
            EXPECT_EQ(made.append, (flags & O_APPEND) != 0);
            EXPECT_EQ(made.wide, read->wide);
        } else {
            EXPECT_EQ(made.error, ENOENT);
        }
        // An existing file is refused only with O_EXCL and O_CREAT, and emptied by O_TRUNC.
        const bool exclusive = (flags & O_EXCL) && (flags & O_CREAT);
        ASSERT_EQ(kept.open, !exclusive) << kept.error;
        if (kept.open) {
            EXPECT_EQ(kept.access, flags & O_ACCMODE);
            EXPECT_EQ(existing_size == 0, (flags & O_TRUNC) != 0);
            EXPECT_EQ(kept.wide, read->wide);
        } else {
            EXPECT_EQ(kept.error, EEXIST);
        }
        // The plain mode opens with the same access.
        const std::optional<fopen_mode> plain = read_fopen_mode(read->plain);
        ASSERT_TRUE(plain);
        EXPECT_EQ(plain->flags, flags & ~O_EXCL);
    }
    EXPECT_GT(accepted, 300);
}

}  // namespace
