// The calls that a load's new-game script makes through the controller: the recorder holds them
// apart and writes them ahead of the load, in nested_calls commands (a load that made none is
// written as it always was); the playback, which runs no new-game script, takes them as a skip
// does, so that the load and what follows it play in step. Damaged or cut ones end the playback
// as every damaged or cut command does. Every command a recorder writes is taken alike at the top
// level too, by a skip ahead and by -dumpreplay.
#include <gtest/gtest.h>

#include <initializer_list>
#include <sstream>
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
#include "util/filehelp.h"
#include "util/log.h"
#include "util/lua_value_record.h"

namespace {

using namespace playcontroller_replay_types;

// The global `session_data` as text, its keys sorted: a table read back from a record may list
// them in another order than the one the script made.
std::string session_text(lua_State* L) {
    luaL_dostring(L,
                  "local function text(v)\n"
                  "    if type(v) ~= 'table' then return tostring(v) end\n"
                  "    local keys = {}\n"
                  "    for k in pairs(v) do keys[#keys + 1] = k end\n"
                  "    table.sort(keys)\n"
                  "    for n, k in ipairs(keys) do keys[n] = k .. '=' .. text(v[k]) end\n"
                  "    return '{' .. table.concat(keys, ' ') .. '}'\n"
                  "end\n"
                  "return text(session_data)");
    const std::string text = lua_isstring(L, -1) ? lua_tostring(L, -1) : "(no text)";
    lua_pop(L, 1);
    return text;
}

// What a title asks around a load of the empty slot 3, each answer as a line.
std::vector<std::string> title_session(playcontroller& c, lua_State* L) {
    std::vector<std::string> answers;
    answers.push_back("email " + c.get_usage_email());
    c.set_usage_email("player@example.org");
    c.load_saveslot(2, L);
    answers.push_back("loaded " + session_text(L));
    answers.push_back(std::string("key ") + (c.get_key_state(SDLK_b) ? "held" : "up"));
    answers.push_back("email " + c.get_usage_email());
    return answers;
}

// The value record of the global `session_data`, or of the value of a Lua expression.
std::string value_record(lua_State* L, const std::string& expression = "session_data") {
    EXPECT_EQ(luaL_dostring(L, ("return " + expression).c_str()), 0);
    std::ostringstream bytes;
    fput_lua_object(L, -1, bytes);
    lua_pop(L, 1);
    return bytes.str();
}

struct nested_recording {
    const char* name;
    const char* newgame;
    // The stream the recorder writes, from the value record it wrote of the loaded value.
    std::string (*expected)(lua_State* L, const std::string& loaded);
};

void PrintTo(const nested_recording& row, std::ostream* out) {
    *out << row.name;
}

std::string title_start() {
    return stream_builder()
        .i(ct_get_usage_email)
        .s("")
        .i(ct_set_usage_email)
        .s("player@example.org")
        .bytes();
}

std::string title_end() {
    std::string bytes = stream_builder()
                            .i(ct_get_key_state)
                            .i(0)
                            .i(ct_get_usage_email)
                            .s("player@example.org")
                            .bytes();
    return bytes.substr(4);
}

std::string load_of_slot(int slot, const std::string& loaded) {
    return stream_builder().i(ct_load_saveslot).i(slot).bytes().substr(4) + loaded;
}

std::string nested(const std::string& calls) {
    return stream_builder().i(ct_nested_calls).i(static_cast<int>(calls.size())).bytes().substr(4) +
           calls;
}

const nested_recording nested_recordings[] = {
    // No call inside: the bytes every recording had before calls were held apart.
    {"NoCallInside", "session_data = {fresh = true}\n",
     [](lua_State*, const std::string& loaded) {
         return title_start() + load_of_slot(2, loaded) + title_end();
     }},
    {"TheEMailAndAKey",
     "session_data = {fresh = true, mail = get_usage_email(), key = get_key_state('b')}\n",
     [](lua_State*, const std::string& loaded) {
         const std::string calls = stream_builder()
                                       .i(ct_get_usage_email)
                                       .s("player@example.org")
                                       .i(ct_get_key_state)
                                       .i(0)
                                       .bytes()
                                       .substr(4);
         return title_start() + nested(calls) + load_of_slot(2, loaded) + title_end();
     }},
    // A load of another empty slot inside, which runs the script again: its call goes ahead of
    // it, inside the one nested_calls command of the outer load.
    {"ALoadInsideTheLoad",
     "if inner then session_data = {inner = get_usage_email()} return end\n"
     "inner = true load_saveslot(1) inner = false\n"
     "session_data = {fresh = true, deeper = session_data.inner, slots = #get_saveslots()}\n",
     [](lua_State* L, const std::string& loaded) {
         const std::string inner = value_record(L, "{inner = 'player@example.org'}");
         std::string calls = stream_builder().i(ct_get_usage_email).s("player@example.org").bytes();
         calls = calls.substr(4) + load_of_slot(0, inner) +
                 stream_builder()
                     .i(ct_get_saveslots)
                     .i(3)
                     .s("savegame1.dat")
                     .i(0)
                     .s("savegame2.dat")
                     .i(0)
                     .s("savegame3.dat")
                     .i(0)
                     .bytes()
                     .substr(4);
         return title_start() + nested(calls) + load_of_slot(2, loaded) + title_end();
     }},
};

class RecordingNestedCalls : public shell_fixture,
                             public testing::WithParamInterface<nested_recording> {
  protected:
    void SetUp() override {
        shell_fixture::SetUp();
        values.keep(control);
        values.set(playback_time_factor, 0.0);
    }

    // Records the title's session into `name` with the live controller as the scripts' own
    // controller; the answers it gave.
    std::vector<std::string> record(const std::string& name) {
        playcontroller_live live;
        playcontroller_record recorder;
        recorder.init(&live, folder.file(name));
        control = &recorder;
        std::vector<std::string> answers = title_session(recorder, L);
        control = nullptr;
        return answers;
    }

    // Plays `name` back as the title asks for it; the answers, and the lines it logged.
    std::vector<std::string> play(const std::string& name, std::vector<std::string>& log) {
        quit_flag = false;
        playcontroller_playback playback;
        EXPECT_EQ(playback.init(folder.file(name)), 0);
        control = &playback;
        run_lua("session_data = nil");
        std::vector<std::string> answers = title_session(playback, L);
        control = nullptr;
        log = take_log();
        return answers;
    }
};

TEST_P(RecordingNestedCalls, WritesThemAheadOfTheLoadAndPlaysInStep) {
    const nested_recording& row = GetParam();
    write("game/session_data_newgame.lua", row.newgame);
    const std::vector<std::string> recorded = record("nested.rpl");
    EXPECT_EQ(unpacked(folder.file("nested.rpl")), row.expected(L, value_record(L)));
    take_log();

    std::vector<std::string> log;
    EXPECT_EQ(play("nested.rpl", log), recorded);
    EXPECT_FALSE(quit_flag);
    for (const std::string& line : log) {
        EXPECT_EQ(line.find("error in"), std::string::npos) << line;
        EXPECT_EQ(line.find("fget lua object"), std::string::npos) << line;
    }
}

// The lengths of the nested_calls commands of a recorder's stream, in order.
std::vector<int> nested_lengths(const std::string& bytes) {
    std::vector<int> lengths;
    for (const replay_command& command : read_replay_commands(bytes).commands) {
        if (command.code != ct_nested_calls) continue;
        std::istringstream length(bytes.substr(command.offset + 4, 4));
        lengths.push_back(fget_int(length));
    }
    return lengths;
}

// Calls longer than one nested_calls command may carry go out in several, split between whole
// commands, and the playback takes each: a save of a value of 15 MB, then three loads of it.
TEST_F(RecordingNestedCalls, ALongRunOfCallsIsSplitAtTheLimit) {
    write("game/session_data_newgame.lua",
          "session_data = string.rep('x', 15000000)\n"
          "save_saveslot(1)\n"
          "for n = 1, 3 do load_saveslot(1) end\n"
          "session_data = {fresh = true}\n");
    const std::vector<std::string> recorded = record("split.rpl");
    const std::string bytes = unpacked(folder.file("split.rpl"));
    // The save's 12 bytes and two loads of 15,000,016 each, then the third load.
    EXPECT_EQ(nested_lengths(bytes), (std::vector<int>{12 + 2 * 15000016, 15000016}));
    take_log();
    std::vector<std::string> log;
    EXPECT_EQ(play("split.rpl", log), recorded);
    for (const std::string& line : log) EXPECT_EQ(line.find("error in"), std::string::npos) << line;
}

INSTANTIATE_TEST_SUITE_P(RecordingNestedCalls, RecordingNestedCalls,
                         testing::ValuesIn(nested_recordings),
                         [](const testing::TestParamInfo<nested_recording>& info) {
                             return std::string(info.param.name);
                         });

// A recording whose first frame loads slot 3 after its events, with `calls` as the nested
// calls of that load (the bytes after the nested_calls code), and reads a key; its second frame
// has no event.
struct nested_stream {
    std::string bytes;
    std::size_t block;     // where the nested_calls command starts
    std::size_t load_end;  // where the load's value record ends
};

nested_stream stream_with_calls(lua_State* L, const std::string& calls) {
    stream_builder b;
    b.i(ct_get_usage_email).s("").i(ct_randomize_game_seed).i(1).i(ct_get_saveslots).i(0);
    b.i(ct_start).i(ct_next_frame).d(0.02).i(ct_poll_event).i(0);
    const std::size_t block = b.bytes().size();
    b.i(ct_nested_calls);
    b.out << calls;
    b.i(ct_load_saveslot).i(2);
    b.out << value_record(L, "{fresh = true}");
    const std::size_t load_end = b.bytes().size();
    b.i(ct_get_key_state).i(1).i(ct_next_frame).d(0.02).i(ct_poll_event).i(0);
    return {b.bytes(), block, load_end};
}

// What a script inside a load may ask, and what only a damaged recording holds there (an event,
// a seed): each kind once. Its length first.
std::string every_nested_call(lua_State* L) {
    stream_builder calls;
    calls.i(ct_get_usage_email).s("a@b").i(ct_get_key_state).i(1);
    calls.i(ct_gl_render_mode).i(2).i(ct_gl_render_mode).i(0);
    calls.i(ct_load_saveslot).i(0);
    calls.out << value_record(L, "{x = 1}");
    calls.i(ct_poll_event).i(1).i(SDL_KEYDOWN).i(SDL_KEYDOWN).i(1).i(38).i(SDLK_b).i(0).i('b');
    calls.i(ct_get_saveslots).i(1).s("savegame1.dat").i(1);
    calls.i(ct_save_saveslot_answered).i(1).i(1).i(ct_del_saveslot).i(1);
    calls.i(ct_set_usage_email).s("x").i(ct_randomize_game_seed).i(77);
    const std::string bytes = calls.bytes().substr(4);
    return stream_builder().i(static_cast<int>(bytes.size())).bytes().substr(4) + bytes;
}

class PlaybackOfNestedCalls : public shell_fixture {
  protected:
    void SetUp() override {
        shell_fixture::SetUp();
        values.set(playback_time_factor, 0.0);
    }

    struct played {
        std::string loaded;  // the session data after the load
        bool key = false;    // the key read after it
        bool quit = false;   // quit_flag at the end
        std::vector<std::string> log;
    };

    // Plays `bytes` as a game asks for them: start-up, then two frames, the first of which loads
    // slot 3 after its events and reads a key.
    played play(const std::string& bytes) {
        write("nested.rpl", bytes);
        quit_flag = false;
        run_lua("session_data = nil");
        const int top = lua_gettop(L);
        played result;
        {
            playcontroller_playback c;
            EXPECT_EQ(c.init(folder.file("nested.rpl")), 0);
            c.get_usage_email();
            c.randomize_game_seed();
            c.get_saveslots();
            c.start();
            for (int frame = 0; frame < 2 && !quit_flag; ++frame) {
                c.next_frame();
                if (c.frame_past_recording()) break;
                SDL_Event event{};
                for (int n = 0; n < 50 && c.poll_event(&event); ++n) {
                }
                if (frame > 0) continue;
                c.load_saveslot(2, L);
                result.key = c.get_key_state(SDLK_b);
            }
        }
        EXPECT_EQ(lua_gettop(L), top);
        result.loaded = session_text(L);
        result.quit = quit_flag;
        result.log = take_log();
        return result;
    }
};

TEST_F(PlaybackOfNestedCalls, TakesEveryKindOfCallAndPlaysOnInStep) {
    const nested_stream stream = stream_with_calls(L, every_nested_call(L));
    const played whole = play(stream.bytes);
    EXPECT_EQ(whole.loaded, "{fresh=true}");
    EXPECT_TRUE(whole.key);
    EXPECT_FALSE(whole.quit);
    for (const std::string& line : whole.log) {
        EXPECT_EQ(line.find("error in"), std::string::npos) << line;
        EXPECT_EQ(line.find("damaged"), std::string::npos) << line;
        EXPECT_EQ(line.find("gl render mode"), std::string::npos) << line;
    }
}

// A cut anywhere is the recording's end, never damage: the load is made only when its value is
// whole, and a cut inside the nested calls (after the frame's events, so the frame runs) ends the
// recording at the load.
TEST_F(PlaybackOfNestedCalls, ACutAtEveryByteIsTheRecordingsEnd) {
    const nested_stream stream = stream_with_calls(L, every_nested_call(L));
    for (std::size_t cut = 4; cut < stream.bytes.size(); ++cut) {
        const played part = play(stream.bytes.substr(0, cut));
        EXPECT_TRUE(part.quit) << cut;
        EXPECT_EQ(part.loaded, cut >= stream.load_end ? "{fresh=true}" : "nil") << cut;
        for (const std::string& line : part.log)
            EXPECT_EQ(line.find("damaged"), std::string::npos) << cut << ": " << line;
        if (cut > stream.block + 4 && cut < stream.load_end) {
            EXPECT_TRUE(logged(part.log, "- --- found command (0), expected load_saveslot")) << cut;
        }
    }
}

// Each byte flipped in turn: the playback ends or plays on, with the Lua stack as it was, and
// reads nothing out of bounds (the sanitizers' build runs it too).
TEST_F(PlaybackOfNestedCalls, AFlippedByteEndsThePlaybackCleanly) {
    const nested_stream stream = stream_with_calls(L, every_nested_call(L));
    for (std::size_t at = 4; at < stream.bytes.size(); ++at) {
        std::string flipped = stream.bytes;
        flipped[at] = static_cast<char>(flipped[at] ^ 0xff);
        const played run = play(flipped);
        // A flip in the nested calls' length or in one of their codes is damage, named as such.
        if (at >= stream.block + 4 && at < stream.block + 12) {
            EXPECT_TRUE(run.quit) << at;
            EXPECT_NE(run.loaded, "{fresh=true}") << at;
        }
    }
}

struct damaged_calls {
    const char* name;
    std::string calls;  // what follows the nested_calls code
    const char* line;   // the line that names what went wrong
};

void PrintTo(const damaged_calls& row, std::ostream* out) {
    *out << row.name;
}

std::string ints(std::initializer_list<int> values) {
    stream_builder b;
    for (const int value : values) b.i(value);
    return b.bytes().substr(4);
}

const std::string damaged_length =
    "* playcontroller playback fatal: damaged replay, nested calls' length out of range or unlike "
    "their commands";

const damaged_calls damaged_rows[] = {
    {"LengthZero", ints({0, ct_get_key_state, 1}), damaged_length.c_str()},
    {"NegativeLength", ints({-8, ct_get_key_state, 1}), damaged_length.c_str()},
    // Longer than a recorder writes: damage, not the recording's end, wherever the file ends.
    {"LengthOverTheLimit", ints({max_nested_calls_bytes + 1, ct_get_key_state, 1}),
     damaged_length.c_str()},
    {"ACallLongerThanTheLength", ints({6, ct_get_key_state, 1}), damaged_length.c_str()},
    {"BytesLeftAfterTheCalls", ints({10, ct_get_key_state, 1}) + "xy", damaged_length.c_str()},
    {"NestedCallsInside", ints({16, ct_nested_calls, 8, ct_get_key_state, 1}),
     damaged_length.c_str()},
    {"AnUnknownCodeInside", ints({8, 99, 0}), damaged_length.c_str()},
    // The frame loop's own commands, which no call makes, and which would wait out their frames.
    {"AFrameEndInside", ints({12, ct_next_frame, 0, 0}), damaged_length.c_str()},
    {"AStartInside", ints({4, ct_start}), damaged_length.c_str()},
    {"ACodeOfZeroInside", ints({8, 0, 0}), damaged_length.c_str()},
    // A table of two pairs whose second pair the length leaves out.
    {"AValueCutByTheLength", ints({28, ct_load_saveslot, 0, 5, 2, 3, 0, 0}),
     damaged_length.c_str()},
    {"AHitCountOutOfRange", ints({8, ct_gl_render_mode, -5}),
     "* playcontroller playback fatal: damaged replay, pick hit count out of range"},
    {"AnEventFlagOutOfRange", ints({8, ct_poll_event, 2}),
     "* playcontroller playback fatal: damaged replay, event flag out of range"},
    {"ASlotCountOutOfRange", ints({8, ct_get_saveslots, 4}), damaged_length.c_str()},
    // Within the limit but past the file's end: the recording's end, where the load asks.
    {"ALengthPastTheEnd", ints({1000, ct_get_key_state, 1}),
     "- --- found command (0), expected load_saveslot"},
};

class DamagedNestedCalls : public PlaybackOfNestedCalls,
                           public testing::WithParamInterface<damaged_calls> {};

TEST_P(DamagedNestedCalls, EndThePlaybackWithTheirLine) {
    const damaged_calls& row = GetParam();
    const played run = play(stream_with_calls(L, row.calls).bytes);
    EXPECT_TRUE(logged(run.log, row.line));
    EXPECT_TRUE(run.quit);
    EXPECT_EQ(run.loaded, "nil");
    EXPECT_FALSE(run.key);
}

INSTANTIATE_TEST_SUITE_P(DamagedNestedCalls, DamagedNestedCalls, testing::ValuesIn(damaged_rows),
                         [](const testing::TestParamInfo<damaged_calls>& info) {
                             return std::string(info.param.name);
                         });

// -dumpreplay lists the nested calls at their own offsets, after the line of the nested_calls
// command and before the load that made them, within the range asked for.
TEST_F(PlaybackOfNestedCalls, DumpListsTheCallsAheadOfTheLoad) {
    const nested_stream stream =
        stream_with_calls(L, ints({16, ct_get_key_state, 0, ct_get_key_state, 1}));
    write("nested.rpl", stream.bytes);
    const long long block = static_cast<long long>(stream.block);
    for (const long long last : {block + 16, block + 1000}) {
        quit_flag = false;
        playcontroller_playback playback;
        ASSERT_EQ(playback.init(folder.file("nested.rpl")), 0);
        EXPECT_TRUE(playback.dump(stdout, block - 1, last));
        const std::vector<std::string> log = take_log();
        EXPECT_TRUE(logged(log, std::to_string(block) + ",nested_calls"));
        EXPECT_TRUE(logged(log, std::to_string(block + 8) + ",get_key_state"));
        EXPECT_TRUE(logged(log, std::to_string(block + 16) + ",get_key_state"));
        EXPECT_EQ(logged(log, std::to_string(block + 24) + ",load_saveslot"), last > block + 16);
        EXPECT_FALSE(logged(log, "! playcontroller playback: error in command stream, found 14"));
    }
}

// Each command a recorder writes, at the top level where the run asks for a key: the skip ahead
// performs it and reaches the key, and -dumpreplay lists it and goes on. The key read itself is
// what every row is followed by.
struct top_level_command {
    const char* name;
    std::string (*bytes)(lua_State* L);  // the command with its payload, without the release
    std::vector<std::string> listed;     // the names -dumpreplay gives its commands, in order
};

void PrintTo(const top_level_command& row, std::ostream* out) {
    *out << row.name;
}

const top_level_command top_level_commands[] = {
    {"ALoad",
     [](lua_State* L) {
         return ints({ct_load_saveslot, 0}) + value_record(L, "{x = 1}");
     },
     {"load_saveslot"}},
    {"AStart", [](lua_State*) { return ints({ct_start}); }, {"start"}},
    {"AFrame",
     [](lua_State*) {
         return stream_builder().i(ct_next_frame).d(0.02).i(ct_poll_event).i(0).bytes().substr(4);
     },
     {"next_frame", "poll_event"}},
    {"AnEvent",
     [](lua_State*) {
         return ints({ct_poll_event, 1, SDL_KEYDOWN, SDL_KEYDOWN, 1, 38, SDLK_b, 0, 'b'});
     },
     {"poll_event"}},
    {"ASeed",
     [](lua_State*) {
         return ints({ct_randomize_game_seed, 77});
     },
     {"randomize_game_seed"}},
    {"TheSlots",
     [](lua_State*) {
         return stream_builder().i(ct_get_saveslots).i(1).s("savegame1.dat").i(1).bytes().substr(4);
     },
     {"get_saveslots"}},
    {"ADeletion",
     [](lua_State*) {
         return ints({ct_del_saveslot, 1});
     },
     {"del_saveslot"}},
    {"ASaveWithoutItsAnswer",
     [](lua_State*) {
         return ints({ct_save_saveslot, 1});
     },
     {"save_saveslot"}},
    {"TheEMailSet",
     [](lua_State*) { return stream_builder().i(ct_set_usage_email).s("x").bytes().substr(4); },
     {"set_usage_email"}},
    {"TheEMail",
     [](lua_State*) { return stream_builder().i(ct_get_usage_email).s("a@b").bytes().substr(4); },
     {"get_usage_email"}},
    // OpenGL's selection pick of an explore update: the pass's hit count, then the end's.
    {"APick",
     [](lua_State*) {
         return ints({ct_gl_render_mode, 2, ct_gl_render_mode, 0});
     },
     {"command (12)", "command (12)"}},
    {"ASaveWithItsAnswer",
     [](lua_State*) {
         return ints({ct_save_saveslot_answered, 1, 1});
     },
     {"save_saveslot_answered"}},
    {"NestedCalls",
     [](lua_State*) {
         return ints({ct_nested_calls, 16, ct_gl_render_mode, 1, ct_randomize_game_seed, 3});
     },
     {"nested_calls", "command (12)", "randomize_game_seed"}},
};

class TopLevelCommand : public PlaybackOfNestedCalls,
                        public testing::WithParamInterface<top_level_command> {
  protected:
    // Start-up and a first frame without events, the row's command, the key read (held), then a
    // second frame without events; the offset where the row starts.
    std::string recording(std::size_t& row_at) {
        stream_builder b = first_frame();
        b.i(0);
        row_at = b.bytes().size();
        b.out << GetParam().bytes(L);
        b.i(ct_get_key_state).i(1).i(ct_next_frame).d(0.02).i(ct_poll_event).i(0);
        return b.bytes();
    }

    struct skipped {
        bool key = false;   // the key read after the first frame's events
        bool quit = false;  // quit_flag at the end
        std::vector<std::string> log;
    };

    // Plays `bytes` as a game that reads the key after the first frame's events, where the
    // recording holds the row's command first, then runs the second frame.
    skipped skip_through(const std::string& bytes) {
        write("top.rpl", bytes);
        quit_flag = false;
        const int top = lua_gettop(L);
        skipped result;
        {
            playcontroller_playback c;
            EXPECT_EQ(c.init(folder.file("top.rpl")), 0);
            c.get_usage_email();
            c.randomize_game_seed();
            c.get_saveslots();
            c.start();
            SDL_Event event{};
            for (int frame = 0; frame < 2 && !quit_flag; ++frame) {
                c.next_frame();
                if (c.frame_past_recording()) break;
                for (int n = 0; n < 50 && c.poll_event(&event); ++n) {
                }
                if (frame == 0) result.key = c.get_key_state(SDLK_b);
            }
        }
        EXPECT_EQ(lua_gettop(L), top);
        result.quit = quit_flag;
        result.log = take_log();
        return result;
    }

    struct listed {
        bool whole = false;  // what dump answered
        std::vector<std::string> log;
    };

    listed list(const std::string& bytes) {
        write("top.rpl", bytes);
        quit_flag = false;
        listed result;
        {
            playcontroller_playback playback;
            EXPECT_EQ(playback.init(folder.file("top.rpl")), 0);
            result.whole = playback.dump(stdout, -1, 1LL << 40);
        }
        result.log = take_log();
        return result;
    }
};

TEST_P(TopLevelCommand, IsSkippedThroughToTheCommandAskedFor) {
    std::size_t row_at = 0;
    const skipped run = skip_through(recording(row_at));
    EXPECT_TRUE(run.key);
    EXPECT_FALSE(run.quit);
    for (const std::string& line : run.log) {
        EXPECT_EQ(line.find("fatal"), std::string::npos) << line;
        EXPECT_EQ(line.find("warning"), std::string::npos) << line;
    }
}

TEST_P(TopLevelCommand, IsListedAndTheListingGoesOn) {
    std::size_t row_at = 0;
    const listed listing = list(recording(row_at));
    EXPECT_TRUE(listing.whole);
    // The names listed from the row on, and the lines that say where the listing stopped.
    std::vector<std::string> names, stops;
    for (const std::string& line : listing.log) {
        const std::size_t comma = line.find(',');
        if (line.find("error in command stream") != std::string::npos) stops.push_back(line);
        if (comma == std::string::npos || line.find_first_not_of("0123456789") != comma) continue;
        if (std::stoull(line.substr(0, comma)) >= row_at) names.push_back(line.substr(comma + 1));
    }
    std::vector<std::string> expected = GetParam().listed;
    for (const char* after : {"get_key_state", "next_frame", "poll_event"})
        expected.push_back(after);
    EXPECT_EQ(names, expected);
    // The recording's end, read as a code of 0, is where it stops.
    EXPECT_EQ(
        stops,
        (std::vector<std::string>{"! playcontroller playback: error in command stream, found 0"}));
}

// Cut at every byte from the row on, the recording ends the skip and the listing as its end,
// never as damage; with each byte flipped in turn, both end or go on with the Lua stack as it
// was, and read nothing out of bounds (the sanitizers' build runs it too).
TEST_P(TopLevelCommand, ACutOrAFlippedByteEndsCleanly) {
    std::size_t row_at = 0;
    const std::string bytes = recording(row_at);
    for (std::size_t at = row_at; at < bytes.size(); ++at) {
        const std::string cut = bytes.substr(0, at);
        const skipped run = skip_through(cut);
        EXPECT_TRUE(run.quit) << at;
        const listed listing = list(cut);
        EXPECT_TRUE(listing.whole) << at;
        for (const std::vector<std::string>* log : {&run.log, &listing.log})
            for (const std::string& line : *log)
                EXPECT_EQ(line.find("damaged"), std::string::npos) << at << ": " << line;

        std::string flipped = bytes;
        flipped[at] = static_cast<char>(flipped[at] ^ 0xff);
        skip_through(flipped);
        EXPECT_TRUE(list(flipped).whole) << at;
    }
}

INSTANTIATE_TEST_SUITE_P(TopLevelCommand, TopLevelCommand, testing::ValuesIn(top_level_commands),
                         [](const testing::TestParamInfo<top_level_command>& info) {
                             return std::string(info.param.name);
                         });

// A pick in the shut-down (the explore mode's close may ask for one) is what a shut-down asks, so
// after a data failure the frames' end reads it as the shut-down of a run that met the same
// failure, not as a run that went on, and the playback goes on to take it.
TEST_F(PlaybackOfNestedCalls, APickInTheShutDownIsTheShutDownsAfterADataFailure) {
    stream_builder b = first_frame();
    b.i(0).i(ct_gl_render_mode).i(3);
    write("shut.rpl", b.bytes());
    quit_flag = false;
    values.set(playback_stopped, false);
    values.keep(io_failure_flag);
    io_failure_flag = false;
    playcontroller_playback c;
    ASSERT_EQ(c.init(folder.file("shut.rpl")), 0);
    c.get_usage_email();
    c.randomize_game_seed();
    c.get_saveslots();
    c.start();
    c.next_frame();
    SDL_Event event{};
    EXPECT_FALSE(c.poll_event(&event));
    io_failure_flag = true;
    c.frames_ended_by_data_failure();
    EXPECT_FALSE(playback_stopped);
}

}  // namespace
