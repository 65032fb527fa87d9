#include "util/configfile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "support/temp_folder.h"
#include "util/filehelp.h"

namespace {

// Reads text through a configfile and writes it back, with the report lines.
struct reread {
    std::string written;
    std::string log;
};

reread read_and_write(const temp_folder& folder, const std::string& text) {
    folder.write("in.txt", text);
    configfile config;
    testing::internal::CaptureStdout();
    config.read(folder.file("in.txt"));
    std::string log = testing::internal::GetCapturedStdout();
    config.write(folder.file("out.txt"));
    return {folder.read("out.txt"), log};
}

}  // namespace

TEST(Configfile, ReadsLinesIntoSortedEntries) {
    temp_folder folder;
    struct read_case {
        const char* what;
        std::string file;
        std::string written;
        std::string log;
    } cases[] = {
        {"trimmed key and value", " music_volume  =  0.5 \r\n", "music_volume=0.5\n", ""},
        {"first equals splits", "a=b=c\n=x\nend=\n", "=x\na=b=c\nend=\n", ""},
        {"later line wins", "k=1\nk=2\n", "k=2\n", ""},
        // many editors leave a file so; the settings of its last line must not be lost
        {"last line without line feed is read", "a=1\nb=2", "a=1\nb=2\n", ""},
        {"last line without line feed is held to the same bound", "a=1\n" + std::string(1024, 'x'),
         "a=1\n", "! configfile read warning: line 2 holds 1024 or more characters; skipping\n"},
        {"empty and malformed lines", "\nnoequals\nok=1\n", "ok=1\n",
         "! configfile read warning: malformed line ; skipping\n"
         "! configfile read warning: malformed line noequals; skipping\n"},
        {"byte order of keys",
         "music_volume=1\nmusic_flag=1\ndisable_key_toggle=0\ncur_saveslot=2\n",
         "cur_saveslot=2\ndisable_key_toggle=0\nmusic_flag=1\nmusic_volume=1\n", ""},
        {"zero byte ends a line's text", std::string("a=1\0junk\n", 9), "a=1\n", ""},
        // the lines after a long one are read, so no setting after it is reset
        {"line of 1024 characters is reported and skipped",
         "a=1\n" + std::string(1024, 'x') + "\nb=2\n" + std::string(5000, '=') + "\nc=3",
         "a=1\nb=2\nc=3\n",
         "! configfile read warning: line 2 holds 1024 or more characters; skipping\n"
         "! configfile read warning: line 4 holds 1024 or more characters; skipping\n"},
        {"line of 1023 characters is kept", "k=" + std::string(1021, 'v') + "\n",
         "k=" + std::string(1021, 'v') + "\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        reread r = read_and_write(folder, c.file);
        EXPECT_EQ(r.written, c.written);
        EXPECT_EQ(r.log, c.log);
    }
}

TEST(Configfile, ReadsAtMost500Lines) {
    temp_folder folder;
    std::string text;
    for (int i = 0; i < 600; ++i) text += "k" + std::to_string(1000 + i) + "=1\n";
    reread r = read_and_write(folder, text);
    EXPECT_NE(r.written.find("k1499=1\n"), std::string::npos);
    EXPECT_EQ(r.written.find("k1500"), std::string::npos);
}

// What 500 lines of 1023 characters take is all that is read, so a file of one endless line
// costs no more than a full one; the long line is still reported.
TEST(Configfile, ReadsNoMoreBytesThan500FullLinesTake) {
    temp_folder folder;
    const std::string full_line = std::string(1021, 'v') + "\n";
    reread r = read_and_write(folder, "k=" + full_line + std::string(600000, 'x') + "\nlate=1\n");
    EXPECT_EQ(r.written, "k=" + full_line);
    EXPECT_EQ(r.log, "! configfile read warning: line 2 holds 1024 or more characters; skipping\n");
}

TEST(Configfile, MissingFileEmptiesTheMap) {
    temp_folder folder;
    configfile config;
    config.set_string("left", "over");
    config.read(folder.file("missing.txt"));
    config.write(folder.file("out.txt"));
    EXPECT_EQ(folder.read("out.txt"), "");
    EXPECT_FALSE(fexist(folder.file("out.txt.part")));
}

TEST(Configfile, ValuesRoundTrip) {
    temp_folder folder;
    configfile config;
    config.set_double("music_volume", 0.75);
    config.set_double("one", 1.0);
    config.set_double("zero", 0.0);
    config.set_int("cur_saveslot", -3);
    config.set_string("keyboard_layout_type", " qwerty ");
    config.set_string("a=b", "c");
    EXPECT_EQ(config.get_double("music_volume", 9.0), 0.75);
    EXPECT_EQ(config.get_double("absent", 9.0), 9.0);
    EXPECT_EQ(config.get_int("never_set"), 0);  // inserted with the empty value
    config.write(folder.file("options.txt"));
    EXPECT_EQ(folder.read("options.txt"),
              "a=b=c\ncur_saveslot=-3\nkeyboard_layout_type= qwerty \nmusic_volume=0.7500\n"
              "never_set=\none=1.0000\nzero=0\n");

    configfile back;
    back.read(folder.file("options.txt"));
    EXPECT_EQ(back.get_int("cur_saveslot"), -3);
    EXPECT_EQ(back.get_double("music_volume", 0.0), 0.75);
    EXPECT_EQ(back.get_string("keyboard_layout_type"), "qwerty");
    EXPECT_EQ(back.get_string("a"), "b=c");  // a key holding "=" splits on reading
    EXPECT_EQ(back.get_double("never_set", 5.0), 0.0);
    EXPECT_EQ(back.get_double("keyboard_layout_type", 5.0), 0.0);
    EXPECT_EQ(back.get_string("absent"), "");
    EXPECT_EQ(back.get_double("absent", 2.5), 0.0);  // get_string inserted it
}

// A read answers why a file could not be read, and holds nothing then: not even what the
// configuration held before, as after reading an empty file.
TEST(Configfile, ReadAnswersWhyAFileCouldNotBeRead) {
    temp_folder folder;
    folder.write("options.txt", "a=1\n");
    std::filesystem::create_directory(folder.path() / "folder.txt");
    const struct {
        const char* name;
        int answer;
    } cases[] = {
        {"options.txt", 0},
        {"missing.txt", ENOENT},
        // Opens like a file, then fails at the first read.
        {"folder.txt", EISDIR},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        configfile config;
        config.set_string("earlier", "x");
        EXPECT_EQ(config.read(folder.file(c.name)), c.answer);
        EXPECT_FALSE(config.has("earlier"));
        EXPECT_EQ(config.has("a"), c.answer == 0);
    }
}
