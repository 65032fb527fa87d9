// A load whose session value is past one of the value record's bounds (its text, its values, its
// tables, its record's bytes) ends the recording there as a cut one: the file keeps every byte
// before the frame the load came in (before the outermost call in progress, in start-up) and
// nothing after, uncompressed; the log says so at once, right after the refusal's own line, and
// again at the end; and the playback plays every frame before the cut and ends where it was cut,
// with the cut's words.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "SDL.h"
#include "shell/globals.h"
#include "shell/playcontroller_live.h"
#include "shell/playcontroller_playback.h"
#include "shell/playcontroller_record.h"
#include "shell/playcontroller_replay_types.h"
#include "shell_fixture.h"
#include "support/replay_stream.h"

namespace {

using namespace playcontroller_replay_types;

// A clock that stands still and never waits: every frame lasts 0 s, so the bytes are known.
std::uint32_t still_ticks() {
    return 1000;
}
void no_delay(std::uint32_t) {}

// Where the session loads slot 3: after the second frame's events (where a frame held up to
// there would count as whole, and play), before the start, or in the shut-down after the last
// frame, after the slots' list.
enum load_place { in_a_frame, in_start_up, in_shut_down };

struct refused_value {
    const char* name;
    const char* newgame;  // game/session_data_newgame.lua
    const char* refusal;  // the value record's own line
    load_place load;
};

void PrintTo(const refused_value& row, std::ostream* out) {
    *out << row.name;
}

const refused_value refused_values[] = {
    {"TextPastItsBound", "session_data = {big = string.rep('v', 17000000)}\n",
     "* fput lua object fatal: more than 16777216 bytes of text, not writing", in_a_frame},
    {"ValuesPastTheirBound", "local t = {} for i = 1, 600000 do t[i] = true end session_data = t\n",
     "* fput lua object fatal: more than 1048576 values, not writing", in_a_frame},
    {"TablesPastTheirBound", "local t = {} for i = 1, 70000 do t[i] = {} end session_data = t\n",
     "* fput lua object fatal: more than 65536 tables, not writing", in_a_frame},
    // 16 MB of text and 200,000 numbered numbers (24 bytes each): within the bounds of text and
    // values, past the record's 20,000,000 bytes.
    {"RecordBytesPastTheirBound",
     "local t = {big = string.rep('v', 16000000)} for i = 1, 200000 do t[i] = i end\n"
     "session_data = t\n",
     "* fput lua object fatal: more than 20000000 bytes of record, not writing", in_a_frame},
    // Refused in a load inside the new-game script of the load the title made, after a call of
    // the script's own: nothing of that frame is kept either.
    {"InALoadInsideTheLoad",
     "if inner then session_data = {big = string.rep('v', 17000000)} return end\n"
     "get_usage_email()\n"
     "inner = true load_saveslot(1) inner = false\n"
     "session_data = {fresh = true}\n",
     "* fput lua object fatal: more than 16777216 bytes of text, not writing", in_a_frame},
    // Outside a frame, the answers before the load are kept, and play.
    {"InStartUp", "session_data = {big = string.rep('v', 17000000)}\n",
     "* fput lua object fatal: more than 16777216 bytes of text, not writing", in_start_up},
    {"InShutDown", "session_data = {big = string.rep('v', 17000000)}\n",
     "* fput lua object fatal: more than 16777216 bytes of text, not writing", in_shut_down},
    // There the cut falls before the outermost call, and what it held apart goes with it.
    {"InALoadInsideTheLoadInStartUp",
     "if inner then session_data = {big = string.rep('v', 17000000)} return end\n"
     "get_usage_email()\n"
     "inner = true load_saveslot(1) inner = false\n"
     "session_data = {fresh = true}\n",
     "* fput lua object fatal: more than 16777216 bytes of text, not writing", in_start_up},
};

class RecordingARefusedValue : public shell_fixture,
                               public testing::WithParamInterface<refused_value> {
  protected:
    void SetUp() override {
        shell_fixture::SetUp();
        values.keep(control);
        values.set(playback_time_factor, 0.0);
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        ASSERT_NE(SDL_SetVideoMode(64, 64, 0, 0), nullptr) << SDL_GetError();
    }
    void TearDown() override {
        SDL_Quit();
        shell_fixture::TearDown();
    }

    // A session as the game asks it: the e-mail, then the start, then three frames that each
    // poll their events and read a key, then the slots' list, with a load of slot 3 `where`.
    // The frames that ran whole, stopped at a playback's end.
    int session(playcontroller& c, load_place where) {
        c.get_usage_email();
        if (where == in_start_up) c.load_saveslot(2, L);
        c.start();
        int frames = 0;
        for (int frame = 1; frame <= 3 && !quit_flag; ++frame) {
            c.next_frame();
            if (c.frame_past_recording()) break;
            SDL_Event event{};
            while (c.poll_event(&event) && !quit_flag) {
            }
            if (frame == 2 && where == in_a_frame) c.load_saveslot(2, L);
            c.get_key_state(SDLK_b);
            if (quit_flag) break;
            c.frame_ended();
            ++frames;
        }
        c.get_saveslots();
        if (where == in_shut_down) c.load_saveslot(2, L);
        return frames;
    }
};

TEST_P(RecordingARefusedValue, EndsTheRecordingAsACutOne) {
    const refused_value& row = GetParam();
    write("game/session_data_newgame.lua", row.newgame);
    {
        playcontroller_live live(frame_clock{still_ticks, no_delay});
        playcontroller_record recorder;
        recorder.init(&live, folder.file("refused.rpl"));
        control = &recorder;
        EXPECT_EQ(session(recorder, row.load), 3);
        control = nullptr;
    }
    // Start-up's answers, and the whole frames before the load's, and the shut-down's before it.
    stream_builder kept;
    kept.i(ct_get_usage_email).s("");
    const int frames_kept = row.load == in_start_up ? 0 : row.load == in_a_frame ? 1 : 3;
    if (row.load != in_start_up) kept.i(ct_start);
    for (int frame = 0; frame < frames_kept; ++frame)
        kept.i(ct_next_frame).d(0).i(ct_poll_event).i(0).i(ct_get_key_state).i(0);
    if (row.load == in_shut_down) {
        kept.i(ct_get_saveslots).i(3);
        for (const char* slot : {"savegame1.dat", "savegame2.dat", "savegame3.dat"})
            kept.s(slot).i(0);
    }
    EXPECT_EQ(read("refused.rpl"), kept.bytes()) << "kept uncompressed, up to the load";
    const std::string size = std::to_string(kept.bytes().size());

    const std::vector<std::string> log = take_log();
    std::vector<std::string> said;  // the refusal's and the recording's lines, in order
    for (const std::string& line : log)
        if (line.find("fput lua object") != std::string::npos ||
            line.find("playcontroller record") != std::string::npos)
            said.push_back(line);
    ASSERT_EQ(said.size(), 3u) << testing::PrintToString(log);
    EXPECT_EQ(said[0], row.refusal);
    EXPECT_EQ(
        said[1].rfind("* playcontroller record fatal: a value of the run was past what ``", 0), 0u)
        << said[1];
    EXPECT_NE(said[1].find("'' can hold: the recording is cut short before it, at its first " +
                           size + " bytes, and records nothing more"),
              std::string::npos)
        << said[1];
    EXPECT_NE(
        said[2].find("'', a value of the run was past what a recording can hold: the "
                     "recording is cut short before it, the file holds its first " +
                     size + " bytes, kept uncompressed; a playback of it ends where it was cut"),
        std::string::npos)
        << said[2];
    // The refusal's line comes right before the recording's first.
    const auto refusal = std::find(log.begin(), log.end(), said[0]);
    ASSERT_NE(refusal + 1, log.end());
    EXPECT_EQ(*(refusal + 1), said[1]);

    quit_flag = false;
    run_lua("session_data = nil");
    int played = -1;
    {
        playcontroller_playback playback;
        ASSERT_EQ(playback.init(folder.file("refused.rpl")), 0);
        control = &playback;
        played = session(playback, row.load);
        control = nullptr;
    }
    EXPECT_EQ(played, frames_kept);
    EXPECT_TRUE(quit_flag);
    EXPECT_EQ(lua_text("session_data"), "nil");
    const std::vector<std::string> ended = take_log();
    const std::string expected = row.load == in_a_frame ? "next_frame" : "load_saveslot";
    EXPECT_TRUE(logged(ended, "- --- found command (0), expected " + expected))
        << testing::PrintToString(ended);
    EXPECT_TRUE(logged(ended,
                       "! playcontroller playback skip command fatal: error in command "
                       "stream, found 0"))
        << testing::PrintToString(ended);
}

INSTANTIATE_TEST_SUITE_P(RecordingARefusedValue, RecordingARefusedValue,
                         testing::ValuesIn(refused_values),
                         [](const testing::TestParamInfo<refused_value>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
