// How the real game reads a recording it cannot take as it is: a damaged or cut command met
// while looking ahead is named, never taken for a recording without frames; a long look ahead
// takes a quit. Each run waits for the game's own lines, never for a time.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <regex>
#include <string>
#include <vector>

#include "driven_game.h"
#include "guide_text.h"
#include "shell/playcontroller_replay_types.h"
#include "support/glob_bytes.h"
#include "support/replay_stream.h"
#include "support/temp_folder.h"

using testing::HasSubstr;
using testing::Not;

namespace {

using namespace playcontroller_replay_types;

const std::string no_frame =
    "- playcontroller playback: the recording holds no frame, so the playback ends before its "
    "first frame";
const std::string wait_page = "wait:- main: showing serious error screen";

void write_packed(const std::string& path, const std::string& bytes) {
    gzFile out = gzopen(path.c_str(), "wb9");
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(gzwrite(out, bytes.data(), static_cast<unsigned>(bytes.size())),
              static_cast<int>(bytes.size()));
    gzclose(out);
}

// The offsets of the commands of this name in the recording, as -dumpreplay lists them.
std::vector<long> offsets_of(const temp_folder& dir, const std::string& replay,
                             const std::string& name) {
    std::string listing;
    if (drive(dir, {}, listing, "-dumpreplay " + replay + " 0 2000000000") != 0) return {};
    std::vector<long> offsets;
    const std::regex command("([0-9]+)," + name);
    std::smatch found;
    for (const std::string& line : split_lines(listing))
        if (std::regex_match(line, found, command)) offsets.push_back(std::stol(found[1].str()));
    return offsets;
}

void put_int(std::string& bytes, long at, int value) {
    for (int i = 0; i < 4; ++i)
        bytes[static_cast<size_t>(at + i)] = static_cast<char>(value >> (8 * i));
}

// A game whose title lists the slots as it opens (its first frame's reset opens it), then goes
// on to the explore mode; the explore mode's first update includes the script "late", whose
// block is damaged when `damaged`; its fourth ends the game. Closing it lists the slots again.
void write_slot_game(const temp_folder& dir, bool damaged) {
    glob_bytes::archive data;
    data.add("game/title_ui.lua",
             "title_ui = {} function title_ui.close() end\n"
             "function title_ui.open() WARN('game: title slots ' .. #get_saveslots()) end\n"
             "function title_ui.update(dt) set_playmode('explore') end\n");
    data.add("game/explore.lua",
             "explore = {} function explore.init() end function explore.open() end\n"
             "updates = 0\n"
             "function explore.update(dt)\n"
             "    updates = updates + 1\n"
             "    if updates >= 4 then exit() end\n"
             "    if updates == 1 then include('late') end\n"
             "end\n"
             "function explore.close() WARN('game: slots ' .. #get_saveslots()) end\n");
    data.add("game/late.lua", "late = true\n");
    if (damaged) data.entries.back().checksum += 1;
    add_page_font(data);
    write_data_only_game(dir, data);
}

struct damaged_list {
    const char* name;
    bool after_failure;  // in the shut-down of a run whose frames ended on a data failure;
                         // else in the first frame's reset
    enum { count, name_length, cut } damage;
    std::string named;  // the line that names it
};

void PrintTo(const damaged_list& list, std::ostream* out) {
    *out << list.name;
}

class DamagedSlotList : public testing::TestWithParam<damaged_list> {
  protected:
    void SetUp() override {
        if (!can_drive()) GTEST_SKIP() << "xdotool and Xvfb are needed to drive the game";
    }
    temp_folder dir;
};

// A whole recording with one value of a slot list out of range, as one flipped byte makes it,
// or cut inside the list: its playback names the damage or the cut with its reader's line,
// once, and never says that the recording holds no frame.
TEST_P(DamagedSlotList, IsNamedWhereverTheLookAheadMeetsIt) {
    const damaged_list& list = GetParam();
    write_slot_game(dir, list.after_failure);
    const std::vector<std::string> failure_steps =
        list.after_failure ? std::vector<std::string>{wait_page, "key:Escape"}
                           : std::vector<std::string>{};
    std::string recorded;
    ASSERT_EQ(drive(dir, failure_steps, recorded, "-record replay.dat"), 0) << recorded;
    ASSERT_THAT(recorded, HasSubstr("! game: title slots 3\n"));
    ASSERT_THAT(recorded, HasSubstr("! game: slots 3\n"));
    std::string stream = unpacked(dir.file("replay.dat"));
    const std::vector<long> lists = offsets_of(dir, "replay.dat", "get_saveslots");
    // Start-up's, the reset's and the shut-down's.
    ASSERT_EQ(lists.size(), 3u) << stream.size();
    const long at = list.after_failure ? lists[2] : lists[1];
    switch (list.damage) {
        case damaged_list::count:
            put_int(stream, at + 4, 99);
            break;
        case damaged_list::name_length:
            put_int(stream, at + 8, 0x7fffff00);
            break;
        case damaged_list::cut:
            stream.resize(static_cast<size_t>(at + 12 + 5));
            break;
    }
    dir.write("damaged.dat", stream);

    std::string played;
    ASSERT_EQ(drive(dir, failure_steps, played, "-playback damaged.dat"), 0) << played;
    EXPECT_THAT(played, Not(HasSubstr(no_frame))) << played;
    const size_t named = played.find(list.named + "\n");
    ASSERT_NE(named, std::string::npos) << played;
    EXPECT_EQ(played.find(list.named + "\n", named + 1), std::string::npos) << played;
    if (!list.after_failure) {
        EXPECT_THAT(played, HasSubstr("! game: title slots 0\n")) << played;
    } else {
        EXPECT_THAT(played, HasSubstr("& unable to read/uncompress block for game/late.lua"));
        EXPECT_THAT(played, HasSubstr("! game: slots 0\n")) << played;
    }
}

const std::string damaged = "* playcontroller playback fatal: damaged replay, ";
const damaged_list damaged_lists[] = {
    {"CountAtTheReset", false, damaged_list::count, damaged + "save slot count out of range"},
    {"NameLengthAtTheReset", false, damaged_list::name_length,
     damaged + "save slot list cut short"},
    {"CutAtTheReset", false, damaged_list::cut, "- --- found command (0), expected get_saveslots"},
    {"CountAfterADataFailure", true, damaged_list::count, damaged + "save slot count out of range"},
    {"NameLengthAfterADataFailure", true, damaged_list::name_length,
     damaged + "save slot list cut short"},
    {"CutAfterADataFailure", true, damaged_list::cut,
     "- playcontroller playback: the recording ends where the run asks for get_saveslots, after "
     "a game data file failed to read"},
};

INSTANTIATE_TEST_SUITE_P(PlaybackReading, DamagedSlotList, testing::ValuesIn(damaged_lists),
                         [](const testing::TestParamInfo<damaged_list>& info) {
                             return std::string(info.param.name);
                         });

// A million recorded loads after the start: the look ahead over them, at start or after a data
// failure at start-up, which no frame and no key of the frame loop come between.
std::string loads_recording() {
    stream_builder stream;
    stream.i(ct_get_usage_email).s("").i(ct_randomize_game_seed).i(1).i(ct_get_saveslots).i(0);
    stream.i(ct_start);
    for (int load = 0; load < 1000000; ++load) stream.i(ct_load_saveslot).i(0).i(0);
    return stream.bytes();
}

struct look_stop {
    const char* name;
    bool after_failure;  // the look ahead after a data failure at start-up, else at start
};

void PrintTo(const look_stop& stop, std::ostream* out) {
    *out << stop.name;
}

class LongLookAhead : public testing::TestWithParam<look_stop> {
  protected:
    void SetUp() override {
        if (!can_drive()) GTEST_SKIP() << "xdotool and Xvfb are needed to drive the game";
    }
    temp_folder dir;
};

// A SIGTERM comes while start-up waits for the file "go", so that its quit waits in the game's
// queue when the look ahead begins: the look ahead takes it and ends there, long before the
// recording's end, and the playback is stopped. (The window has no name yet at that point, so
// no key can be sent to it there: the controller's tests push F12 into SDL's queue instead.)
TEST_P(LongLookAhead, TakesAQuit) {
    const look_stop& stop = GetParam();
    glob_bytes::archive data;
    // The page font, registered as add_page_font does, since this start-up script is the game's.
    data.add("data/font/white.png", asset_bytes::png(2, 2, 6, std::vector<uint8_t>(16, 255)));
    data.add("game/ui_init.lua",
             std::string("local square = {bearing_x = 0, bearing_y = 1, texcoord_x = 0,\n"
                         "    texcoord_y = 0, size_x = 1, size_y = 1, advance = 1}\n"
                         "ui.register_font('simple', {texture = 'data/font/white.png',\n"
                         "    pixelsize = 0.25, glyph_65 = square})\n") +
                 (stop.after_failure ? "include('late')\n" : "") +
                 "if not waited then\n"
                 "    waited = true\n"
                 "    WARN('game: waiting')\n"
                 "    local start = os.time()\n"
                 "    while not io.open('go') and os.time() < start + 60 do end\n"
                 "end\n");
    data.add("game/late.lua", "late = true\n");
    data.entries.back().checksum += 1;
    write_data_only_game(dir, data);
    write_packed(dir.file("replay.dat"), loads_recording());

    const std::vector<std::string> steps = {"wait:! game: waiting", "signal:TERM", "touch:go"};
    std::string played;
    ASSERT_EQ(drive(dir, steps, played, "-playback replay.dat"), 0) << played;
    played = game_trace(dir);
    EXPECT_THAT(played, HasSubstr("- playcontroller playback: stopped while looking ahead through "
                                  "the recording; it reads nothing more of it\n"))
        << played;
    EXPECT_THAT(played, Not(HasSubstr(no_frame)));
    EXPECT_THAT(played, Not(HasSubstr("the recording ends")));
    EXPECT_EQ(
        played.find("& unable to read/uncompress block for game/late.lua") != std::string::npos,
        stop.after_failure);
    EXPECT_THAT(played, HasSubstr("- main: got sdl quit command, stopping the playback\n"));
    EXPECT_THAT(played, HasSubstr("- main: exiting"));
}

const look_stop look_stops[] = {
    {"AtStart", false},
    {"AfterADataFailureAtStartUp", true},
};

INSTANTIATE_TEST_SUITE_P(PlaybackReading, LongLookAhead, testing::ValuesIn(look_stops),
                         [](const testing::TestParamInfo<look_stop>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
