// A playback of a recording cut or damaged anywhere, on the real playback controller and real
// files: a command whose payload the recording's end cuts off is that end, said once with the
// lines a cut right before the command gives, a frame that the recording holds only in part
// ends it at the frame's start, and nothing past the cut is answered, saved, deleted or loaded. A
// look ahead through the recording tells a clean end from a command it cannot read, which is played
// up to and named by its reader, and takes the player's stop.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>

#include "SDL.h"
#include "shell/globals.h"
#include "shell/playcontroller_live.h"
#include "shell/playcontroller_playback.h"
#include "shell/playcontroller_record.h"
#include "shell_fixture.h"
#include "support/playback_end_lines.h"
#include "support/playback_slot_lines.h"
#include "support/replay_stream.h"
#include "util/filehelp.h"
#include "util/key_names.h"
#include "util/log.h"

namespace {

class playback_cut_test : public shell_fixture {
  protected:
    void SetUp() override {
        shell_fixture::SetUp();
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER), 0) << SDL_GetError();
        ASSERT_NE(SDL_SetVideoMode(64, 64, 0, 0), nullptr) << SDL_GetError();
        sdl_key_map_init("qwerty");
        playback_time_factor = 0;
    }
    void TearDown() override {
        SDL_Quit();
        shell_fixture::TearDown();
    }

    // The files of the per-user folder and their bytes, the replays left out.
    std::map<std::string, std::string> slot_files() {
        std::map<std::string, std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
            const std::string name = entry.path().filename().string();
            if (name.rfind("savegame", 0) == 0) files[name] = read(name);
        }
        return files;
    }

    // The unpacked stream of a recording.
    std::string unpacked(const std::string& replay) {
        playcontroller_playback unpack;
        EXPECT_EQ(unpack.init(folder.file(replay)), 0);
        return read(replay + ".raw");
    }

    // Each recorded command's offset and name, as -dumpreplay lists them.
    std::vector<std::pair<long long, std::string>> listing(const std::string& replay) {
        take_log();
        {
            playcontroller_playback playback;
            EXPECT_EQ(playback.init(folder.file(replay)), 0);
            playback.dump(stdout, -1, 1LL << 40);
        }
        quit_flag = false;
        std::vector<std::pair<long long, std::string>> commands;
        for (const std::string& line : take_log()) {
            const size_t comma = line.find(',');
            if (comma == std::string::npos || line.find_first_not_of("0123456789") != comma)
                continue;
            commands.emplace_back(std::stoll(line.substr(0, comma)), line.substr(comma + 1));
        }
        return commands;
    }
};

// Frames that read keys and the mouse: a key, a motion and a button each frame.
void push_frame_events() {
    SDL_Event key{};
    key.key.type = SDL_KEYDOWN;
    key.key.state = SDL_PRESSED;
    key.key.keysym.scancode = 38;
    key.key.keysym.sym = SDLK_a;
    key.key.keysym.unicode = 'a';
    SDL_PushEvent(&key);
    SDL_Event motion{};
    motion.motion.type = SDL_MOUSEMOTION;
    motion.motion.state = 1;
    motion.motion.x = 30;
    motion.motion.y = 20;
    motion.motion.xrel = -3;
    motion.motion.yrel = 4;
    SDL_PushEvent(&motion);
    SDL_Event button{};
    button.button.type = SDL_MOUSEBUTTONDOWN;
    button.button.button = 1;
    button.button.state = SDL_PRESSED;
    button.button.x = 31;
    button.button.y = 22;
    SDL_PushEvent(&button);
}

constexpr int frames = 3;

// The game's calls from start-up through its frames, in the frame loop's order: the frame's
// time, an update that reads the mouse and a key, the frame's events; `push` while recording
// live. The frames that ran, each past its time.
int play_frames(playcontroller& c, bool push) {
    c.get_usage_email();
    c.randomize_game_seed();
    c.get_saveslots();
    c.start();
    int ran = 0;
    for (int frame = 0; frame < frames && !quit_flag; ++frame) {
        c.next_frame();
        if (c.frame_past_recording()) break;
        ++ran;
        if (push) push_frame_events();
        int x = 0, y = 0;
        c.get_mouse_state(&x, &y);
        c.get_key_state(SDLK_LEFT);
        SDL_Event e{};
        for (int n = 0; n < 50 && c.poll_event(&e); ++n) e = SDL_Event{};
    }
    return ran;
}

// What a shut-down was answered.
struct shut_down_answers {
    size_t slots = 0;
    bool saved = false;
    std::string session;  // session_data after the load, as text
};

// A shut-down that lists the slots, saves slot 0, deletes slot 1 and loads slot 0.
shut_down_answers shut_down(playcontroller& c, lua_State* L) {
    shut_down_answers answers;
    answers.slots = c.get_saveslots().size();
    answers.saved = c.save_saveslot(0, L);
    c.del_saveslot(1);
    c.load_saveslot(0, L);
    // The text of the loaded list's third value, or of session_data itself.
    luaL_dostring(L,
                  "local s = session_data\n"
                  "if type(s) == 'table' then s = type(s.inner) == 'table' and\n"
                  "    type(s.inner.list) == 'table' and s.inner.list[3] end\n"
                  "return tostring(s)");
    answers.session = lua_isstring(L, -1) ? lua_tostring(L, -1) : "?";
    lua_pop(L, 1);
    return answers;
}

const std::string skip_fatal =
    "! playcontroller playback skip command fatal: error in command stream, found 0";

// A recording cut at every byte of its shut-down and of one frame that reads keys and the
// mouse, and flipped at every byte of its shut-down. A cut inside a command is met as the
// recording's end there, and a cut anywhere in a frame (a kill while the recorder wrote it out)
// as the end at the frame's start, which runs none of it: no slot call past it is answered, no
// file changes, session_data stays as it was, and the cut's lines are said once.
TEST_F(playback_cut_test, ACutInsideACommandIsTheRecordingsEnd) {
    run_lua("session_data = {n = 7, inner = {list = {1, 2, 'three'}, flag = true}}");
    {
        playcontroller_live live;
        playcontroller_record record;
        record.init(&live, folder.file("whole.rpl"));
        play_frames(record, true);
        const shut_down_answers recorded = shut_down(record, L);
        ASSERT_TRUE(recorded.saved);
        ASSERT_EQ(recorded.session, "three");
        ASSERT_EQ(recorded.slots, 3u);
    }
    const std::string whole = unpacked("whole.rpl");
    const auto commands = listing("whole.rpl");
    // The shut-down's commands, and the second frame's.
    std::vector<std::pair<long long, std::string>> shut, frame;
    int frames_seen = 0;
    for (const auto& command : commands) {
        if (command.second == "next_frame") ++frames_seen;
        if (frames_seen == 2) frame.push_back(command);
        if (frames_seen == frames && command.second == "get_saveslots") shut.push_back(command);
        if (!shut.empty() && command.first > shut.front().first) shut.push_back(command);
    }
    ASSERT_EQ(shut.size(), 4u);
    ASSERT_GE(frame.size(), 6u);  // next_frame, the key, three events, the end of the events
    const long long shut_start = shut.front().first;
    const long long frame_start = frame.front().first;
    const long long frame_end = frame.back().first + 8;  // the events' end: code and flag
    const long long save_end = shut[2].first, delete_end = shut[3].first;
    const long long end = static_cast<long long>(whole.size());
    const int top = lua_gettop(L);
    const auto files = slot_files();

    // The recorded command holding this offset.
    const auto command_at = [&](long long offset) {
        std::string name;
        for (const auto& command : commands)
            if (command.first <= offset) name = command.second;
        return name;
    };

    std::vector<long long> cuts;
    for (long long cut = shut_start; cut < end; ++cut) cuts.push_back(cut);
    for (long long cut = frame_start; cut < frame_end; ++cut) cuts.push_back(cut);
    for (const long long cut : cuts) {
        SCOPED_TRACE("cut at " + std::to_string(cut) + " in " + command_at(cut));
        write("cut.rpl", whole.substr(0, static_cast<size_t>(cut)));
        quit_flag = playback_stopped = false;
        playcontroller_playback playback;
        ASSERT_EQ(playback.init(folder.file("cut.rpl")), 0);
        take_log();
        const int ran = play_frames(playback, false);
        const bool in_frame = cut < shut_start;
        EXPECT_EQ(quit_flag, in_frame);
        EXPECT_EQ(ran, in_frame ? 1 : frames);
        // The game's exit() ends its frames and runs the shut-down.
        quit_flag = true;
        run_lua("session_data = 'kept'");
        const shut_down_answers answers = shut_down(playback, L);
        const std::vector<std::string> lines = take_log();

        const bool list_whole = !in_frame && cut >= shut[1].first;
        EXPECT_EQ(answers.slots, list_whole ? 3u : 0u);
        EXPECT_EQ(answers.saved, !in_frame && cut >= save_end);
        EXPECT_EQ(answers.session, !in_frame && cut >= end ? "three" : "kept");
        const int recorded =
            in_frame ? 0 : (cut >= save_end) + (cut >= delete_end) + (cut >= end ? 1 : 0);
        EXPECT_EQ(playback_slot_lines_of(lines),
                  playback_slot_lines({{"save", 0}, {"del", 1}, {"load", 0}}, recorded));
        std::vector<std::string> alarms;
        for (const std::string& line : lines)
            if (line.rfind("* ", 0) == 0 || line.find("fatal") != std::string::npos ||
                line.rfind("- --- found", 0) == 0)
                alarms.push_back(line);
        if (in_frame)
            EXPECT_EQ(alarms, (std::vector<std::string>{
                                  "- --- found command (0), expected next_frame", skip_fatal}));
        else
            EXPECT_EQ(alarms, std::vector<std::string>{});
        EXPECT_EQ(lua_gettop(L), top);
        EXPECT_EQ(slot_files(), files);
    }

    // A flipped byte anywhere in the shut-down ends the playback cleanly, without touching a
    // file; the sanitizer build shows that nothing is read out of bounds.
    for (long long at = shut_start; at < end; ++at) {
        for (const unsigned char flip : {0xff, 0x01, 0x40}) {
            SCOPED_TRACE("flip at " + std::to_string(at));
            std::string damaged = whole;
            damaged[static_cast<size_t>(at)] ^= static_cast<char>(flip);
            write("flipped.rpl", damaged);
            quit_flag = playback_stopped = false;
            playcontroller_playback playback;
            ASSERT_EQ(playback.init(folder.file("flipped.rpl")), 0);
            play_frames(playback, false);
            quit_flag = true;
            shut_down(playback, L);
            take_log();
            EXPECT_EQ(lua_gettop(L), top);
            EXPECT_EQ(slot_files(), files);
        }
    }
}

// A frame whose events an event cut short (it switched the play mode, and the frame loop hands
// no more events to the mode it left) ends without the poll that finds none. Where the recording
// ends after such a frame, between two commands, the frame looks like one that a kill during its
// write cut there: in a recording the recorder compressed, which it did only after writing every
// frame whole, the frame runs and the shut-down gets its recorded answer; the same bytes left
// uncompressed, as a killed run leaves them, end the playback at the frame's start.
TEST_F(playback_cut_test, AFrameWhoseEventsEndedEarlyIsWholeInACompressedRecording) {
    // The frame's answers, or an empty list where it did not run.
    const auto frame = [](playcontroller& c, bool push) {
        std::vector<std::string> answers;
        c.start();
        c.next_frame();
        if (c.frame_past_recording()) return answers;
        if (push) push_frame_events();
        answers.push_back(c.get_key_state(SDLK_LEFT) ? "left held" : "left up");
        SDL_Event e{};
        // The first event switched the play mode: no more polls.
        if (c.poll_event(&e)) answers.push_back("event " + std::to_string(e.type));
        return answers;
    };
    std::vector<std::string> recorded;
    {
        playcontroller_live live;
        playcontroller_record record;
        record.init(&live, folder.file("early.rpl"));
        recorded = frame(record, true);
        record.frame_ended();
        ASSERT_TRUE(record.save_saveslot(0, L));
    }
    ASSERT_EQ(recorded.size(), 2u);
    write("early_raw.rpl", unpacked("early.rpl"));
    for (const bool compressed : {true, false}) {
        SCOPED_TRACE(compressed ? "compressed" : "uncompressed");
        quit_flag = playback_stopped = false;
        playcontroller_playback playback;
        ASSERT_EQ(playback.init(folder.file(compressed ? "early.rpl" : "early_raw.rpl")), 0);
        take_log();
        EXPECT_EQ(frame(playback, false), compressed ? recorded : std::vector<std::string>{});
        quit_flag = true;
        EXPECT_EQ(playback.save_saveslot(0, L), compressed);
        std::vector<std::string> alarms;
        for (const std::string& line : take_log())
            if (line.rfind("- --- found", 0) == 0 || line.find("fatal") != std::string::npos)
                alarms.push_back(line);
        const std::vector<std::string> cut_at_the_frame = {
            "- --- found command (0), expected next_frame", skip_fatal};
        EXPECT_EQ(alarms, compressed ? std::vector<std::string>{} : cut_at_the_frame);
    }
}

// A recording the recorder compressed, cut at every byte of its compressed form or with any one
// byte flipped. A stream that ends early plays as its unpacked bytes do uncompressed: the same
// frames, answers and lines, so a cut inside a frame runs none of that frame, and a cut before
// the frames' end is named once. A flipped one is refused as damaged, or plays as its unpacked
// bytes.
TEST_F(playback_cut_test, ACompressedRecordingCutOrFlippedPlaysAsItsUnpackedBytes) {
    run_lua("session_data = {n = 7}");
    {
        playcontroller_live live;
        playcontroller_record record;
        record.init(&live, folder.file("whole.rpl"));
        play_frames(record, true);
        ASSERT_TRUE(shut_down(record, L).saved);
    }
    const std::string packed = read("whole.rpl");
    ASSERT_EQ(packed.compare(0, 2, "\x1f\x8b"), 0);
    const std::string whole = ::unpacked(folder.file("whole.rpl"));
    // Where the last frame's events end: a cut past it meets the shut-down, whose slot calls
    // name the end instead (see ACutInsideACommandIsTheRecordingsEnd).
    std::size_t frames_end = 0;
    for (std::size_t length = whole.size(); length > 0 && frames_end == 0; --length)
        if (!frames_held(whole.substr(0, length)).part) frames_end = length;
    ASSERT_EQ(frames_held(whole.substr(0, frames_end)).whole, static_cast<std::size_t>(frames));
    const int top = lua_gettop(L);
    // The frames that a playback of `bytes` runs, -1 when it is refused, and its lines.
    const auto play = [&](const std::string& bytes) {
        write("changed.rpl", bytes);
        quit_flag = playback_stopped = false;
        take_log();
        int ran = -1;
        {
            playcontroller_playback playback;
            if (playback.init(folder.file("changed.rpl")) == 0) {
                ran = play_frames(playback, false);
                quit_flag = true;
                run_lua("session_data = 'kept'");
                shut_down(playback, L);
            }
        }
        return std::make_pair(ran, take_log());
    };
    for (size_t at = 0; at < packed.size(); ++at) {
        for (const bool flip : {false, true}) {
            SCOPED_TRACE((flip ? "flip at " : "cut at ") + std::to_string(at));
            std::string changed = packed.substr(0, at);
            if (flip) {
                changed = packed;
                changed[at] = static_cast<char>(changed[at] ^ 0x40);
            }
            write("changed.rpl", changed);
            const std::string bytes = ::unpacked(folder.file("changed.rpl"));
            const auto compressed = play(changed);
            if (flip && compressed.first < 0) continue;
            EXPECT_EQ(compressed, play(bytes));
            EXPECT_EQ(lua_gettop(L), top);
            if (flip) continue;
            // A file of one byte is no gzip stream to the reader, which takes it as it is.
            EXPECT_TRUE(whole.compare(0, bytes.size(), bytes) == 0 || bytes == changed);
            EXPECT_LE(compressed.first, static_cast<int>(frames_held(bytes).whole));
            EXPECT_EQ(recording_end_lines(compressed.second), bytes.size() < frames_end ? 1 : 0)
                << testing::PrintToString(compressed.second);
        }
    }
}

// A recording whose first frame's reset asks for the slot list: a damaged or cut list there is
// played up to and named by its reader, never taken for a recording that holds no frame; so
// is one in the shut-down of a run whose frames ended on a data failure. A recording that
// really holds nothing after its start (a run killed in its first frame) still says so.
TEST_F(playback_cut_test, ALookAheadNamesWhatItCannotRead) {
    const auto start_up = [] {
        return stream_builder().i(10).s("").i(5).i(1).i(6).i(0).i(2).bytes();
    };
    const std::string no_frame =
        "- playcontroller playback: the recording holds no frame, so the playback ends before "
        "its first frame";
    const std::string damaged = "* playcontroller playback fatal: damaged replay, ";
    const std::string frame_rest = stream_builder().i(3).d(0.02).i(4).i(0).bytes().substr(4);
    struct row {
        const char* name;
        std::string list;  // the slot list's command, whole or not
        bool cut;          // the recording ends inside it
        bool after_failure;
        std::vector<std::string> lines;  // the lines that name it
    };
    const std::string whole_list = stream_builder().i(6).i(1).s("savegame1.dat").i(1).bytes();
    const std::string count_out_of_range = stream_builder().i(6).i(99).bytes().substr(4);
    const std::string length_out_of_range =
        stream_builder().i(6).i(1).i(0x7fffff00).bytes().substr(4);
    const std::string cut_list = whole_list.substr(4, 4 + 4 + 4 + 6);
    // The frame met the recording's end after the damage ended the stream.
    const std::vector<std::string> frame_at_the_end = {
        "- --- found command (0), expected next_frame", skip_fatal};
    const row rows[] = {
        {"the count out of range at the reset",
         count_out_of_range,
         false,
         false,
         {damaged + "save slot count out of range", frame_at_the_end[0], frame_at_the_end[1]}},
        {"a name's length out of range at the reset",
         length_out_of_range,
         false,
         false,
         {damaged + "save slot list cut short", frame_at_the_end[0], frame_at_the_end[1]}},
        {"a cut inside the list at the reset",
         cut_list,
         true,
         false,
         {"- --- found command (0), expected get_saveslots", skip_fatal}},
        {"the count out of range after a data failure",
         count_out_of_range,
         false,
         true,
         {damaged + "save slot count out of range"}},
        {"a name's length out of range after a data failure",
         length_out_of_range,
         false,
         true,
         {damaged + "save slot list cut short"}},
        {"a cut inside the list after a data failure",
         cut_list,
         true,
         true,
         {"- playcontroller playback: the recording ends where the run asks for get_saveslots, "
          "after a game data file failed to read"}},
    };
    values.keep(io_failure_flag);
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        // After a data failure in the first frame the frames end and the shut-down lists the
        // slots; else the list is the first frame's reset's, ahead of its frame.
        std::string stream = start_up();
        if (r.after_failure) stream += frame_rest;
        stream += r.list;
        if (!r.after_failure && !r.cut) stream += frame_rest;
        write("damaged.rpl", stream);
        quit_flag = playback_stopped = io_failure_flag = false;
        playcontroller_playback playback;
        ASSERT_EQ(playback.init(folder.file("damaged.rpl")), 0);
        take_log();
        playback.get_usage_email();
        playback.randomize_game_seed();
        playback.get_saveslots();
        playback.start();
        EXPECT_FALSE(quit_flag);
        if (r.after_failure) {
            playback.next_frame();
            io_failure_flag = true;
            SDL_Event e{};
            EXPECT_FALSE(playback.poll_event(&e));
            playback.frames_ended_by_data_failure();
            EXPECT_FALSE(playback_stopped);
            EXPECT_EQ(playback.get_saveslots().size(), 0u);
        } else {
            // The reset comes first in the game's first frame.
            EXPECT_EQ(playback.get_saveslots().size(), 0u);
            playback.next_frame();
        }
        EXPECT_TRUE(quit_flag || io_failure_flag);
        std::vector<std::string> named;
        for (const std::string& line : take_log()) {
            EXPECT_NE(line, no_frame);
            if (line.rfind("* ", 0) == 0 || line.rfind("! ", 0) == 0 ||
                line.rfind("- --- ", 0) == 0 ||
                line.find("the recording ends") != std::string::npos)
                named.push_back(line);
        }
        EXPECT_EQ(named, r.lines);
    }

    // Nothing after the start, or only a shut-down's answers: no frame to play.
    const std::string frameless[] = {
        start_up(),
        start_up() + whole_list.substr(4) + stream_builder().i(1).i(0).i(0).bytes().substr(4),
    };
    for (const std::string& stream : frameless) {
        write("frameless.rpl", stream);
        quit_flag = playback_stopped = io_failure_flag = false;
        playcontroller_playback playback;
        ASSERT_EQ(playback.init(folder.file("frameless.rpl")), 0);
        take_log();
        playback.get_usage_email();
        playback.randomize_game_seed();
        playback.get_saveslots();
        playback.start();
        EXPECT_TRUE(quit_flag);
        EXPECT_EQ(take_log(), std::vector<std::string>{no_frame});
    }
}

// A long look ahead (a million recorded loads after a data failure) takes the player's keys as
// it goes: F12 or a quit ends it long before the recording's end, and the playback is stopped.
TEST_F(playback_cut_test, ALongLookAheadTakesTheStop) {
    stream_builder stream;
    stream.i(10).s("").i(5).i(1).i(6).i(0).i(2).i(3).d(0.02).i(4).i(0);
    for (int load = 0; load < 1000000; ++load) stream.i(1).i(0).i(0);
    // What the recording's end would give a shut-down that read on.
    stream.i(6).i(1).s("savegame1.dat").i(1);
    write("loads.rpl", stream.bytes());
    const std::string stopped =
        "- playcontroller playback: stopped while looking ahead through the recording; it reads "
        "nothing more of it";
    values.keep(io_failure_flag);
    for (const SDLKey key : {SDLK_F12, SDLK_UNKNOWN}) {
        SCOPED_TRACE(key == SDLK_F12 ? "F12" : "a quit");
        quit_flag = playback_stopped = io_failure_flag = false;
        playcontroller_playback playback;
        ASSERT_EQ(playback.init(folder.file("loads.rpl")), 0);
        playback.get_usage_email();
        playback.randomize_game_seed();
        playback.get_saveslots();
        playback.start();
        playback.next_frame();
        io_failure_flag = true;
        SDL_Event e{};
        EXPECT_FALSE(playback.poll_event(&e));
        take_log();
        SDL_Event stop{};
        if (key == SDLK_F12) {
            stop.key.type = SDL_KEYDOWN;
            stop.key.keysym.sym = SDLK_F12;
        } else {
            stop.type = SDL_QUIT;
        }
        ASSERT_EQ(SDL_PushEvent(&stop), 0);
        playback.frames_ended_by_data_failure();
        EXPECT_TRUE(playback_stopped);
        EXPECT_EQ(playback.get_saveslots().size(), 0u);
        run_lua("session_data = 'kept'");
        playback.load_saveslot(0, L);
        EXPECT_EQ(lua_text("session_data"), "kept");
        std::vector<std::string> lines = take_log();
        if (key != SDLK_F12) {
            ASSERT_FALSE(lines.empty());
            EXPECT_EQ(lines.front(), "- main: got sdl quit command, stopping the playback");
            lines.erase(lines.begin());
        }
        EXPECT_EQ(lines,
                  (std::vector<std::string>{stopped,
                                            "- playcontroller playback load saveslot: the "
                                            "playback has ended, saveslot 0 is not loaded"}));
    }
}

}  // namespace
