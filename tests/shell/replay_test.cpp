// Recording and playback through real SDL input (dummy video driver): a recorded session
// played back gives the same answers, and damaged replays end cleanly.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <sstream>

#include "SDL.h"
#include "shell/globals.h"
#include "shell/playcontroller_live.h"
#include "shell/playcontroller_playback.h"
#include "shell/playcontroller_record.h"
#include "shell_fixture.h"
#include "support/file_size_limit.h"
#include "support/playback_slot_lines.h"
#include "support/replay_stream.h"
#include "util/filehelp.h"
#include "util/key_names.h"
#include "util/log.h"
#include "util/ofstream_atomic.h"
#include "util/save_scope.h"
#include "render/screen_geometry.h"

namespace {

class replay_test : public shell_fixture {
  protected:
    void SetUp() override {
        shell_fixture::SetUp();
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER), 0) << SDL_GetError();
        ASSERT_NE(SDL_SetVideoMode(64, 64, 0, 0), nullptr) << SDL_GetError();
        write("game/session_data_newgame.lua", "session_data = {new = true, n = 7}\n");
        sdl_key_map_init("qwerty");
    }
    void TearDown() override {
        SDL_Quit();
        shell_fixture::TearDown();
    }
};

SDL_Event key_event(Uint8 type, SDLKey sym, Uint16 unicode) {
    SDL_Event e{};
    e.key.type = type;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = 38;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = KMOD_LSHIFT;
    e.key.keysym.unicode = unicode;
    return e;
}

SDL_Event motion_event(Uint16 x, Uint16 y, Sint16 dx, Sint16 dy, Uint8 buttons) {
    SDL_Event e{};
    e.motion.type = SDL_MOUSEMOTION;
    e.motion.state = buttons;
    e.motion.x = x;
    e.motion.y = y;
    e.motion.xrel = dx;
    e.motion.yrel = dy;
    return e;
}

SDL_Event button_event(Uint8 type, Uint8 button, Uint16 x, Uint16 y) {
    SDL_Event e{};
    e.button.type = type;
    e.button.button = button;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = x;
    e.button.y = y;
    return e;
}

std::string describe(const SDL_Event& e) {
    std::ostringstream s;
    s << "type " << int(e.type);
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            s << " key " << int(e.key.state) << ' ' << int(e.key.keysym.scancode) << ' '
              << e.key.keysym.sym << ' ' << e.key.keysym.mod << ' ' << e.key.keysym.unicode;
            break;
        case SDL_MOUSEMOTION:
            s << " motion " << int(e.motion.state) << ' ' << e.motion.x << ' ' << e.motion.y << ' '
              << e.motion.xrel << ' ' << e.motion.yrel;
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            s << " button " << int(e.button.button) << ' ' << int(e.button.state) << ' '
              << e.button.x << ' ' << e.button.y;
            break;
    }
    return s.str();
}

// One scripted session; `push` is true while recording live (events go into SDL's queue
// and the key array), false during playback. Every answer is written to `answers`.
void run_session(playcontroller& c, lua_State* L, bool push, std::vector<std::string>& answers) {
    answers.push_back("email " + c.get_usage_email());
    answers.push_back("seed " + std::to_string(c.randomize_game_seed()));
    for (const saveslot& s : c.get_saveslots())
        answers.push_back("slot " + s.filename + (s.active ? " 1" : " 0"));
    c.start();
    const std::vector<std::vector<SDL_Event>> frames = {
        {key_event(SDL_KEYDOWN, SDLK_a, 'A'), key_event(SDL_KEYUP, SDLK_a, 0)},
        {motion_event(300, 200, -5, 7, 1), button_event(SDL_MOUSEBUTTONDOWN, 3, 301, 202)},
        {},
        {button_event(SDL_MOUSEBUTTONUP, 3, 305, 209)},
    };
    for (size_t f = 0; f < frames.size(); ++f) {
        answers.push_back("frame " + std::to_string(c.next_frame()));
        if (push) {
            for (SDL_Event e : frames[f]) SDL_PushEvent(&e);
            SDL_GetKeyState(nullptr)[SDLK_LEFT] = f % 2;
        }
        SDL_Event e{};
        while (c.poll_event(&e)) {
            if (e.type == SDL_KEYDOWN || e.type == SDL_KEYUP || e.type == SDL_MOUSEMOTION ||
                e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP)
                answers.push_back(describe(e));
            e = SDL_Event{};
        }
        answers.push_back(std::string("left ") + (c.get_key_state(SDLK_LEFT) ? "held" : "up"));
    }
    c.load_saveslot(1, L);
    lua_getglobal(L, "session_data");
    lua_getfield(L, -1, "n");
    answers.push_back("session n " + std::to_string(lua_tonumber(L, -1)));
    lua_pop(L, 2);
    c.save_saveslot(1, L);
    c.set_usage_email("player@example.org");
    for (const saveslot& s : c.get_saveslots())
        answers.push_back("slot " + s.filename + (s.active ? " 1" : " 0"));
    c.del_saveslot(1);
}

TEST_F(replay_test, RecordedSessionPlaysBackWithIdenticalAnswers) {
    write("usage_email.txt", "first@example.org\n");
    std::vector<std::string> recorded;
    {
        playcontroller_live live;
        playcontroller_record record;
        record.init(&live, folder.file("session.rpl"));
        run_session(record, L, true, recorded);
    }
    for (const char* answer : {"email first@example.org", "type 2 key 1 38 97 1 65", "left held",
                               "type 4 motion 1 300 200 -5 7", "type 5 button 3 1 301 202",
                               "session n 7.000000", "slot savegame2.dat 1"})
        EXPECT_TRUE(logged(recorded, answer)) << answer;
    const std::string packed = read("session.rpl");
    ASSERT_GE(packed.size(), 2u);
    EXPECT_EQ(static_cast<unsigned char>(packed[0]), 0x1f);
    EXPECT_EQ(static_cast<unsigned char>(packed[1]), 0x8b);
    EXPECT_FALSE(exists("session.rpl.gz"));
    EXPECT_FALSE(exists("savegame2.dat"));  // deleted again at the end of the session

    run_lua("session_data = nil");
    write("usage_email.txt", "changed@example.org\n");
    std::vector<std::string> played;
    take_log();
    {
        playcontroller_playback playback;
        ASSERT_EQ(playback.init(folder.file("session.rpl")), 0);
        EXPECT_TRUE(exists("session.rpl.raw"));
        write("plain.rpl", read("session.rpl.raw"));
        run_session(playback, L, false, played);
        EXPECT_FALSE(quit_flag);
        EXPECT_EQ(playback.next_frame(), 0.0);  // past the end: the end-of-stream path
        EXPECT_TRUE(quit_flag);
    }
    EXPECT_FALSE(exists("session.rpl.raw"));
    EXPECT_EQ(played, recorded);
    const std::vector<std::string> log = take_log();
    EXPECT_TRUE(logged(log, "- --- found command (0), expected next_frame"));
    EXPECT_TRUE(logged(log,
                       "! playcontroller playback skip command fatal: error in command "
                       "stream, found 0"));
    // Playback touches no slot file and no usage e-mail file.
    EXPECT_FALSE(exists("savegame2.dat"));
    EXPECT_EQ(read("usage_email.txt"), "changed@example.org\n");

    // A recording that never reached shut-down stays uncompressed and plays back the same.
    std::vector<std::string> played_plain;
    {
        playcontroller_playback playback;
        ASSERT_EQ(playback.init(folder.file("plain.rpl")), 0);
        run_session(playback, L, false, played_plain);
    }
    EXPECT_EQ(played_plain, recorded);
    // Up to the last recorded frame every command matched.
    for (const std::string& line : take_log())
        EXPECT_EQ(line.find("error in replay command stream"), std::string::npos) << line;
}

TEST_F(replay_test, PlaybackMouseIsAMaskRelativeToTheView) {
    {
        playcontroller_live live;
        playcontroller_record record;
        record.init(&live, folder.file("mouse.rpl"));
        SDL_Event down = button_event(SDL_MOUSEBUTTONDOWN, 3, 100, 50);
        SDL_Event left = button_event(SDL_MOUSEBUTTONDOWN, 1, 101, 51);
        SDL_Event up = button_event(SDL_MOUSEBUTTONUP, 3, 102, 52);
        for (SDL_Event* e : {&down, &left, &up}) SDL_PushEvent(e);
        SDL_Event e;
        while (record.poll_event(&e)) {
        }
    }
    playcontroller_playback playback;
    ASSERT_EQ(playback.init(folder.file("mouse.rpl")), 0);
    screen.offset_x = 80;
    screen.offset_y = 10;
    const int expected_masks[] = {SDL_BUTTON(3), SDL_BUTTON(3) | SDL_BUTTON(1), SDL_BUTTON(1)};
    for (int mask : expected_masks) {
        SDL_Event e;
        ASSERT_TRUE(playback.poll_event(&e));
        int x = 0, y = 0;
        EXPECT_EQ(playback.get_mouse_state(&x, &y), mask);
        EXPECT_EQ(x, e.button.x - 80);
        EXPECT_EQ(y, e.button.y - 10);
    }
}

TEST_F(replay_test, QuitEventIsRecordedAsItsTypeAloneAndReachesPlayback) {
    {
        playcontroller_live live;
        playcontroller_record record;
        record.init(&live, folder.file("quit.rpl"));
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
        SDL_Event e;
        EXPECT_TRUE(record.poll_event(&e));
        EXPECT_TRUE(logged(
            take_log(), "! playcontroller record poll event warning: unsupported event type 12"));
    }
    playcontroller_playback playback;
    ASSERT_EQ(playback.init(folder.file("quit.rpl")), 0);
    EXPECT_EQ(read("quit.rpl.raw"), std::string("\xd2\x07\0\0\x04\0\0\0\x01\0\0\0\x0c\0\0\0", 16));
    SDL_Event e{};
    EXPECT_TRUE(playback.poll_event(&e));
    EXPECT_EQ(e.type, SDL_QUIT);
    EXPECT_TRUE(logged(take_log(),
                       "! playcontroller playback poll event warning: unsupported event type 12"));
}

TEST_F(replay_test, MissingOrForeignReplayFailsInit) {
    playcontroller_playback playback;
    EXPECT_EQ(playback.init(folder.file("none.rpl")), -1);
    EXPECT_FALSE(exists("none.rpl.raw"));
    write("old.rpl", std::string("\xd1\x07\0\0", 4));
    EXPECT_EQ(playback.init(folder.file("old.rpl")), -1);
    const std::vector<std::string> log = take_log();
    EXPECT_TRUE(logged(
        log, "* playcontroller playback init fatal: no replay file " + folder.file("none.rpl")));
    EXPECT_TRUE(logged(log,
                       "* playcontroller playback init fatal: release version mismatch. "
                       "replay is 2001, current is 2002"));
}

// The compressed copy is synced to the disk before it replaces the recording; one the disk
// cannot sync is not put in its place: the recording stays whole and uncompressed, with the
// line that says so, and the copy is removed.
TEST_F(replay_test, ACompressedCopyTheDiskCannotSyncLeavesTheRecordingUncompressed) {
    static std::vector<std::string> synced;
    synced.clear();
    values.set(ofstream_atomic::sync_to_disk, [](const std::string& path) {
        synced.push_back(path);
        return -1;
    });
    {
        playcontroller_live live;
        playcontroller_record record;
        record.init(&live, folder.file("synced.rpl"));
        record.start();
    }
    EXPECT_EQ(take_log(),
              std::vector<std::string>{"* playcontroller record fatal: couldn't "
                                       "compress ``" +
                                       folder.file("synced.rpl") + "'', keeping it uncompressed"});
    EXPECT_EQ(synced, std::vector<std::string>{folder.file("synced.rpl.gz")});
    EXPECT_EQ(read("synced.rpl"), std::string("\xd2\x07\0\0\x02\0\0\0", 8));
    EXPECT_FALSE(std::filesystem::exists(folder.file("synced.rpl.gz")));
}

TEST_F(replay_test, UnwritableRecordingIsReportedAsTheDiskHoldsIt) {
    std::filesystem::create_directory(folder.path() / "kept.rpl.gz");
    {
        playcontroller_live live;
        playcontroller_record record;
        record.init(&live, folder.file("kept.rpl"));
        record.start();
    }
    EXPECT_TRUE(logged(take_log(), "* playcontroller record fatal: couldn't compress ``" +
                                       folder.file("kept.rpl") + "'', keeping it uncompressed"));
    EXPECT_EQ(read("kept.rpl"), std::string("\xd2\x07\0\0\x02\0\0\0", 8));

    // No file could be made: the last line says so, and nothing claims a file is kept.
    std::filesystem::create_directory(folder.path() / "taken.rpl");
    for (const char* name : {"no/such/folder.rpl", "taken.rpl"}) {
        const std::string path = folder.file(name);
        {
            playcontroller_record record;
            record.init(nullptr, path);
            record.start();
        }
        const std::vector<std::string> log = take_log();
        EXPECT_TRUE(
            logged(log, "* playcontroller record init fatal: couldn't create ``" + path + "''"));
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log.back(), "* playcontroller record fatal: nothing was recorded, ``" + path +
                                  "'' could not be created");
        for (const std::string& line : log)
            EXPECT_EQ(line.find("keeping it uncompressed"), std::string::npos) << line;
    }
    EXPECT_FALSE(exists("no/such/folder.rpl"));
}

// A frame's bytes reach the file at its end and not before, however many there are, so a
// kill inside a frame leaves none of it; start-up's answers are on the disk from start() on.
TEST_F(replay_test, AFrameReachesTheFileWholeAtItsEnd) {
    playcontroller_record record;
    record.init(nullptr, folder.file("frames.rpl"));
    EXPECT_EQ(read("frames.rpl"), std::string("\xd2\x07\0\0", 4));
    record.start();
    const std::string started = read("frames.rpl");
    EXPECT_EQ(started, std::string("\xd2\x07\0\0\x02\0\0\0", 8));
    record.next_frame();
    // Far more than any buffer a stream writes out whenever it fills.
    for (int n = 0; n < 5000; ++n) record.get_key_state(SDLK_a);
    EXPECT_EQ(read("frames.rpl").size(), started.size());
    record.frame_ended();
    EXPECT_EQ(read("frames.rpl").size(), started.size() + 12 + 5000 * 8);
}

// Drives a playback the way the game would, until it quits; the bound only guards the test.
void drive(playcontroller& c, lua_State* L) {
    c.get_usage_email();
    c.randomize_game_seed();
    c.get_saveslots();
    c.start();
    for (int frame = 0; frame < 200 && !quit_flag; ++frame) {
        c.next_frame();
        SDL_Event e{};
        for (int n = 0; n < 50 && c.poll_event(&e); ++n) {
        }
        c.get_key_state(SDLK_a);
        if (frame == 1) c.load_saveslot(0, L);
    }
}

// A save answers whether the slot was written; a recording keeps each answer and its playback
// gives it back without touching a slot file. A recording made before saves answered holds
// the bare save command, which plays back as a save written.
TEST_F(replay_test, SaveAnswersAreRecordedAndGivenBackInPlayback) {
    struct row {
        int slot;
        bool part_in_the_way;  // a folder where the slot's ".part" file goes
        bool earlier_failure;  // saved in a frame whose save already failed a file
        bool answer;
    };
    const row rows[] = {
        {0, false, false, true},   // written
        {0, true, false, false},   // its own file cannot be written
        {1, false, false, true},   // written
        {1, false, true, false},   // the frame's save would never write it
        {3, false, false, false},  // no such slot: refused, not recorded
    };
    run_lua("session_data = {coins = 3}");
    {
        playcontroller_live live;
        playcontroller_record record;
        record.init(&live, folder.file("saves.rpl"));
        for (const row& r : rows) {
            const std::filesystem::path part = folder.path() / "savegame1.dat.part";
            if (r.part_in_the_way) std::filesystem::create_directory(part);
            std::optional<save_scope> frame;
            if (r.earlier_failure) {
                frame.emplace();
                // A file in a folder that does not exist cannot be written.
                ofstream_atomic("missing/file.dat", std::ios::out, open_save());
            }
            EXPECT_EQ(record.save_saveslot(r.slot, L), r.answer) << r.slot;
            std::filesystem::remove(part);
        }
    }
    std::filesystem::remove(folder.path() / "savegame1.dat");
    {
        playcontroller_playback playback;
        ASSERT_EQ(playback.init(folder.file("saves.rpl")), 0);
        for (const row& r : rows) EXPECT_EQ(playback.save_saveslot(r.slot, L), r.answer) << r.slot;
    }
    EXPECT_FALSE(exists("savegame1.dat"));
    take_log();

    struct stream_row {
        std::string stream;
        bool answer;
        const char* line;  // a line the playback must report, or null
    };
    const stream_row streams[] = {
        {stream_builder().i(8).i(0).bytes(), true, nullptr},
        {stream_builder().i(13).i(0).i(0).bytes(), false, nullptr},
        {stream_builder().i(13).i(0).i(7).bytes(), false,
         "* playcontroller playback fatal: damaged replay, save answer out of range"},
    };
    for (const stream_row& r : streams) {
        write("hand.rpl", r.stream);
        playcontroller_playback playback;
        ASSERT_EQ(playback.init(folder.file("hand.rpl")), 0);
        EXPECT_EQ(playback.save_saveslot(0, L), r.answer);
        if (r.line) {
            EXPECT_TRUE(logged(take_log(), r.line)) << r.line;
        }
    }
}

// Once a playback has ended (the player stopped it, or its stream ended or broke) nothing more
// is read from the stream: a slot's save, load or delete says that the playback has ended and
// changes nothing, so shut-down's save after F12 blames no replay for commands of frames that
// never ran. A recording that ended by itself still gives its recorded shut-down answers, up
// to where it was cut: a slot operation that meets the recording's end says so too, instead of
// reading past it.
TEST_F(replay_test, AnEndedPlaybackReadsNothingMoreForItsSlots) {
    // The shut-down a recording holds: a save answered true, a load of {coins = 3}, a delete.
    run_lua("session_data = {coins = 3}");
    {
        playcontroller_live live;
        playcontroller_record record;
        record.init(&live, folder.file("close.rpl"));
        ASSERT_TRUE(record.save_saveslot(0, L));
        record.load_saveslot(0, L);
        record.del_saveslot(0);
    }
    playcontroller_playback unpack;
    ASSERT_EQ(unpack.init(folder.file("close.rpl")), 0);
    const std::string shut_down = read("close.rpl.raw").substr(4);
    unpack.close();
    const size_t save_bytes = 12;   // code, slot, answer
    const size_t delete_bytes = 8;  // code, slot

    struct row {
        const char* name;
        std::string stream;
        bool stopped_by_player;  // F12 or a quit event (playback_stopped)
        bool ends_in_a_frame;    // the frame's next command meets the stream's end or a bad code
        int recorded;            // of the save, load and delete, in this order, those recorded
    };
    const std::string start = stream_builder().bytes();
    const row rows[] = {
        {"stopped by the player", start + shut_down, true, false, 0},
        // The frame's command meets the stream's end, or a code no playback can perform.
        {"cut before its shut-down", start, false, true, 0},
        {"broken", stream_builder().i(12).i(3).bytes() + shut_down, false, true, 0},
        // Its exit() or recorded quit set quit_flag, then shut-down reads on, to the end.
        {"ended by itself", start + shut_down, false, false, 3},
        {"ended by itself, cut before its save", start, false, false, 0},
        {"ended by itself, cut before its load", start + shut_down.substr(0, save_bytes), false,
         false, 1},
        {"ended by itself, cut before its delete",
         start + shut_down.substr(0, shut_down.size() - delete_bytes), false, false, 2},
    };
    playback_time_factor = 0;
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        write("ended.rpl", r.stream);
        values.set(playback_stopped, false);
        quit_flag = false;
        playcontroller_playback playback;
        ASSERT_EQ(playback.init(folder.file("ended.rpl")), 0);
        if (r.ends_in_a_frame) playback.next_frame();
        quit_flag = true;
        playback_stopped = r.stopped_by_player;
        take_log();

        run_lua("session_data = 'kept'");
        EXPECT_EQ(playback.save_saveslot(0, L), r.recorded > 0);
        playback.load_saveslot(0, L);
        EXPECT_EQ(lua_text("type(session_data) == 'table' and session_data.coins or session_data"),
                  r.recorded > 1 ? "3" : "kept");
        playback.del_saveslot(0);
        const std::vector<std::string> lines = take_log();
        for (const std::string& line : lines) EXPECT_NE(line.rfind("* ", 0), 0u) << line;
        EXPECT_EQ(playback_slot_lines_of(lines),
                  playback_slot_lines({{"save", 0}, {"load", 0}, {"del", 0}}, r.recorded));
    }
}

// After a game data file failed to read, a playback reads on only while the run asks what the
// recording holds: a run that left the recorded path ends the stream with one line instead of
// skipping ahead through commands of other frames. Every save or slot deletion is refused as
// in a live game, and a recorded one is still taken, so that a recording whose run met the
// same failure stays in step. When the frames end, a recording whose run went on to another
// frame is read no more; one whose run ended there too gives its shut-down's answers, whether
// or not the frame asked for a reset. What tells them apart is what follows the commands a
// script may ask for: the recorded run's next frame, or the recording's end.
TEST_F(replay_test, AfterADataFailureThePlaybackNeitherSkipsAheadNorSaves) {
    stream_builder failing_frame;
    failing_frame.i(11).i(1);       // get_key_state: held
    failing_frame.i(13).i(0).i(1);  // save_saveslot 0: written
    failing_frame.i(4).i(0);        // poll_event: none
    failing_frame.i(7).i(0);        // del_saveslot 0
    stream_builder went_on;         // the recorded run's next frame, which never runs here
    went_on.i(3).d(0.02).i(6).i(1).s("savegame1.dat").i(1).i(13).i(0).i(1);
    stream_builder ended_too;  // the shut-down of a run that met the same failure
    ended_too.i(6).i(1).s("savegame1.dat").i(1).i(13).i(0).i(0);
    // A reset's commands (a slot list, a load of nil) look like a shut-down's, but its frame
    // follows them.
    stream_builder reset_went_on;
    reset_went_on.i(6).i(1).s("savegame1.dat").i(1).i(1).i(0).i(0).i(3).d(0.02).i(13).i(0).i(1);
    const auto after_the_frame = [](const stream_builder& rest) { return rest.bytes().substr(4); };
    struct row {
        const char* name;
        bool leaves;  // after its exit(), the run asks for an event where the recording holds a
                      // held key
        std::string rest;
        bool reset;           // the frame asked for a reset, which changes nothing here
        bool stopped;         // the frames' end stops the playback
        bool shut_down_read;  // the shut-down's slot list comes from the recording
    };
    const row rows[] = {
        {"on the recorded path, the recorded run going on", false, after_the_frame(went_on), false,
         true, false},
        {"on the recorded path, the recorded run ending too", false, after_the_frame(ended_too),
         false, false, true},
        {"on the recorded path, a reset asked for, the recorded run ending too", false,
         after_the_frame(ended_too), true, false, true},
        {"on the recorded path, a reset asked for, the recorded run going on", false,
         after_the_frame(reset_went_on), true, true, false},
        {"leaving it", true, after_the_frame(went_on), false, false, false},
        // The recorded run ended there too, and its shut-down asked for nothing.
        {"on the recorded path to the recording's end", false, "", false, false, false},
    };
    const std::string refused =
        "! save refused: a game data file could not be read (unable to read/uncompress block for "
        "world/a/places.dat), so ``savegame1.dat'' ";
    values.keep(io_failure_flag);
    values.keep(io_failure_message);
    playback_time_factor = 0;
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        write("failed.rpl", failing_frame.bytes() + r.rest);
        values.set(playback_stopped, false);
        quit_flag = false;
        reset_flag = r.reset;
        io_failure_flag = false;
        playcontroller_playback playback;
        ASSERT_EQ(playback.init(folder.file("failed.rpl")), 0);
        io_failure_flag = true;
        set_io_failure_message("unable to read/uncompress block for world/a/places.dat");
        take_log();

        SDL_Event event{};
        if (r.leaves) {
            quit_flag = true;
            EXPECT_FALSE(playback.poll_event(&event));
            EXPECT_FALSE(playback.get_key_state(SDLK_LEFT));
        } else {
            EXPECT_TRUE(playback.get_key_state(SDLK_LEFT));
        }
        EXPECT_FALSE(playback.save_saveslot(0, L));
        EXPECT_FALSE(playback.poll_event(&event));
        playback.del_saveslot(0);
        playback.frames_ended_by_data_failure();
        EXPECT_EQ(playback_stopped, r.stopped);
        EXPECT_EQ(playback.get_saveslots().size(), r.shut_down_read ? 1u : 0u);
        EXPECT_FALSE(playback.save_saveslot(0, L));

        const std::vector<std::string> lines = take_log();
        for (const std::string& line : lines)
            EXPECT_EQ(line.find("error in"), std::string::npos) << line;
        std::vector<std::string> expected = {refused + "is not saved", refused + "is not deleted",
                                             refused + "is not saved"};
        if (r.leaves) {
            expected.insert(expected.begin(),
                            "- playcontroller playback: after a game data file failed to read, "
                            "the run left the recorded one (found get_key_state, expected "
                            "poll_event); the playback reads no more of the recording");
        } else {
            // The recorded saves and deletion are taken, each before its refusal.
            if (r.shut_down_read)
                expected.insert(expected.begin() + 2,
                                "- playcontroller playback save saveslot: saving 0 vs 0");
            expected.insert(expected.begin() + 1,
                            "- playcontroller playback del saveslot: deleted 0 vs 0");
            expected.insert(expected.begin(),
                            "- playcontroller playback save saveslot: saving 0 vs 0");
            if (!r.stopped && !r.shut_down_read)
                expected.insert(expected.begin() + 4,
                                "- playcontroller playback: the recording ends where the run asks "
                                "for get_saveslots, after a game data file failed to read");
        }
        std::vector<std::string> reports;
        for (const std::string& line : lines)
            if (line.rfind("! save refused", 0) == 0 || line.rfind("- playcontroller", 0) == 0)
                reports.push_back(line.substr(0, line.find(": a game built")));
        for (std::string& line : expected) line = line.substr(0, line.find(": a game built"));
        EXPECT_EQ(reports, expected);
    }

    // A recording that ends in the frame of the failure says so, without blaming the run; a load
    // that meets another command leaves the game's data as it is.
    const std::string ends =
        "- playcontroller playback: the recording ends where the run asks for ";
    const struct {
        const char* name;
        bool at_the_end;  // the recorded key is asked for first, so the ask meets the end
        std::function<void(playcontroller_playback&)> ask;
        std::vector<std::string> lines;
    } ends_rows[] = {
        {"an event at the end",
         true,
         [](playcontroller_playback& p) { EXPECT_FALSE(p.poll_event(nullptr)); },
         {ends + "poll_event, after a game data file failed to read"}},
        {"a save at the end",
         true,
         [this](playcontroller_playback& p) { EXPECT_FALSE(p.save_saveslot(0, L)); },
         {ends + "save_saveslot_answered, after a game data file failed to read",
          refused + "is not saved"}},
        {"a load where a key is recorded",
         false,
         [this](playcontroller_playback& p) { p.load_saveslot(0, L); },
         {"- playcontroller playback: after a game data file failed to read, the run left the "
          "recorded one (found get_key_state, expected load_saveslot); the playback reads no "
          "more of the recording",
          "- playcontroller playback load saveslot: the playback has ended, saveslot 0 is not "
          "loaded"}},
    };
    for (const auto& r : ends_rows) {
        SCOPED_TRACE(r.name);
        write("failed.rpl", stream_builder().i(11).i(1).bytes());
        io_failure_flag = playback_stopped = quit_flag = reset_flag = false;
        playcontroller_playback playback;
        ASSERT_EQ(playback.init(folder.file("failed.rpl")), 0);
        io_failure_flag = true;
        if (r.at_the_end) {
            EXPECT_TRUE(playback.get_key_state(SDLK_LEFT));
        }
        run_lua("session_data = 'kept'");
        take_log();
        r.ask(playback);
        std::vector<std::string> lines = take_log();
        for (std::string& line : lines) line = line.substr(0, line.find(": a game built"));
        EXPECT_EQ(lines, r.lines);
        EXPECT_EQ(lua_text("session_data"), "kept");
    }
    EXPECT_FALSE(exists("savegame1.dat"));
}

// The playback plays from an unpacked copy beside the replay. A copy that cannot be written
// is reported as such, with no line that blames the replay, and nothing is played.
TEST_F(replay_test, UnwritableUnpackedCopyIsReportedAndNothingPlays) {
    enum failure { disk_full, folder_in_the_way, folder_closed };
    struct row {
        failure cause;
        std::string replay;
    };
    const row rows[] = {
        // Writes past the first 4 KB of the copy fail as on a full disk.
        {disk_full, folder.file("long.rpl")},
        // No file can be made where the copy goes.
        {folder_in_the_way, folder.file("long.rpl")},
        // A folder that nobody may write to, root included; its file reads as a replay
        // of release 0, which must not be what is reported.
        {folder_closed, "/proc/self/cmdline"},
    };
    write("long.rpl", stream_builder().i(10).s(std::string(8000, 'x')).bytes());
    for (const row& r : rows) {
        const std::string copy = r.replay + ".raw";
        if (r.cause == folder_in_the_way) std::filesystem::create_directory(copy);
        {
            playcontroller_playback playback;
            std::optional<file_size_limit> limit;
            if (r.cause == disk_full) limit.emplace(4096);
            EXPECT_EQ(playback.init(r.replay), -1) << r.cause;
        }
        EXPECT_EQ(take_log(),
                  (std::vector<std::string>{
                      "* playcontroller playback init fatal: couldn't write the "
                      "unpacked replay " +
                      copy + "; the replay's folder must be writable and have room for it"}))
            << r.cause;
        // What was written of the copy is gone.
        EXPECT_EQ(std::filesystem::is_regular_file(copy), false) << r.cause;
        if (r.cause == folder_in_the_way) std::filesystem::remove(copy);
    }
    // A copy left by a killed playback is replaced by the next playback, which deletes its
    // own at the end.
    write("long.rpl.raw", "left by a killed playback");
    {
        playcontroller_playback playback;
        ASSERT_EQ(playback.init(folder.file("long.rpl")), 0);
        EXPECT_EQ(read("long.rpl.raw"), read("long.rpl"));
    }
    EXPECT_FALSE(exists("long.rpl.raw"));
}

// A compressed replay whose stored checksum no longer matches is reported as damaged,
// not as a replay of release 0.
TEST_F(replay_test, CompressedReplayWithADamagedTrailerIsReportedAsDamaged) {
    {
        gzFile gz = gzopen(folder.file("trailer.rpl").c_str(), "wb");
        ASSERT_NE(gz, nullptr);
        gzwrite(gz, "\xd2\x07\0\0\x03\0\0\0", 8);
        gzclose(gz);
    }
    std::string packed = read("trailer.rpl");
    packed[packed.size() - 8] ^= 0x5a;  // the first byte of the CRC-32
    write("trailer.rpl", packed);
    playcontroller_playback playback;
    EXPECT_EQ(playback.init(folder.file("trailer.rpl")), -1);
    const std::vector<std::string> log = take_log();
    EXPECT_TRUE(logged(log, "* playcontroller playback init fatal: damaged compressed replay " +
                                folder.file("trailer.rpl")));
    EXPECT_FALSE(logged(log,
                        "* playcontroller playback init fatal: release version mismatch. "
                        "replay is 0, current is 2002"));
}

TEST_F(replay_test, DamagedReplaysEndCleanly) {
    std::vector<std::string> answers;
    {
        playcontroller_live live;
        playcontroller_record record;
        record.init(&live, folder.file("whole.rpl"));
        run_session(record, L, true, answers);
    }
    playcontroller_playback unpack;
    ASSERT_EQ(unpack.init(folder.file("whole.rpl")), 0);
    const std::string whole = read("whole.rpl.raw");
    unpack.close();
    playback_time_factor = 0;

    for (size_t cut = 0; cut <= whole.size(); ++cut) {
        write("cut.rpl", whole.substr(0, cut));
        quit_flag = false;
        playcontroller_playback playback;
        if (playback.init(folder.file("cut.rpl")) == 0) drive(playback, L);
        EXPECT_TRUE(quit_flag || cut < 4) << cut;
        take_log();
    }

    // Each stream goes wrong in its last command.
    const std::string tails[] = {
        stream_builder().i(10).i(0x7fffffff).bytes(),  // string length
        stream_builder().i(10).i(-5).bytes(),          // negative string length
        stream_builder().i(10).s("").i(5).i(1).i(6).i(0x7fffffff).bytes(),  // slot count
        stream_builder().i(10).s("").i(5).i(1).i(6).i(3).s("savegame1.dat").i(1).bytes(),
        stream_builder().i(10).s("").i(5).i(1).i(6).i(0).i(2).i(3).d(std::nan("")).bytes(),
        stream_builder().i(10).s("").i(5).i(1).i(6).i(0).i(2).i(3).d(1e300).bytes(),
        first_frame().i(7).bytes(),
        first_frame().i(1).i(2).i(2).i(1).i(0).i(100000).bytes(),
        first_frame().i(1).i(4).i(4).i(1).i(70000).bytes(),
        first_frame().i(1).i(5).i(5).i(300).bytes(),
        first_frame()
            .i(0)
            .i(11)
            .i(0)
            .i(3)
            .d(0.02)
            .i(4)
            .i(0)
            .i(11)
            .i(0)
            .i(1)
            .i(0)
            .i(5)
            .i(0x7fffffff)
            .bytes(),
        stream_builder().i(12).i(3).bytes(),  // unperformable code
        stream_builder().i(-7).bytes(),
    };
    for (const std::string& tail : tails) {
        write("hostile.rpl", tail);
        quit_flag = false;
        playcontroller_playback playback;
        ASSERT_EQ(playback.init(folder.file("hostile.rpl")), 0);
        drive(playback, L);
        EXPECT_TRUE(quit_flag);
        take_log();
    }
}

TEST_F(replay_test, DumpListsTheCommandsBetweenTwoOffsets) {
    write("short.rpl",
          stream_builder().i(10).s("a@b").i(5).i(99).i(2).i(3).d(0.025).i(4).i(0).bytes());
    playcontroller_playback playback;
    ASSERT_EQ(playback.init(folder.file("short.rpl")), 0);
    playback.dump(stdout, 0, 20);
    const std::vector<std::string> log = take_log();
    EXPECT_TRUE(logged(log, "4,get_usage_email"));
    EXPECT_TRUE(logged(log, "15,randomize_game_seed"));
    EXPECT_FALSE(logged(log, "23,start"));
    EXPECT_TRUE(quit_flag);
    EXPECT_EQ(playback_time_factor, 0.0);
}

}  // namespace
