/*
 * Checks how the local data folder is picked from XDG_DATA_HOME and HOME, and what folders_open
 * creates and reports on a first run and a second run. scoped_env sets or unsets one variable for
 * a scope and restores the earlier state afterwards, so each table row and each test sees only its
 * own environment. The user_folder global is saved and restored by hand around folders_open.
 */
#include "shell/user_folder.h"

#include "shell/globals.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

namespace {

// Sets an environment variable for one scope and puts the old value back afterwards.
class scoped_env {
  public:
    scoped_env(const char* name, const char* value) : name(name) {
        // The old value is copied into a std::string because setenv and unsetenv may invalidate
        // the pointer getenv returned.
        if (const char* old_value = std::getenv(name)) old = old_value;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~scoped_env() {
        // An empty optional means the variable was unset before, so it is unset again instead of
        // being set to an empty string.
        if (old)
            setenv(name, old->c_str(), 1);
        else
            unsetenv(name);
    }
    // Copies are deleted so that each variable is restored exactly once.
    scoped_env(const scoped_env&) = delete;
    scoped_env& operator=(const scoped_env&) = delete;

  private:
    // Only the pointer is stored, so name must outlive this object; every caller here passes a
    // string literal.
    const char* name;
    std::optional<std::string> old;
};

}  // namespace

TEST(UserFolder, LocalDataFolderFollowsAnAbsoluteXdgDataHomeElseHome) {
    struct row {
        const char* xdg;
        const char* home;
        std::string expected;
    };
    // Only an absolute XDG_DATA_HOME is used; unset, empty and relative values all fall back to
    // HOME plus "/.local/share".
    const row rows[] = {
        {"/srv/data", "/home/someone", "/srv/data"},
        {nullptr, "/home/someone", "/home/someone/.local/share"},
        {"", "/home/someone", "/home/someone/.local/share"},
        {"relative/data", "/home/someone", "/home/someone/.local/share"},
    };
    for (const row& r : rows) {
        // Both guards live inside the loop body, so each row's variables are restored before the
        // next row sets its own.
        scoped_env xdg("XDG_DATA_HOME", r.xdg);
        scoped_env home("HOME", r.home);
        // The streamed text names the row that failed, showing "(unset)" for the null one.
        EXPECT_EQ(local_app_data_folder(), r.expected) << (r.xdg ? r.xdg : "(unset)");
    }
}

TEST(UserFolder, AFirstRunMakesTheWholeFolderChainAndReportsBothFolders) {
    temp_folder dir;
    scoped_env xdg("XDG_DATA_HOME", dir.path().c_str());
    // user_folder is a process global that folders_open overwrites, so it is put back at the end
    // of the test.
    std::string old_user_folder = user_folder;
    testing::internal::CaptureStdout();
    folders_open("ossaway");
    std::string out = testing::internal::GetCapturedStdout();
    std::string expected = dir.path().string() + "/Ossaway/2002/";
    EXPECT_EQ(user_folder, expected);
    EXPECT_TRUE(std::filesystem::is_directory(expected));
    // Exactly two lines must appear, the data folder before the user folder.
    EXPECT_EQ(out, "- folders open: data folder: " + data_folder +
                       "\n- folders open: user folder: " + expected + "\n");
    // A second run finds the folder and leaves it as it is.
    testing::internal::CaptureStdout();
    folders_open("ossaway");
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(std::filesystem::is_directory(expected));
    user_folder = old_user_folder;
}
