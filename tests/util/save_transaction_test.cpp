// Saves of several files land all together or not at all: a commit, a failed file, and the
// two moments a kill can leave behind (before the commit record, after it).
#include "util/save_transaction.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "support/temp_folder.h"
#include "util/filehelp.h"
#include "util/ofstream_atomic.h"
#include "util/save_record.h"
#include "util/save_scope.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// Each test gets a temporary folder holding three old files under world/ and user/, and the global
// save_record_path pointed inside it. TearDown puts the earlier path back so later tests see the
// global unchanged.
class SaveTransaction : public testing::Test {
  protected:
    void SetUp() override {
        old_record = save_record_path;
        // A successful commit must leave no record at this path, as the first test checks.
        save_record_path = dir.file("user/save_commit.dat");
        dir.write("world/a/places.dat", "old a");
        dir.write("world/gateways.dat", "old graph");
        dir.write("user/savegame1.dat", "old slot");
    }
    void TearDown() override { save_record_path = old_record; }

    // Writes a file of the save through the atomic writer joined to it.
    void write_joined(save_transaction& save, const std::string& name, const std::string& text) {
        // Passing &save joins the writer to the transaction, so when out is destroyed the text
        // goes to name.part beside the target rather than over it.
        ofstream_atomic out(dir.file(name), std::ios::out | std::ios::binary, &save);
        out << text;
    }
    bool exists(const std::string& name) const { return fexist(dir.file(name)); }

    temp_folder dir;
    std::string old_record;
};

// Targets in two folders and at two depths, so one commit moves files across several directories.
const char* const files[] = {"world/a/places.dat", "world/gateways.dat", "user/savegame1.dat"};

}  // namespace

TEST_F(SaveTransaction, FilesWaitBesideTheirTargetsUntilTheCommitPutsThemAllInPlace) {
    save_transaction save;
    for (const char* name : files) write_joined(save, name, std::string("new ") + name);
    for (const char* name : files) {
        // Only the first four characters are compared, because every old file starts with "old ".
        EXPECT_EQ(dir.read(name).substr(0, 4), "old ") << name;
        EXPECT_TRUE(exists(std::string(name) + ".part")) << name;
    }
    // A path ending in "/" asks whether any joined file lies inside that folder; without the slash
    // it names a file, and no joined file is called world/a.
    EXPECT_TRUE(save.holds(dir.file("world/a/")));
    EXPECT_TRUE(save.holds(dir.file("world/gateways.dat")));
    EXPECT_FALSE(save.holds(dir.file("world/b/")));
    EXPECT_FALSE(save.holds(dir.file("world/a")));  // a file of that name, not the folder
    EXPECT_TRUE(save.commit());
    for (const char* name : files) {
        EXPECT_EQ(dir.read(name), std::string("new ") + name);
        EXPECT_FALSE(exists(std::string(name) + ".part")) << name;
    }
    // After commit every target holds its new text, no .part is left, the record is removed and
    // the transaction is empty.
    EXPECT_FALSE(exists("user/save_commit.dat"));
    EXPECT_TRUE(save.empty());
}

TEST_F(SaveTransaction, AFileWrittenTwiceLandsOnceWithItsLastText) {
    save_transaction save;
    write_joined(save, "world/gateways.dat", "first");
    // Both writes name the same target; the commit must succeed and keep only the later text.
    write_joined(save, "world/gateways.dat", "second");
    EXPECT_TRUE(save.commit());
    EXPECT_EQ(dir.read("world/gateways.dat"), "second");
}

TEST_F(SaveTransaction, OneFileThatCannotBeWrittenKeepsEveryOldFile) {
    save_transaction save;
    write_joined(save, "world/a/places.dat", "new a");
    // The folder world/missing is never created, so this file cannot be written; commit then
    // returns false, keeps all three old files and logs the fatal line on stdout.
    write_joined(save, "world/missing/places.dat", "cannot be made");
    write_joined(save, "world/gateways.dat", "new graph");
    CaptureStdout();
    EXPECT_FALSE(save.commit());
    const std::string log = GetCapturedStdout();
    EXPECT_THAT(log, testing::HasSubstr("* save transaction fatal: a file of the save couldn't be "
                                        "written, so none of its files was replaced"));
    EXPECT_EQ(dir.read("world/a/places.dat"), "old a");
    EXPECT_EQ(dir.read("world/gateways.dat"), "old graph");
    // The .part files that were written are deleted too, so a failed save leaves nothing beside
    // its targets.
    EXPECT_FALSE(exists("world/a/places.dat.part"));
    EXPECT_FALSE(exists("world/gateways.dat.part"));
    EXPECT_TRUE(save.empty());
}

TEST_F(SaveTransaction, ADiscardedSaveLeavesNoPart) {
    {
        // Leaving scope without commit discards the save: its .part is deleted and the old file
        // stays.
        save_transaction save;
        write_joined(save, "world/a/places.dat", "new a");
    }
    EXPECT_EQ(dir.read("world/a/places.dat"), "old a");
    EXPECT_FALSE(exists("world/a/places.dat.part"));
}

TEST(SaveRecord, ReadsWhatWasWrittenAndRefusesDamage) {
    // A record holds a folder and absolute target paths; writing then reading must return both
    // fields unchanged.
    const save_record record = {"/home/player/game", {"/a/b.dat", "/c.dat"}};
    std::ostringstream out;
    ASSERT_TRUE(write_save_record(out, record));
    const std::string good = out.str();
    save_record read;
    std::istringstream whole(good);
    ASSERT_TRUE(read_save_record(whole, read));
    EXPECT_EQ(read.folder, record.folder);
    EXPECT_EQ(read.targets, record.targets);

    // The form written before records named their folder reads with no folder.
    const size_t targets_at = 8 + record.folder.size();
    std::ostringstream magic_without_folder;
    fput_int(magic_without_folder, 0x53415645);
    // The older form is the magic followed straight by the count and paths, with no folder field.
    std::istringstream older(magic_without_folder.str() + good.substr(targets_at));
    ASSERT_TRUE(read_save_record(older, read));
    EXPECT_EQ(read.folder, "");
    EXPECT_EQ(read.targets, record.targets);
    // Written again, it keeps that form: the newer form takes no empty folder.
    std::ostringstream older_again;
    // An empty folder makes the writer choose the older form, so the bytes must equal the older
    // input exactly.
    ASSERT_TRUE(write_save_record(older_again, read));
    EXPECT_EQ(older_again.str(), older.str());

    // Rewrites only the 4-byte target count at targets_at, keeping every other byte of the good
    // record.
    auto with_count = [&](int count) {
        std::ostringstream o;
        fput_int(o, count);
        return good.substr(0, targets_at) + o.str() + good.substr(targets_at + 4);
    };
    auto written = [](const save_record& r) {
        std::ostringstream o;
        write_save_record(o, r);
        return o.str();
    };
    const std::vector<std::pair<const char*, std::string>> damaged = {
        {"empty", ""},
        {"other magic", "XXXX" + good.substr(4)},
        {"cut inside a path", good.substr(0, good.size() - 2)},
        {"cut inside the folder", good.substr(0, 10)},
        {"bytes after the last path", good + "x"},
        {"no targets", with_count(0)},
        {"negative count", with_count(-1)},
        {"count past the bytes", with_count(1 << 30)},
        {"more targets than stored", with_count(3)},
        {"a relative path", written({"/home", {"world/gateways.dat"}})},
        {"an empty path", written({"/home", {""}})},
        {"a relative folder", written({"home", {"/c.dat"}})},
        {"an empty folder", good.substr(0, 4) + std::string(4, '\0') + good.substr(targets_at)},
    };
    // Every damaged form must make the reader return false.
    for (const auto& [what, bytes] : damaged) {
        std::istringstream in(bytes);
        EXPECT_FALSE(read_save_record(in, read)) << what;
    }

    // The writer keeps to the reader's cap: a record just past 1 MiB is not written at all.
    const std::string long_path = "/" + std::string(1000, 'p');
    // Each path is 1001 bytes; stored like the folder with a 4-byte length, 1044 of them take
    // 1,049,220 bytes, past the 1,048,576 of 1 MiB, while 1043 take 1,048,215 and fit with the
    // header.
    save_record too_long = {"/w", std::vector<std::string>(1044, long_path)};
    std::ostringstream refused;
    EXPECT_FALSE(write_save_record(refused, too_long));
    // A refused record writes no bytes at all, not a partial record.
    EXPECT_EQ(refused.str(), "");
    too_long.targets.pop_back();
    std::ostringstream fits;
    ASSERT_TRUE(write_save_record(fits, too_long));
    std::istringstream reread(fits.str());
    EXPECT_TRUE(read_save_record(reread, read));
}

// Scopes nest: only the outermost commits, and a load of a file the open save holds puts
// the save in place first, while a load of another file leaves it open.
TEST_F(SaveTransaction, ScopesGatherASaveAndALoadOfItsFilesSettlesIt) {
    {
        const save_scope frame;
        {
            const save_scope area_save;
            // open_save() returns the open transaction, joining the writer to it; when area_save
            // ends the file still waits, because frame is the outermost scope.
            ofstream_atomic out(dir.file("world/a/places.dat"), std::ios::out | std::ios::binary,
                                open_save());
            out << "new a";
        }
        EXPECT_EQ(dir.read("world/a/places.dat"), "old a");
        settle_before_load(dir.file("world/b/"));
        EXPECT_EQ(dir.read("world/a/places.dat"), "old a");
        settle_before_load(dir.file("world/a/"));
        EXPECT_EQ(dir.read("world/a/places.dat"), "new a");
        // After settling, open_save() still yields a transaction while frame is open, so this
        // write also waits for frame to end.
        ofstream_atomic out(dir.file("world/gateways.dat"), std::ios::out | std::ios::binary,
                            open_save());
        out << "new graph";
        // Closing the writer only stages the .part; the target changes when the outermost scope
        // ends.
        out.close();
        EXPECT_EQ(dir.read("world/gateways.dat"), "old graph");
    }
    EXPECT_EQ(dir.read("world/gateways.dat"), "new graph");
    // With every scope closed there is no open save.
    EXPECT_EQ(open_save(), nullptr);
}
