#include <gtest/gtest.h>

#include "shell/globals.h"
#include "shell/playcontroller_live.h"
#include "shell/saveslot_file.h"
#include "shell_fixture.h"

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
