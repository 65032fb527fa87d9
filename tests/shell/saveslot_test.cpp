#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "shell/globals.h"
#include "shell/playcontroller_live.h"
#include "shell/save_recovery.h"
#include "shell/saveslot_file.h"
#include "shell_fixture.h"
#include "util/log.h"
#include "util/save_scope.h"
#include "util/save_transaction.h"

namespace {

using saveslot_test = shell_fixture;

std::string bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out += static_cast<char>(v);
    return out;
}

TEST_F(saveslot_test, NoFilesGiveThreeInactiveSlotsAndNoReport) {
    playcontroller_live live;
    const std::vector<saveslot> slots = live.get_saveslots();
    ASSERT_EQ(slots.size(), 3u);
    for (int n = 0; n < 3; ++n) {
        EXPECT_EQ(slots[n].filename, "savegame" + std::to_string(n + 1) + ".dat");
        EXPECT_FALSE(slots[n].active);
        EXPECT_FALSE(slots[n].corrupted);
    }
    EXPECT_TRUE(take_log().empty());
}

TEST_F(saveslot_test, WriteListAndLoadBack) {
    playcontroller_live live;
    run_lua("session_data = true");
    live.save_saveslot(1, L);
    EXPECT_EQ(read("savegame2.dat"),
              bytes({0x11, 0x22, 0x44, 0, 0x14, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}));
    EXPECT_TRUE(logged(take_log(),
                       "- playcontroller live save saveslot: saving session to ``savegame2.dat''"));
    run_lua("session_data = nil");
    live.save_saveslot(0, L);
    EXPECT_EQ(read("savegame1.dat").size(), 16u);

    run_lua("session_data = {name = 'hero', coins = 12, bag = {1, 2, 3}}");
    live.save_saveslot(2, L);
    run_lua("session_data = 'replaced'");
    const std::vector<saveslot> slots = live.get_saveslots();
    EXPECT_TRUE(slots[0].active && slots[1].active && slots[2].active);
    live.load_saveslot(2, L);
    EXPECT_EQ(lua_text("session_data.name .. session_data.coins .. #session_data.bag"), "hero123");
    live.load_saveslot(0, L);
    EXPECT_EQ(lua_text("session_data"), "nil");
}

TEST_F(saveslot_test, CorruptedFilesAreDetected) {
    playcontroller_live live;
    run_lua("session_data = {level = 4, name = 'somewhere'}");
    live.save_saveslot(0, L);
    const std::string good = read("savegame1.dat");
    struct row {
        std::string content;
        std::string line;
    };
    std::string flipped = good;
    flipped[20] ^= 0x40;
    const row rows[] = {
        {std::string(4, '\0'),
         "* validate file fatal: file savegame1.dat has mismatched magic number 0 vs expected "
         "4465169"},
        {"",
         "* validate file fatal: file savegame1.dat has mismatched magic number 0 vs expected "
         "4465169"},
        {good + "x", "* validate file fatal: file savegame1.dat has mismatched size " +
                         std::to_string(good.size() + 1) + " vs expected " +
                         std::to_string(good.size())},
        {good.substr(0, 8),
         "* validate file fatal: file savegame1.dat has mismatched size 8 vs "
         "expected " +
             std::to_string(good.size())},
    };
    for (const row& r : rows) {
        write("savegame1.dat", r.content);
        take_log();
        const saveslot slot = live.get_saveslots()[0];
        EXPECT_FALSE(slot.active);
        EXPECT_TRUE(slot.corrupted);
        const std::vector<std::string> log = take_log();
        EXPECT_TRUE(logged(log, r.line)) << r.line;
        EXPECT_TRUE(logged(
            log,
            "! playcontroller live get fileslots: could not validate slot 0, setting inactive"));
    }
    write("savegame1.dat", flipped);
    take_log();
    EXPECT_TRUE(live.get_saveslots()[0].corrupted);
    const std::vector<std::string> log = take_log();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log[0].rfind("* validate file fatal: file savegame1.dat has mismatched checksum ", 0),
              0u);

    // A corrupted slot is not deleted, only replaced by the next save.
    live.del_saveslot(0);
    EXPECT_TRUE(logged(take_log(), "* playcontroller live del saveslot fatal: slot 0isn't active"));
    EXPECT_TRUE(exists("savegame1.dat"));
    live.save_saveslot(0, L);
    EXPECT_TRUE(live.get_saveslots()[0].active);
    live.del_saveslot(0);
    EXPECT_FALSE(exists("savegame1.dat"));
}

TEST_F(saveslot_test, BadSlotNumbersAreRefused) {
    playcontroller_live live;
    run_lua("session_data = 5");
    for (int slot : {-1, 3, 1000, -2147483647 - 1}) {
        live.save_saveslot(slot, L);
        live.load_saveslot(slot, L);
        live.del_saveslot(slot);
        const std::vector<std::string> log = take_log();
        const std::string n = std::to_string(slot);
        EXPECT_TRUE(
            logged(log, "* playcontroller live save saveslot fatal: slot " + n + " out of range"));
        EXPECT_TRUE(
            logged(log, "* playcontroller live load saveslot fatal: slot " + n + " out of range"));
        EXPECT_TRUE(
            logged(log, "* playcontroller live del saveslot fatal: slot " + n + " out of range"));
    }
    EXPECT_FALSE(exists("savegame0.dat") || exists("savegame4.dat"));
    EXPECT_EQ(lua_text("session_data"), "5");
}

TEST_F(saveslot_test, NewGameRunsTheScriptEveryTime) {
    write("game/session_data_newgame.lua",
          "newgames = (newgames or 0) + 1\n"
          "session_data = {fresh = true, count = newgames}\n");
    playcontroller_live live;
    live.load_saveslot(0, L);
    EXPECT_TRUE(logged(take_log(),
                       "- playcontroller live: save slot is inactive, so loading "
                       "default session data"));
    EXPECT_EQ(lua_text("session_data.count"), "1");
    run_lua("session_data.fresh = false");
    live.load_saveslot(1, L);
    EXPECT_EQ(lua_text("session_data.count"), "2");
    EXPECT_EQ(lua_text("session_data.fresh"), "true");
}

TEST_F(saveslot_test, UnwritableSlotIsReportedAndOldFileStays) {
    playcontroller_live live;
    run_lua("session_data = 1");
    live.save_saveslot(0, L);
    const std::string old = read("savegame1.dat");
    // A folder in the way of the ".part" file makes the write fail.
    std::filesystem::create_directory(folder.path() / "savegame1.dat.part");
    run_lua("session_data = 2");
    take_log();
    live.save_saveslot(0, L);
    EXPECT_TRUE(logged(
        take_log(), "* playcontroller live save saveslot fatal: couldn't write ``savegame1.dat''"));
    EXPECT_EQ(read("savegame1.dat"), old);
}

// A slot's answer is what became of it: save_saveslot puts the frame's save so far in place
// before it answers. After a file of its frame failed, the frame's save replaces nothing, so
// it answers false at once, after its own line, and the slot keeps its file. Saved before the
// failure, the slot lands with its answer and the failed area file keeps its old one at the
// frame's end. With no failure the slot is in place when it answers and the area, saved
// after it, lands at the frame's end.
TEST_F(saveslot_test, ASlotAnswersWhatBecameOfItsFrameSaveSoFar) {
    namespace fs = std::filesystem;
    playcontroller_live live;
    process_values uses_live;  // puts the controller back before `live` goes
    uses_live.set(control, &live);
    values.keep(check_save_target);
    check_saves_against_places(user_folder);
    const struct {
        const char* why;
        bool linked_out;  // world/a is a link to a folder outside world/
        bool unwritable;  // a folder stands where the places file's part goes
    } failures[] = {
        // The save refuses the area's places file: start-up could not put it in place.
        {"an area folder linked out of world/", true, false},
        // The area's places file cannot be written.
        {"an area file that cannot be written", false, true},
        {"no failure", false, false},
    };
    // A case's outcome as text. The cases are checked after the loop: the next case's
    // take_log would take the failure messages of checks made in the loop with the log.
    const auto outcome = [](bool answer, bool slot_new_at_answer, bool slot_new, bool area_new,
                            bool said_not_saved, bool said_none_replaced) {
        const auto word = [](bool yes) { return yes ? "yes" : "no"; };
        return std::string("answer ") + word(answer) + ", slot new at the answer " +
               word(slot_new_at_answer) + ", slot new " + word(slot_new) + ", area file new " +
               word(area_new) + ", slot's not-saved line " + word(said_not_saved) +
               ", none-replaced line " + word(said_none_replaced);
    };
    std::vector<std::string> whys, seen, wanted;
    const std::string places = (fs::current_path() / "world/a/places.dat").string();
    for (const auto& f : failures)
        for (const bool slot_first : {true, false}) {
            whys.push_back(std::string(f.why) +
                           (slot_first ? ", slot saved before the area" : ", slot saved after"));
            const bool fails = f.linked_out || f.unwritable;
            // The old slot and the old area file, saved whole before the failure is set up.
            fs::remove_all("world");
            fs::remove_all("outside");
            fs::create_directories("world/a");
            run_lua(
                "session_data = {n = 0} save_saveslot(1)"
                " open_world() open_area('a', 6, 6) add_place('a', 'home') area_save('a')"
                " close_world()");
            const std::string old_slot = read("savegame1.dat");
            const std::string old_places = read("world/a/places.dat");
            if (f.linked_out) {
                fs::create_directory("outside");
                fs::rename("world/a", "outside/a");
                fs::create_directory_symlink(fs::current_path() / "outside/a", "world/a");
            }
            if (f.unwritable) fs::create_directory("world/a/places.dat.part");
            run_lua(
                "open_world() open_area('a', 6, 6) add_place('a', 'away') session_data = {n = 1}");
            take_log();
            bool slot_new_at_answer;
            {
                const save_scope frame;
                run_lua(slot_first ? "answer = save_saveslot(1) area_save('a')"
                                   : "area_save('a') answer = save_saveslot(1)");
                slot_new_at_answer = read("savegame1.dat") != old_slot;
            }
            const std::vector<std::string> log = take_log();
            seen.push_back(outcome(
                lua_text("answer") == "true", slot_new_at_answer, read("savegame1.dat") != old_slot,
                read("world/a/places.dat") != old_places,
                logged(log,
                       "* playcontroller live save saveslot fatal: ``savegame1.dat'' is not "
                       "saved: ``" +
                           places +
                           "'', saved before it in this frame, could not be written, so "
                           "none of the frame's files is replaced"),
                logged(log,
                       "* save transaction fatal: a file of the save couldn't be written, so "
                       "none of its files was replaced")));
            // The slot is in place when it answers true, before the frame ends.
            const bool answer = !fails || slot_first;
            wanted.push_back(outcome(answer, answer, answer, !fails, fails && !slot_first, fails));
            run_lua("close_world()");
        }
    for (size_t i = 0; i < whys.size(); ++i) EXPECT_EQ(seen[i], wanted[i]) << whys[i];
}

// A slot that cannot be written fails its frame's save as any file does: the area saved in
// the frame, before the slot or after it, is not replaced.
TEST_F(saveslot_test, ASlotThatCannotBeWrittenLeavesItsFrameFailed) {
    namespace fs = std::filesystem;
    playcontroller_live live;
    process_values uses_live;  // puts the controller back before `live` goes
    uses_live.set(control, &live);
    for (const char* frame_script :
         {"area_save('a') answer = save_saveslot(1)", "answer = save_saveslot(1) area_save('a')"}) {
        fs::remove_all("world");
        fs::remove_all("savegame1.dat.part");
        fs::create_directories("world/a");
        run_lua(
            "session_data = {n = 0} save_saveslot(1) open_world() open_area('a', 6, 6)"
            " add_place('a', 'home') area_save('a') close_world()");
        const std::string old_slot = read("savegame1.dat");
        const std::string old_places = read("world/a/places.dat");
        fs::create_directory("savegame1.dat.part");
        run_lua("open_world() open_area('a', 6, 6) add_place('a', 'away') session_data = {n = 1}");
        take_log();
        {
            const save_scope frame;
            run_lua(frame_script);
        }
        const std::vector<std::string> log = take_log();
        EXPECT_EQ(lua_text("answer"), "false") << frame_script;
        EXPECT_EQ(read("savegame1.dat"), old_slot) << frame_script;
        EXPECT_EQ(read("world/a/places.dat"), old_places) << frame_script;
        EXPECT_TRUE(logged(log,
                           "* save transaction fatal: a file of the save couldn't be written, so "
                           "none of its files was replaced"))
            << frame_script;
        run_lua("close_world()");
    }
}

// Once a data file failed to read, the game may be built from half-read data: no save of it
// lands and no slot is deleted for the rest of the run, each refused with its own line, and the
// files saved in a frame before the failure came are not put in place at its end either. Every
// file keeps its bytes.
TEST_F(saveslot_test, AfterADataFileFailedNothingOfTheGameIsSaved) {
    namespace fs = std::filesystem;
    playcontroller_live live;
    process_values uses_live;  // puts the controller back before `live` goes
    uses_live.set(control, &live);
    values.set(io_failure_message, std::string("unable to read block for world/x.dat"));
    const std::string every_save =
        "answer = save_saveslot(1) area_save('a') world_save() save_table('t.dat', {1})"
        " version = area_save_table_version('a') del_saveslot(1)";
    const std::string refused_slot = "``savegame1.dat'' is not saved",
                      refused_area = "area ``a'' is not saved",
                      refused_graph = "the gateway graph ``world/gateways.dat'' is not saved",
                      refused_table = "table ``t.dat'' is not saved",
                      refused_version = "a table version of area ``a'' is not saved",
                      refused_delete = "``savegame1.dat'' is not deleted",
                      refused_open = "the save that was open (2 files) is not saved";
    const struct {
        const char* name;
        bool in_frame;
        std::string before_failure, after_failure;
        std::vector<std::string> refused;  // in the order of their lines
    } rows[] = {
        {"failed before the frame's saves",
         true,
         "",
         every_save,
         {refused_slot, refused_area, refused_graph, refused_table, refused_version,
          refused_delete}},
        {"failed between the area and the slot",
         true,
         "area_save('a') world_save()",
         "answer = save_saveslot(1)",
         {refused_slot, refused_open}},
        {"failed after the frame's saves", true, "area_save('a') world_save()", "", {refused_open}},
        {"failed outside a frame",
         false,
         "",
         every_save,
         {refused_slot, refused_area, refused_graph, refused_table, refused_version,
          refused_delete}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        fs::remove_all("world");
        fs::create_directories("world/a");
        values.set(io_failure_flag, false);
        run_lua(
            "session_data = {n = 0} save_saveslot(1) open_world() open_area('a', 6, 6)"
            " add_place('a', 'home') area_save('a') world_save() close_world()");
        const std::string old_slot = read("savegame1.dat"), old_places = read("world/a/places.dat"),
                          old_graph = read("world/gateways.dat");
        run_lua(
            "open_world() open_area('a', 6, 6) add_place('a', 'away') world = {a = {data = {1}}}"
            " session_data = {n = 1} answer = nil version = nil");
        take_log();
        {
            std::optional<save_scope> frame;
            if (r.in_frame) frame.emplace();
            run_lua(r.before_failure);
            io_failure_flag = true;
            run_lua(r.after_failure);
        }
        std::vector<std::string> refused;
        for (const std::string& line : take_log())
            if (line.rfind("! save refused: ", 0) == 0) refused.push_back(line);
        std::vector<std::string> wanted;
        for (const std::string& what : r.refused)
            wanted.push_back(
                "! save refused: a game data file could not be read (unable to read block for "
                "world/x.dat), so " +
                what + ": a game built from half-read data must not replace a good save");
        EXPECT_EQ(refused, wanted);
        EXPECT_NE(lua_text("answer"), "true");
        EXPECT_EQ(read("savegame1.dat"), old_slot);
        EXPECT_EQ(read("world/a/places.dat"), old_places);
        EXPECT_EQ(read("world/gateways.dat"), old_graph);
        EXPECT_FALSE(fs::exists("t.dat"));
        EXPECT_FALSE(fs::exists("world/a/table_versions"));
        for (const auto& entry : fs::recursive_directory_iterator(folder.path()))
            EXPECT_NE(entry.path().extension(), ".part") << entry.path();
        io_failure_flag = false;
        run_lua("close_world()");
    }
}

// Outside a frame (at shut-down, in a tool) the slot is its own save, and it too answers
// after the rename: one that fails answers false.
TEST_F(saveslot_test, OutsideAFrameASlotWhoseRenameFailsAnswersFalse) {
    playcontroller_live live;
    run_lua("session_data = 1");
    // A folder that is not empty under the slot's name: the part cannot be renamed over it.
    write("savegame1.dat/kept", "kept");
    take_log();
    const bool answer = live.save_saveslot(0, L);
    const std::vector<std::string> log = take_log();
    EXPECT_FALSE(answer);
    EXPECT_TRUE(logged(log, "* save transaction fatal: couldn't put ``" +
                                (folder.path() / "savegame1.dat").string() +
                                "'' in place; it keeps what it held"));
    EXPECT_TRUE(
        logged(log, "* playcontroller live save saveslot fatal: couldn't write ``savegame1.dat''"));
    EXPECT_EQ(read("savegame1.dat/kept"), "kept");
}

TEST_F(saveslot_test, UsageEmailRoundTrip) {
    playcontroller_live live;
    EXPECT_EQ(live.get_usage_email(), "");
    live.set_usage_email("someone@example.org");
    EXPECT_EQ(get_track_usage_email(), "someone@example.org");
    EXPECT_EQ(read("usage_email.txt"), "someone@example.org\n");
    EXPECT_EQ(live.get_usage_email(), "someone@example.org");
    write("usage_email.txt", std::string(1500, 'a') + "\nsecond\n");
    EXPECT_EQ(live.get_usage_email(), std::string(999, 'a'));
}

}  // namespace
