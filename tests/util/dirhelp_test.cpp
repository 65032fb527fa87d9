/*
 * Tests the path helpers: splitting a path at its last separator, reducing "name/.." pairs, making
 * chains of folders and listing the plain files of a folder. Each test works inside a temp_folder
 * and checks the results against the filesystem and against the reports printed to standard
 * output.
 */
#include "util/dirhelp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "support/temp_folder.h"
#include "util/filehelp.h"

TEST(Dirhelp, PathPieces) {
    // With no separator the part before is empty and the part after is the whole name; a trailing
    // separator stays with the part before, leaving the part after empty.
    EXPECT_EQ(extract_before_last("name", '/'), "");
    EXPECT_EQ(extract_after_last("name", '/'), "name");
    EXPECT_EQ(extract_before_last("a/b/", '/'), "a/b/");
    EXPECT_EQ(extract_after_last("a/b/", '/'), "");
    EXPECT_EQ(extract_before_last("data/sound/step.wav", '/'), "data/sound/");
    EXPECT_EQ(extract_after_last("data/sound/step.wav", '/'), "step.wav");
}

TEST(Dirhelp, ReducePath) {
    // The rows show one "name/.." pair removed per call ("x/a/b/../../c" keeps "a/.."), a pair at
    // the start of the path kept, and "." and "//" left untouched.
    const std::pair<const char*, const char*> rows[] = {
        {"a/b/../c", "a/c"},   {"x/a/b/../../c", "x/a/../c"},  {"a/../b", "a/../b"},
        {"../a", "../a"},      {"a/./b//c/..", "a/./b//c/.."}, {"", ""},
        {"x/y/z/../", "x/y/"},
    };
    for (const auto& [path, reduced] : rows) EXPECT_EQ(reduce_path(path), reduced) << path;
}

TEST(Dirhelp, MkdirRecurse) {
    temp_folder dir;
    std::string root = dir.path().string() + "/";
    EXPECT_EQ(mkdir_recurse(root + "a/b/c/"), 0);
    EXPECT_TRUE(std::filesystem::is_directory(root + "a/b/c"));
    // Making a chain that already exists succeeds again, and the empty path returns 0 as well.
    EXPECT_EQ(mkdir_recurse(root + "a/b/c/"), 0);
    EXPECT_EQ(mkdir_recurse(""), 0);
    // Only the folder part of a file path is made, never the file; a name with no folder part
    // returns 0.
    EXPECT_EQ(mkdir_file_dir(root + "d/e/file.txt"), 0);
    EXPECT_TRUE(std::filesystem::is_directory(root + "d/e"));
    EXPECT_FALSE(fexist(root + "d/e/file.txt"));
    EXPECT_EQ(mkdir_file_dir("no_folder_part"), 0);
}

TEST(Dirhelp, MkdirRecurseRefusesPlainFileInTheWay) {
    temp_folder dir;
    std::string root = dir.path().string() + "/";
    dir.write("a/b", "file");
    testing::internal::CaptureStdout();
    // A plain file at the full path gives -1 and a fatal report naming the path it stopped at.
    EXPECT_EQ(mkdir_recurse(root + "a/b"), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "* mkdir recurse fatal: can't make " + root +
                                                          "a/b because " + root +
                                                          "a/b exists and isn't a dir\n");
    // A file in the middle of the path is in the way too.
    testing::internal::CaptureStdout();
    EXPECT_EQ(mkdir_recurse(root + "a/b/c/"), -1);
    // Here the report names the prefix with its trailing slash, "a/b/", where the walk met the
    // file.
    EXPECT_NE(testing::internal::GetCapturedStdout().find("because " + root + "a/b/ exists"),
              std::string::npos);
}

TEST(Dirhelp, DirFilenames) {
    temp_folder dir;
    dir.write("one.txt", "1");
    dir.write("two.dat", "2");
    dir.write("sub/three", "3");
    std::vector<std::string> names{"kept"};
    // Names are appended after "kept", and the sub folder is not listed; the sort starts at index
    // 1 because the listing order is not fixed.
    get_dir_filenames(dir.path().string() + "/", names);
    std::sort(names.begin() + 1, names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"kept", "one.txt", "two.dat"}));

    testing::internal::CaptureStdout();
    get_dir_filenames(dir.file("missing/"), names);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "* get dir filenames fatal: couldn't opendir " + dir.file("missing/") + "\n");
    // A folder that can't be opened adds nothing, so the earlier three names remain.
    EXPECT_EQ(names.size(), 3u);
}
