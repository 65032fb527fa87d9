// Inputs that the shell turns into a plain default or a refusal get a line that names their
// real cause, beside the line the refusal always gave: a screen size that cannot be read, a
// recording or playback option without its file, an empty replay, and a folder that cannot
// be shown because no file browser starts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "shell/globals.h"
#include "shell/playcontroller_playback.h"
#include "shell/screen.h"
#include "shell/show_in_folder.h"
#include "shell/startup.h"
#include "shell_fixture.h"

namespace {

class cause_lines_test : public shell_fixture {
  protected:
    void run_with_arguments(std::vector<const char*> words) {
        words.insert(words.begin(), "ossaway");
        values.keep(command);
        values.keep(control);
        command.init(static_cast<int>(words.size()), words.data());
        ASSERT_EQ(control_open(), 0);
        control_close();
    }
};

// One input: what is done with it, and the line that must (or must not) be reported.
struct cause_row {
    const char* what;
    std::function<void()> run;
    std::string line;
    bool present = true;
};

TEST_F(cause_lines_test, EachInputGetsALineNamingItsCause) {
    const std::string size_line =
        " is missing or unreadable; write it as <width>x<height> with a "
        "small x, such as 1024x768";
    const cause_row rows[] = {
        {"-res without a value", [] { read_screen_res("", "-res"); },
         "! screen open warning: the screen size ``'' from -res" + size_line},
        {"capital X", [] { read_screen_res("1024X768", "-res"); },
         "! screen open warning: the screen size ``1024X768'' from -res" + size_line},
        {"a word", [] { read_screen_res("abc", "screen_res"); },
         "! screen open warning: the screen size ``abc'' from screen_res" + size_line},
        {"one side empty", [] { read_screen_res("1024x", "screen_res"); },
         "! screen open warning: the screen size ``1024x'' from screen_res" + size_line},
        // Readable but small: only the screen's own "too small" line is due.
        {"a small size", [] { read_screen_res("320x200", "-res"); },
         "! screen open warning: the screen size ``320x200'' from -res" + size_line, false},
        {"-record without a file", [this] { run_with_arguments({"-record"}); },
         "! control open warning: -record names no replay file, so nothing is recorded"},
        {"-playback without a file", [this] { run_with_arguments({"-playback"}); },
         "! control open warning: -playback names no replay file, so nothing is played back"},
        {"an empty replay",
         [this] {
             write("empty.rpl", "");
             playcontroller_playback playback;
             EXPECT_EQ(playback.init(folder.file("empty.rpl")), -1);
         },
         "* playcontroller playback init fatal: replay " + folder.file("empty.rpl") +
             " is empty or cut short before its release number"},
        {"no file browser",
         [this] {
             const std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
             setenv("PATH", folder.path().c_str(), 1);
             show_in_folder("/somewhere/Ossaway/2002/");
             setenv("PATH", old_path.c_str(), 1);
         },
         "! setup dialog show in folder warning: couldn't start xdg-open; the per-user folder "
         "is ``/somewhere/Ossaway/2002/''"},
    };
    for (const cause_row& r : rows) {
        take_log();
        r.run();
        EXPECT_EQ(logged(take_log(), r.line), r.present) << r.what << ": " << r.line;
    }
    // The line given for an empty replay before stays, beside the new one.
    write("empty.rpl", "");
    playcontroller_playback playback;
    playback.init(folder.file("empty.rpl"));
    EXPECT_TRUE(logged(take_log(),
                       "* playcontroller playback init fatal: release version mismatch. replay is "
                       "0, current is 2002"));
}

}  // namespace
