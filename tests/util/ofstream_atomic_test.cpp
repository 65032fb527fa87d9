/*
 * Checks ofstream_atomic, which writes into a file named like the target with ".part" added. On
 * close, on destruction or on a new open, it syncs that file, renames it over the target and syncs
 * the folder, so the target holds either its old bytes or all of the new ones. Tests work in a
 * temp_folder and read both names back. Failures are forced with a folder at the part's name, a
 * file_size_limit, a removed part or a replaced sync_to_disk hook, and the printed line is
 * captured. The save_record_path global is swapped to see which writer roles remove a leftover
 * commit record.
 */
#include "util/ofstream_atomic.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "support/file_size_limit.h"
#include "support/temp_folder.h"
#include "util/filehelp.h"
#include "util/save_transaction.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

TEST(OfstreamAtomic, DestructorPutsFileInPlace) {
    temp_folder dir;
    dir.write("t.txt", "old content");
    {
        ofstream_atomic out(dir.file("t.txt"), std::ios::out);
        out << "abc";
        out.flush();
        // Flushed bytes sit only in the part file; the target keeps its old content until the
        // writer is destroyed.
        EXPECT_EQ(dir.read("t.txt"), "old content");
        EXPECT_EQ(dir.read("t.txt.part"), "abc");
    }
    EXPECT_EQ(dir.read("t.txt"), "abc");
    // After the rename, no part file remains.
    EXPECT_FALSE(fexist(dir.file("t.txt.part")));
}

TEST(OfstreamAtomic, LineEndsAreSingleBytesAndLeftoverPartIsReplaced) {
    temp_folder dir;
    dir.write("t.txt.part", "left by a run that stopped");
    // A leftover part from an earlier run is overwritten, not appended to, and text mode still
    // writes each "\n" as a single byte.
    ofstream_atomic out(dir.file("t.txt"), std::ios::out);
    out << "a\nb\n";
    out.close();
    EXPECT_TRUE(out.good());
    EXPECT_EQ(dir.read("t.txt"), "a\nb\n");
    // A second close changes nothing on disk.
    out.close();
    EXPECT_EQ(dir.read("t.txt"), "a\nb\n");
}

TEST(OfstreamAtomic, OpenFinishesThePreviousFile) {
    temp_folder dir;
    ofstream_atomic out;
    out.open(dir.file("first"), std::ios::binary);
    out << "1";
    // Opening another name first puts the previous file in place, so first is complete before
    // second is written.
    out.open(dir.file("second"), std::ios::binary);
    EXPECT_EQ(dir.read("first"), "1");
    out << "2";
    out.close();
    EXPECT_EQ(dir.read("second"), "2");
}

TEST(OfstreamAtomic, Checksums) {
    temp_folder dir;
    dir.write("a", std::string("\x01\0\0\0\x02\0\0\0\x03", 9));
    dir.write("b", std::string("\xff\xff\xff\xff\x01\0\0\0", 8));
    // The expected values fit a sum of whole four-byte little-endian words from the offset on.
    // From 0 the sum is 1 + 2 = 3. From 4 only the 2 is a whole word, and the trailing 0x03 byte
    // counts for nothing. From 6 no whole word is left.
    EXPECT_EQ(ofstream_atomic::calculate_checksum(dir.file("a"), 0), 3);
    EXPECT_EQ(ofstream_atomic::calculate_checksum(dir.file("a"), 4), 2);
    EXPECT_EQ(ofstream_atomic::calculate_checksum(dir.file("a"), 6), 0);
    // An offset past the end or below zero gives 0, as does a missing file.
    EXPECT_EQ(ofstream_atomic::calculate_checksum(dir.file("a"), 100), 0);
    EXPECT_EQ(ofstream_atomic::calculate_checksum(dir.file("a"), -4), 0);
    // 0xffffffff plus 1 wraps to 0 in 32 bits.
    EXPECT_EQ(ofstream_atomic::calculate_checksum(dir.file("b"), 0), 0);
    EXPECT_EQ(ofstream_atomic::calculate_checksum(dir.file("missing"), 0), 0);
}

TEST(OfstreamAtomic, WriteChecksumAndClose) {
    temp_folder dir;
    ofstream_atomic out(dir.file("savegame1.dat"), std::ios::binary);
    fput_int(out, 0x00442211);
    fput_int(out, 28);
    fput_int(out, 0);
    fput_int(out, 0x7fffffff);
    fput_int(out, 5);
    fput_double(out, 0.5);
    // Stores at byte 8 the checksum of the bytes from 12 on, then puts the file in place; the
    // read-back below compares the two.
    out.write_checksum_and_close(8, 12);
    EXPECT_TRUE(out.good());
    EXPECT_FALSE(fexist(dir.file("savegame1.dat.part")));
    std::ifstream in(dir.file("savegame1.dat"), std::ios::binary);
    in.seekg(8);
    EXPECT_EQ(fget_int(in), ofstream_atomic::calculate_checksum(dir.file("savegame1.dat"), 12));
    // A nonzero checksum rules out a match between two zeros.
    EXPECT_NE(ofstream_atomic::calculate_checksum(dir.file("savegame1.dat"), 12), 0);

    // Already closed: the error line and no change on disk.
    CaptureStdout();
    // The second call finds the writer already closed, so it only prints a line.
    out.write_checksum_and_close(8, 12);
    EXPECT_EQ(GetCapturedStdout(), "* ofstream atomic write checksum and close: not open\n");
}

TEST(OfstreamAtomic, NeverOpenedChecksumCloseChangesNothing) {
    temp_folder dir;
    CaptureStdout();
    {
        ofstream_atomic out;
        out.write_checksum_and_close(8, 12);
    }
    EXPECT_EQ(GetCapturedStdout(), "* ofstream atomic write checksum and close: not open\n");
    // A writer that was never opened creates no file, neither a part nor a target.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// Every way of failing keeps the old file whole, leaves no ".part" file and reports what failed
// and why.
TEST(OfstreamAtomic, FailuresKeepTheOldFile) {
    // Each mode writes more than the failing step allows, then checks the printed line, the old
    // target and the part.
    enum failure { part_is_a_folder, write_past_size_limit, part_vanished, checksum_past_limit };
    // What failed, after the target's name.
    const auto failed = [](failure f, const std::string& part) {
        // Both size-limit modes fail in the write with EFBIG, so they share the default text.
        switch (f) {
            case part_is_a_folder:
                return "couldn't make ``" + part + "'' (Is a directory)";
            case part_vanished:
                return "couldn't sync ``" + part + "'' to the disk (No such file or directory)";
            default:
                return "couldn't write ``" + part + "'' (File too large)";
        }
    };
    for (failure f :
         {part_is_a_folder, write_past_size_limit, part_vanished, checksum_past_limit}) {
        temp_folder dir;
        dir.write("t.dat", "old");
        // A folder at the part's name cannot be opened as a file and is not removed, which the
        // last check expects.
        if (f == part_is_a_folder) std::filesystem::create_directory(dir.file("t.dat.part"));
        CaptureStdout();
        {
            ofstream_atomic out(dir.file("t.dat"), std::ios::binary);
            const std::string block(64 * 1024, 'x');
            if (f == write_past_size_limit || f == checksum_past_limit) {
                // The size limit in this scope makes writing the 64 KiB block fail with "File too
                // large".
                file_size_limit limit(4096);
                out << block;
                if (f == write_past_size_limit)
                    out.close();
                else
                    out.write_checksum_and_close(8, 12);
            } else {
                out << block;
                // Removing the part before the destructor closes the writer makes its sync fail
                // with ENOENT.
                if (f == part_vanished) std::filesystem::remove(dir.file("t.dat.part"));
            }
            // A vanished part is noticed only in the destructor's close, after this check, so that
            // stream need not have failed yet.
            EXPECT_TRUE(f == part_vanished || out.fail()) << f;
        }
        EXPECT_EQ(GetCapturedStdout(),
                  "* ofstream atomic close fatal: couldn't write ``" + dir.file("t.dat") +
                      "'': " + failed(f, dir.file("t.dat.part")) + ", the old file stays\n")
            << f;
        EXPECT_EQ(dir.read("t.dat"), "old") << f;
        // Only the folder survives at the part's name; every other failure removes the part.
        EXPECT_EQ(fexist(dir.file("t.dat.part")), f == part_is_a_folder) << f;
    }
}

namespace {

// Watches the writer's disk syncs: what each path held when it was synced, and whether
// the real sync is done or a failure is made up.
struct sync_call {
    std::string path;
    std::string target_content;  // the target file at the moment of the call
};
// Shared by the sync tests; SetUp clears these calls and the fail flag before each test.
std::vector<sync_call> sync_calls;
std::string watched_target;
bool fail_file_syncs = false;

int watching_sync(const std::string& path) {
    // The target is read at each sync to show whether the rename has happened yet.
    std::ifstream in(watched_target, std::ios::binary);
    sync_calls.push_back({path, std::string(std::istreambuf_iterator<char>(in), {})});
    // Only syncs of names ending in ".part" fail, with EIO, so folder syncs still go to the real
    // call.
    if (fail_file_syncs && path.size() > 5 && path.substr(path.size() - 5) == ".part") {
        errno = EIO;
        return -1;
    }
    return ofstream_atomic::fsync_path(path);
}

struct OfstreamAtomicSync : testing::Test {
    void SetUp() override {
        sync_calls.clear();
        fail_file_syncs = false;
        // The writer syncs through the replaceable sync_to_disk; TearDown restores fsync_path so
        // that other tests sync for real.
        ofstream_atomic::sync_to_disk = watching_sync;
    }
    void TearDown() override { ofstream_atomic::sync_to_disk = ofstream_atomic::fsync_path; }
};

}  // namespace

// The new bytes reach the disk before they take the target's name, and the rename is
// made durable by syncing the folder after it.
TEST_F(OfstreamAtomicSync, SyncsTheFileBeforeTheRenameAndTheFolderAfter) {
    for (bool with_checksum : {false, true}) {
        temp_folder dir;
        dir.write("savegame1.dat", "old");
        watched_target = dir.file("savegame1.dat");
        sync_calls.clear();
        {
            ofstream_atomic out(watched_target, std::ios::binary);
            out << std::string(16, 'n');
            // Without the checksum call, the destructor closes the writer; in both cases exactly
            // two syncs are expected.
            if (with_checksum) out.write_checksum_and_close(8, 12);
        }
        ASSERT_EQ(sync_calls.size(), 2u) << with_checksum;
        EXPECT_EQ(sync_calls[0].path, watched_target + ".part");
        // The part is synced while the target still holds the old bytes, so the new bytes reach
        // the disk before the rename.
        EXPECT_EQ(sync_calls[0].target_content, "old");
        // The folder, named with a trailing slash, is synced after the rename, when the target
        // already holds the new bytes.
        EXPECT_EQ(sync_calls[1].path, dir.path().string() + "/");
        EXPECT_EQ(sync_calls[1].target_content, dir.read("savegame1.dat"));
        EXPECT_EQ(dir.read("savegame1.dat").size(), 16u);
    }
}

TEST_F(OfstreamAtomicSync, AFailedFileSyncKeepsTheOldFile) {
    temp_folder dir;
    dir.write("options.txt", "old");
    watched_target = dir.file("options.txt");
    fail_file_syncs = true;
    CaptureStdout();
    {
        ofstream_atomic out(watched_target, std::ios::out);
        out << "new";
        out.close();
        EXPECT_TRUE(out.fail());
    }
    // The failed sync is reported with errno's text, Input/output error, and the old file stays.
    EXPECT_EQ(GetCapturedStdout(), "* ofstream atomic close fatal: couldn't write ``" +
                                       watched_target + "'': couldn't sync ``" + watched_target +
                                       ".part'' to the disk (Input/output error), the old file "
                                       "stays\n");
    EXPECT_EQ(dir.read("options.txt"), "old");
    // After the failed sync, the part is removed as well.
    EXPECT_FALSE(fexist(watched_target + ".part"));
}

// A ".part" left by a killed write is removed, never written through: here it is a link
// to another file, which must keep its content.
TEST(OfstreamAtomic, AStalePartIsRemovedNotWrittenThrough) {
    temp_folder dir;
    dir.write("other.txt", "not to be touched");
    // The stale part is a link to other.txt, so writing through it would change other.txt.
    std::filesystem::create_symlink(dir.file("other.txt"), dir.file("t.txt.part"));
    {
        ofstream_atomic out(dir.file("t.txt"), std::ios::out);
        out << "new";
    }
    EXPECT_EQ(dir.read("t.txt"), "new");
    EXPECT_EQ(dir.read("other.txt"), "not to be touched");
    // The target becomes a regular file holding the new bytes, not the link moved into place.
    EXPECT_FALSE(std::filesystem::is_symlink(dir.file("t.txt")));
}

// A commit record left behind is a save's business: a saved file's write drops it, a tool's
// output leaves it as it is. A file given up, of either kind, keeps the target and leaves no
// part.
TEST(OfstreamAtomic, AToolsOutputLeavesTheSaveRecordAndCanBeGivenUp) {
    temp_folder dir;
    const std::string old_record = save_record_path;
    // save_record_path is a global; it is pointed into the temp folder here and restored at the
    // end.
    save_record_path = dir.file("save_commit.dat");
    // The tool_output role keeps the commit record, while the saved_file role removes it even when
    // the write is discarded.
    for (const auto& [role, record_kept] : {std::pair{ofstream_atomic::role::tool_output, true},
                                            std::pair{ofstream_atomic::role::saved_file, false}}) {
        SCOPED_TRACE(record_kept);
        dir.write("save_commit.dat", "a record");
        dir.write("temp.glob", "old");
        CaptureStdout();
        ofstream_atomic out(dir.file("temp.glob"), role);
        out << "new";
        // Discarding gives up the write: the stream fails, the target keeps "old" and no part is
        // left.
        out.discard();
        // The captured output is dropped; only the files are checked.
        GetCapturedStdout();
        EXPECT_TRUE(out.fail());
        EXPECT_EQ(dir.read("temp.glob"), "old");
        EXPECT_FALSE(fexist(dir.file("temp.glob.part")));
        EXPECT_EQ(fexist(dir.file("save_commit.dat")), record_kept);
    }
    save_record_path = old_record;
}
