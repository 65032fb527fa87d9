// The shell's files by name, each with a named pipe or a link to a device in its place: the
// save slots, the per-user folder's lock file and usage address, and the -glob tool's list.
// None waits on the pipe; each answers as for a file it cannot read or write, with one line
// naming the file, and leaves it as it was.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "shell/oneshot_tools.h"
#include "shell/playcontroller_live.h"
#include "shell/saveslot_file.h"
#include "shell/user_folder_lock.h"
#include "shell_fixture.h"

namespace {

namespace fs = std::filesystem;

using not_regular_shell_files = shell_fixture;

struct shell_case {
    const char* file;  // in the per-user (and working) folder
    // Runs the operation; true when its answer is the one for a file it cannot use.
    std::function<bool(lua_State* L, const std::string& in_folder)> refuses;
    // The lines the operation writes, after the test's folder for a name that starts with "/".
    std::vector<std::string> lines;
};

}  // namespace

TEST_F(not_regular_shell_files, AreRefusedWithTheirLinesAndKept) {
    const std::string in_folder = folder.path().string() + "/";
    const shell_case cases[] = {
        // A slot lists as damaged, so it is neither loaded nor deleted.
        {"savegame1.dat",
         [](lua_State*, const std::string&) {
             playcontroller_live live;
             const saveslot slot = live.get_saveslots()[0];
             return !slot.active && slot.corrupted;
         },
         {"* validate file fatal: file savegame1.dat is not a regular file",
          "! playcontroller live get fileslots: could not validate slot 0, setting inactive"}},
        {"savegame1.dat",
         [](lua_State* L, const std::string&) {
             playcontroller_live live;
             live.del_saveslot(0);
             luaL_dostring(L, "session_data = 7");
             return !live.save_saveslot(0, L);
         },
         {"* ofstream atomic close fatal: couldn't write ``/savegame1.dat'': ``/savegame1.dat'' "
          "is not a regular file, and it stays as it is",
          "* playcontroller live save saveslot fatal: couldn't write ``savegame1.dat''"}},
        {"savegame1.dat",
         [](lua_State* L, const std::string& in_folder) {
             read_saveslot_value(in_folder + "savegame1.dat", L);
             const bool empty = lua_isnil(L, -1);
             lua_pop(L, 1);
             return empty;
         },
         {}},
        {"lock",
         [](lua_State*, const std::string& in_folder) {
             user_folder_lock lock;
             return lock.take(in_folder) == user_folder_lock::outcome::unlockable;
         },
         {"! main warning: ``/lock'' is not a regular file; it is left as it is"}},
        {"usage_email.txt",
         [](lua_State*, const std::string&) {
             playcontroller_live live;
             return live.get_usage_email().empty();
         },
         {"! playcontroller live get usage email warning: ``/usage_email.txt'' is not a regular "
          "file; it is left as it is"}},
        {"list.txt",
         [](lua_State*, const std::string& in_folder) {
             std::vector<std::string> names;
             return !read_glob_list(in_folder + "list.txt", names) && names.empty();
         },
         {"* main: -glob list file ``/list.txt'' is not a regular file"}},
    };
    auto placed = [&](std::string line) {
        for (size_t at = 0; (at = line.find("``/", at)) != std::string::npos; at += 2)
            line.replace(at + 2, 1, in_folder);
        return line;
    };
    for (const bool pipe : {true, false}) {
        for (const shell_case& c : cases) {
            const fs::path path = folder.path() / c.file;
            if (pipe)
                ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
            else
                fs::create_symlink("/dev/zero", path);
            take_log();
            EXPECT_TRUE(c.refuses(L, in_folder)) << c.file;
            const std::vector<std::string> lines = take_log();
            for (const std::string& line : c.lines)
                EXPECT_TRUE(logged(lines, placed(line))) << c.file << ": " << placed(line);
            EXPECT_TRUE(pipe ? fs::is_fifo(path) : fs::is_symlink(path)) << c.file;
            EXPECT_FALSE(fs::exists(path.string() + ".part")) << c.file;
            fs::remove(path);
        }
    }
}
