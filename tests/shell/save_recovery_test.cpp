// Start-up and a commit record that a killed run, a failed rename or another person left:
// only entries that name files the engine saves in the game's own folders are finished,
// the record is handled once, a later save never lends it a part, and the sweep removes
// only parts of files the engine saves.
#include "shell/save_recovery.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "support/temp_folder.h"
#include "util/filehelp.h"
#include "util/ofstream_atomic.h"
#include "util/save_record.h"
#include "util/save_scope.h"
#include "util/save_transaction.h"
#include "util/waiting_save_records.h"

using testing::HasSubstr;
using testing::Not;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;
namespace fs = std::filesystem;

namespace {

// The working folder holds world/; the per-user folder is user/; outside/ is neither.
class SaveRecovery : public testing::Test {
  protected:
    void SetUp() override {
        old_working_folder = fs::current_path();
        old_record = save_record_path;
        fs::current_path(dir.path());
        fs::create_directories(dir.file("world"));
        fs::create_directories(dir.file("user"));
        fs::create_directories(dir.file("outside"));
    }
    void TearDown() override {
        fs::current_path(old_working_folder);
        save_record_path = old_record;
    }

    std::string user_folder() const { return dir.file("user") + "/"; }
    // A record as this working folder's game writes it.
    void write_record(const std::vector<std::string>& targets) {
        std::ofstream record(dir.file("user/save_commit.dat"), std::ios::binary);
        write_save_record(record, {fs::current_path().string(), targets});
    }
    std::string recover() {
        CaptureStdout();
        recover_interrupted_saves(user_folder());
        return GetCapturedStdout();
    }
    bool exists(const std::string& name) const {
        return fs::exists(fs::symlink_status(dir.file(name)));
    }

    temp_folder dir;
    fs::path old_working_folder;
    std::string old_record;
};

int count_of(const std::string& log, const std::string& text) {
    int count = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++count;
    return count;
}

}  // namespace

// A run killed after the record was in place and two of three renames were done.
TEST_F(SaveRecovery, ARecordLeftByAKillIsFinishedAtStartUp) {
    const char* const files[] = {"world/a/places.dat", "world/gateways.dat", "user/savegame1.dat"};
    std::vector<std::string> targets;
    for (const char* name : files) targets.push_back(dir.file(name));
    write_record(targets);
    dir.write("world/a/places.dat", "new a");      // renamed before the kill
    dir.write("world/gateways.dat", "new graph");  // renamed before the kill
    dir.write("user/savegame1.dat", "old slot");
    dir.write("user/savegame1.dat.part", "new slot");  // not yet
    EXPECT_EQ(recover(),
              "- save transaction: finishing the save of 3 files that an interrupted run "
              "committed\n");
    EXPECT_EQ(dir.read("user/savegame1.dat"), "new slot");
    EXPECT_EQ(dir.read("world/a/places.dat"), "new a");
    EXPECT_FALSE(exists("user/savegame1.dat.part"));
    EXPECT_FALSE(exists("user/save_commit.dat"));
    EXPECT_EQ(recover(), "");  // nothing left to do
}

TEST_F(SaveRecovery, ADamagedRecordIsDroppedWithItsLine) {
    dir.write("user/save_commit.dat", "SAVE but not a record");
    dir.write("world/a/places.dat", "old a");
    dir.write("world/a/places.dat.part", "new a");
    EXPECT_THAT(recover(), HasSubstr("* save transaction fatal: the commit record ``" +
                                     dir.file("user/save_commit.dat") +
                                     "'' is damaged; its save is dropped\n"));
    EXPECT_FALSE(exists("user/save_commit.dat"));
    EXPECT_EQ(dir.read("world/a/places.dat"), "old a");
}

// A record copied from a friend's per-user folder, or written by hand: each entry is taken
// only when it names a file the engine saves, in world/ or the per-user folder, and its part
// is a plain file. Every other entry is dropped with one line and its files stay as they are.
TEST_F(SaveRecovery, OnlyEntriesForTheGamesOwnSavedFilesAreTaken) {
    fs::create_directories(dir.file("world/a"));
    fs::create_directory_symlink(dir.file("outside"), dir.file("world/link"));
    dir.write("outside/secret", "secret");
    struct entry_case {
        const char* what;
        std::string target;  // as the record names it
        std::string file;    // the file it should leave as `expected`
        bool taken;
        const char* dropped_why;  // the end of its "*" line when dropped
    };
    const std::string outside =
        "it lies outside the working folder's world/ and the per-user folder";
    const std::string no_kind = "it is no kind of file that a save writes";
    const std::vector<entry_case> cases = {
        {"an area's places", dir.file("world/a/places.dat"), "world/a/places.dat", true, ""},
        {"a save slot", dir.file("user/savegame2.dat"), "user/savegame2.dat", true, ""},
        {"an absolute path elsewhere", dir.file("outside/victim.dat"), "outside/victim.dat", false,
         outside.c_str()},
        {"\"..\" from the per-user folder", dir.file("user/../outside/savegame1.dat"),
         "outside/savegame1.dat", false, outside.c_str()},
        {"\"..\" from the world folder", dir.file("world/a/../../outside/places.dat"),
         "outside/places.dat", false, outside.c_str()},
        {"a linked folder in world/", dir.file("world/link/gateways2.stackmap"),
         "outside/gateways2.stackmap", false, outside.c_str()},
        {"an unknown kind in world/", dir.file("world/a/notes.txt"), "world/a/notes.txt", false,
         no_kind.c_str()},
        {"an unknown kind in the per-user folder", dir.file("user/trace.txt"), "user/trace.txt",
         false, no_kind.c_str()},
        {"a slot number past the slots", dir.file("user/savegame4.dat"), "user/savegame4.dat",
         false, no_kind.c_str()},
        {"a part that is a link", dir.file("world/a/ground.altimap"), "world/a/ground.altimap",
         false, "its part is not a plain file"},
        {"a folder that does not exist", dir.file("world/gone/places.dat"), "", false,
         "its folder does not exist"},
    };
    std::vector<std::string> targets;
    for (const entry_case& c : cases) {
        targets.push_back(c.target);
        if (c.file.empty()) continue;
        dir.write(c.file, "old");
        if (std::string(c.what) == "a part that is a link")
            fs::create_symlink(dir.file("outside/secret"), dir.file(c.file + ".part"));
        else
            dir.write(c.file + ".part", "new");
    }
    write_record(targets);
    const std::string log = recover();
    for (const entry_case& c : cases) {
        const std::string line = "* save transaction fatal: dropping ``" + c.target +
                                 "'' from the commit record: " + c.dropped_why + "\n";
        EXPECT_EQ(count_of(log, line), c.taken ? 0 : 1) << c.what << "\n" << log;
        if (!c.file.empty()) {
            EXPECT_EQ(dir.read(c.file), c.taken ? "new" : "old") << c.what;
        }
    }
    EXPECT_EQ(dir.read("outside/secret"), "secret");
    EXPECT_FALSE(fs::is_symlink(dir.file("world/a/ground.altimap")));
    EXPECT_FALSE(exists("world/a/ground.altimap.part"));  // a leftover of a saved file
    EXPECT_TRUE(exists("outside/victim.dat.part"));       // not the game's to remove
    EXPECT_FALSE(exists("user/save_commit.dat"));
}

// A record whose rename fails is handled once, at start-up, and never met again by an open;
// while it is left behind, a later save that a kill cuts off cannot lend it its part.
TEST_F(SaveRecovery, ARecordThatCannotBeFinishedNeverTakesALaterPart) {
    const std::string slot(48064, 's');
    dir.write("user/savegame1.dat", slot);
    dir.write("world/a/places.dat/in the way", "");  // a folder where the file should be
    save_transaction save;
    for (const char* name : {"world/a/places.dat", "user/savegame1.dat"}) {
        dir.write(std::string(name) + ".part", "new");
        save.add(dir.file(name));
    }
    save_record_path = dir.file("user/save_commit.dat");
    CaptureStdout();
    EXPECT_FALSE(save.commit());
    EXPECT_THAT(GetCapturedStdout(), HasSubstr("couldn't put ``" + dir.file("world/a/places.dat")));
    EXPECT_TRUE(exists("user/save_commit.dat"));  // for the next start to finish
    dir.write("user/savegame1.dat", slot);

    // An open of the area does not handle the record.
    settle_before_load(dir.file("world/a/"));
    EXPECT_TRUE(exists("user/save_commit.dat"));

    // A one-file save of the slot, killed after writing 100 bytes of its part.
    const pid_t child = fork();
    if (child == 0) {
        std::freopen("/dev/null", "w", stdout);
        auto* out = new ofstream_atomic(dir.file("user/savegame1.dat"));
        *out << std::string(100, 'c');
        out->flush();
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_EQ(fs::file_size(dir.file("user/savegame1.dat.part")), 100u);

    recover();
    EXPECT_EQ(dir.read("user/savegame1.dat"), slot);
    EXPECT_FALSE(exists("user/savegame1.dat.part"));
    EXPECT_FALSE(exists("user/save_commit.dat"));

    // A record still there at start-up whose rename fails is dropped all the same.
    write_record({dir.file("world/a/places.dat")});
    dir.write("world/a/places.dat.part", "new");
    EXPECT_THAT(recover(), HasSubstr("* save transaction fatal: couldn't put ``" +
                                     dir.file("world/a/places.dat") +
                                     "'' in place; it keeps what it holds\n"));
    EXPECT_FALSE(exists("user/save_commit.dat"));
    EXPECT_EQ(recover(), "");
}

// A game in another working folder starts while this folder's game has a record waiting, and
// saves the shared slot that the record names: the record gives the slot up and is written
// back in the form it was read in, so that this game's next start still knows it for its own
// and puts the rest of the save in place. Both forms are built from their bytes.
TEST_F(SaveRecovery, ARecordThatGivesAFileUpIsStillFinishedByItsOwner) {
    struct give_case {
        const char* what;
        bool older_form;         // the form before records named their folder
        bool names_the_area;     // besides the slot; without it the slot is the record's last file
        const char* area_after;  // what the owner's next start leaves in the area's file
    };
    const std::vector<give_case> cases = {
        {"the older form gives up one of its files", true, true, "new a"},
        // Its files all lie in the per-user folder, which every game shares: the other game's
        // start finishes it, and its own save of the slot then wins as a later save.
        {"the older form with only the slot", true, false, "old a"},
        {"the newer form gives up one of its files", false, true, "new a"},
        {"the newer form gives up its last file", false, false, "old a"},
    };
    const std::string owner = fs::current_path().string();
    fs::create_directories(dir.file("other/world"));
    for (const give_case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir.file("world/a"));
        dir.write("world/a/places.dat", "old a");
        dir.write("world/a/places.dat.part", "new a");
        dir.write("user/savegame2.dat", "old slot");
        dir.write("user/savegame2.dat.part", "new slot");
        std::vector<std::string> targets = {dir.file("user/savegame2.dat")};
        if (c.names_the_area) targets.insert(targets.begin(), dir.file("world/a/places.dat"));
        std::ostringstream bytes;
        fput_int(bytes, c.older_form ? 0x53415645 : 0x53415632);
        if (!c.older_form) fput_string(bytes, owner);
        fput_int(bytes, static_cast<int>(targets.size()));
        for (const std::string& target : targets) fput_string(bytes, target);
        const std::string record =
            c.older_form ? "user/save_commit.dat" : "user/" + save_record_name(owner);
        dir.write(record, bytes.str());

        fs::current_path(dir.file("other"));
        recover();
        {
            ofstream_atomic later(dir.file("user/savegame2.dat"));
            later << "later slot";
        }
        fs::current_path(owner);
        const std::string log = recover();
        EXPECT_THAT(log, Not(HasSubstr("damaged")));
        EXPECT_EQ(dir.read("world/a/places.dat"), c.area_after);
        EXPECT_EQ(dir.read("user/savegame2.dat"), "later slot");
        EXPECT_FALSE(exists(record));
        forget_waiting_records();
    }
}

// The sweep removes the parts of files the engine saves, which only a killed write leaves,
// and leaves every other file that ends in ".part": a script's own save_table file, a
// download, a file in a folder the engine does not save to.
TEST_F(SaveRecovery, TheSweepRemovesOnlyPartsOfSavedFiles) {
    const std::vector<std::pair<const char*, bool>> parts = {
        {"user/savegame2.dat.part", true},
        {"user/options.txt.part", true},
        {"user/save_commit.dat.part", true},
        {"world/gateways.dat.part", true},
        {"world/a/places.dat.part", true},
        {"world/a/ground.altimap.part", true},
        {"world/a/b/blocks.stackmap.part", true},
        {"world/a/table_versions/3.dat.part", true},
        {"world/keep.part", false},  // save_table("world/keep.part", t)
        {"world/a/notes.txt.part", false},
        {"world/a/table_versions/x.dat.part", false},
        {"world/places.dat.part", false},  // no area's folder
        {"user/download.zip.part", false},
        {"user/sub/savegame1.dat.part", false},
        {"outside/savegame1.dat.part", false},
    };
    for (const auto& [name, removed] : parts) dir.write(name, "bytes");
    fs::create_directories(dir.file("world/a/folder.altimap.part"));
    dir.write("user/options.txt", "kept");
    const std::string log = recover();
    for (const auto& [name, removed] : parts) EXPECT_EQ(exists(name), !removed) << name;
    EXPECT_TRUE(exists("world/a/folder.altimap.part"));
    EXPECT_EQ(dir.read("user/options.txt"), "kept");
    EXPECT_THAT(log, HasSubstr("savegame2.dat.part'' left by an interrupted write"));
}

// A hostile record of 100,000 entries, just under the record's cap: each is examined (the
// last one, a file of the save, is put in place), but only the first few are reported one by
// one; the rest are counted in one line, so the record cannot crowd the run out of the log.
TEST_F(SaveRecovery, AHostileRecordIsReportedInAFewLines) {
    dir.write("world/a/places.dat", "old");
    dir.write("world/a/places.dat.part", "new");
    std::vector<std::string> targets;
    for (int n = 0; n < 100000; ++n) targets.push_back("/" + std::to_string(10000 + n));
    targets.push_back(dir.file("world/a/places.dat"));
    write_record(targets);
    ASSERT_GT(fs::file_size(dir.file("user/save_commit.dat")), 1000000u);

    const std::string log = recover();
    const std::string dropped = "* save transaction fatal: dropping ``";
    EXPECT_EQ(count_of(log, "\n"), 12) << log.substr(0, 2000);
    EXPECT_EQ(count_of(log, dropped), 10);
    EXPECT_THAT(log, HasSubstr(dropped + "/10009'' from the commit record: it lies outside"));
    EXPECT_THAT(log, HasSubstr("* save transaction fatal: dropping 99990 more entries from the "
                               "commit record ``" +
                               dir.file("user/save_commit.dat") + "''\n"));
    EXPECT_EQ(dir.read("world/a/places.dat"), "new");
    EXPECT_FALSE(exists("user/save_commit.dat"));
}
