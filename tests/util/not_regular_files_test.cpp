// Every reader and writer of files by name, given a named pipe or a device in a file's place:
// none waits on the pipe or reads the device, each refuses it with its own answer and its line
// naming it, and the pipe or link is left exactly as it was.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "support/temp_folder.h"
#include "util/configfile.h"
#include "util/fileglob.h"
#include "util/ofstream_atomic.h"
#include "util/regular_stream.h"
#include "util/save_transaction.h"
#include "util/log.h"
#include "util/trace_log_file.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

namespace fs = std::filesystem;

struct refusal_case {
    const char* what;
    // True when the reader or writer refused the file at path as it should.
    std::function<bool(const std::string& path)> refuses;
    // A line the refusal must write, after the file's name; empty when it writes none.
    const char* line_after_name;
};

bool writes_refused(const std::string& path, save_transaction* save) {
    ofstream_atomic out(path, std::ios::out | std::ios::binary, save);
    out << "written over";
    out.close();
    return out.fail() && !fs::exists(path + ".part");
}

const refusal_case cases[] = {
    {"stream read",
     [](const std::string& p) {
         regular_stream in(p, std::ios::in);
         return !in.is_open() && in.fail() && in.opened().not_regular &&
                in.reason() == "is not a regular file";
     },
     ""},
    {"stream write",
     [](const std::string& p) {
         regular_stream out(p, std::ios::out | std::ios::trunc);
         return !out.is_open() && out.opened().not_regular;
     },
     ""},
    {"stream read and write",
     [](const std::string& p) {
         regular_stream both(p, std::ios::in | std::ios::out);
         return !both.is_open() && both.opened().not_regular;
     },
     ""},
    {"stream append",
     [](const std::string& p) {
         regular_stream out(p, std::ios::app);
         return !out.is_open() && out.opened().not_regular;
     },
     ""},
    // The settings file: its own answer, which the options turn into their line.
    {"settings read",
     [](const std::string& p) {
         configfile settings;
         return settings.read(p) == configfile::not_regular_file &&
                configfile::failure_reason(configfile::not_regular_file) == "is not a regular file";
     },
     ""},
    // A slot's checksum would read a device for ever.
    {"checksum",
     [](const std::string& p) { return ofstream_atomic::calculate_checksum(p, 0) == 0; }, ""},
    {"atomic write", [](const std::string& p) { return writes_refused(p, nullptr); }, "'': ``"},
    // A save holding such a file puts none of its files in place.
    {"atomic write in a save",
     [](const std::string& p) {
         save_transaction save;
         return writes_refused(p, &save) && save.failed_file() && !save.commit();
     },
     "'': ``"},
    {"archive open",
     [](const std::string& p) {
         fileglob glob;
         return glob.open(p, false) != 0 && !glob.is_open();
     },
     " is not a regular file"},
    {"loose file read",
     [](const std::string& p) {
         byte_vector bytes;
         return fileglob::read_transparent_block(bytes, p) != 0;
     },
     " is not a regular file"},
    // Written through the atomic writer, whose refusal line it shares.
    {"archive written", [](const std::string& p) { return fileglob::create(p, {}) != 0; },
     "'' is not a regular file, and it stays as it is"},
    {"trace log",
     [](const std::string& p) {
         die_init(p);
         const bool refused = !TRACE_FILE->is_open();
         die_init_no_trace_file();
         return refused;
     },
     "'' is not a regular file; it is left as it is and takes no line"},
};

// A pipe with no writer (an open for reading would wait on it) and links to devices that
// never end or take everything.
void check_every_case(const std::function<std::string(const temp_folder&)>& make,
                      const std::function<void(const std::string&)>& left_as_it_was) {
    for (const refusal_case& c : cases) {
        temp_folder dir;
        const std::string path = make(dir);
        CaptureStdout();
        const bool refused = c.refuses(path);
        const std::string output = GetCapturedStdout();
        EXPECT_TRUE(refused) << c.what << " " << path;
        if (*c.line_after_name) {
            EXPECT_NE(output.find(path + c.line_after_name), std::string::npos)
                << c.what << ": " << output;
        }
        EXPECT_NE(*c.line_after_name == 0,
                  output.find("is not a regular file") != std::string::npos)
            << c.what << ": " << output;
        left_as_it_was(path);
    }
}

}  // namespace

TEST(NotRegularFiles, ANamedPipeIsRefusedWithoutWaitingAndKept) {
    check_every_case(
        [](const temp_folder& dir) {
            const std::string pipe = dir.file("pipe");
            EXPECT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
            return pipe;
        },
        [](const std::string& path) { EXPECT_TRUE(fs::is_fifo(path)) << path; });
}

TEST(NotRegularFiles, ALinkToADeviceIsRefusedAndKept) {
    for (const char* device : {"/dev/zero", "/dev/null"})
        check_every_case(
            [device](const temp_folder& dir) {
                const std::string link = dir.file("device");
                fs::create_symlink(device, link);
                return link;
            },
            [device](const std::string& path) {
                EXPECT_TRUE(fs::is_symlink(path)) << path;
                EXPECT_EQ(fs::read_symlink(path), device);
            });
}

// The atomic writer's part is someone else's when it is a pipe: it is neither removed nor
// written through, and the target keeps its bytes.
TEST(NotRegularFiles, APipeAtThePartsNameKeepsTheTargetAndThePipe) {
    temp_folder dir;
    dir.write("t.txt", "old");
    const std::string part = dir.file("t.txt.part");
    ASSERT_EQ(::mkfifo(part.c_str(), 0600), 0);
    CaptureStdout();
    ofstream_atomic out(dir.file("t.txt"));
    out << "new";
    out.close();
    const std::string output = GetCapturedStdout();
    EXPECT_TRUE(out.fail());
    EXPECT_EQ(dir.read("t.txt"), "old");
    EXPECT_TRUE(fs::is_fifo(part));
    EXPECT_NE(output.find("* ofstream atomic close fatal: couldn't write ``" + dir.file("t.txt") +
                          "'': ``" + part + "'' is not a regular file, and it stays as it is"),
              std::string::npos)
        << output;
}

// The adapter is the file stream of every reader and writer: a regular file reads, writes,
// seeks and appends as std::fstream would, and a missing file or a folder keeps its errno.
TEST(NotRegularFiles, RegularFilesMissingFilesAndFoldersAnswerAsBefore) {
    temp_folder dir;
    {
        regular_stream out(dir.file("a"), std::ios::out | std::ios::binary);
        ASSERT_TRUE(out.is_open());
        out << "abcdef";
        EXPECT_TRUE(out.close());
    }
    {
        regular_stream more(dir.file("a"), std::ios::app);
        more << "gh";
    }
    {
        regular_stream patch(dir.file("a"), std::ios::in | std::ios::out);
        patch.seekp(1);
        patch << "B";
    }
    regular_stream in(dir.file("a"), std::ios::in);
    in.seekg(0, std::ios::end);
    EXPECT_EQ(in.tellg(), 8);
    in.seekg(0);
    std::string text;
    in >> text;
    EXPECT_EQ(text, "aBcdefgh");
    EXPECT_TRUE(in.eof());
    EXPECT_TRUE(in.close());

    const struct {
        std::string path;
        std::ios::openmode mode;
        int error;
    } failures[] = {
        {dir.file("missing"), std::ios::in, ENOENT},
        {dir.file("missing"), std::ios::in | std::ios::out, ENOENT},
        {dir.file("no/such/folder"), std::ios::out, ENOENT},
        {dir.path().string(), std::ios::in, EISDIR},
        {dir.path().string(), std::ios::out, EISDIR},
    };
    for (const auto& f : failures) {
        regular_stream s(f.path, f.mode);
        EXPECT_FALSE(s.is_open()) << f.path;
        EXPECT_TRUE(s.fail()) << f.path;
        EXPECT_FALSE(s.opened().not_regular) << f.path;
        EXPECT_EQ(s.opened().error, f.error) << f.path;
    }
    EXPECT_FALSE(fs::exists(dir.file("missing")));
}
