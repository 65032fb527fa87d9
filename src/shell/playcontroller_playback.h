// The playback controller: answers every operation from a replay written by the recording
// controller, so the game takes the recorded path; frames are paced by the wall clock times
// playback_time_factor. The replay is read through playcontroller_replay_reader. It is outside
// input: a damaged or cut stream ends playback the way the stream's end does (zero answers,
// then quit_flag), never with a read out of bounds.
// Once the stream has ended or broken, or the player stopped the playback (playback_stopped),
// nothing more is read: what is left belongs to frames that never ran, and a slot call there
// says so; a stop during a skip ahead, which runs through recorded frames inside one frame of
// the game, ends it at once. A command whose payload the recording's end cuts off is that end,
// and so is a frame the recording holds only in part (a run killed while the recorder wrote
// the frame out): the game's next frame is looked over before it runs, and the recording ends
// at its start. A recording that holds no frame after its start (it ends at a command's
// boundary) ends the playback there; looking for that frame, and for the recorded run's next
// one after a data failure, takes the player's stop too. After a game data file failed to
// read, a run that leaves the recorded one ends the stream instead of skipping ahead, the
// frames' end stops the playback as F12 does unless the recorded run ended there too (its
// recording holds nothing but a shut-down's commands from there), and every save or slot
// deletion is refused as in a live game. Main thread only.
#pragma once

#include <cstdio>
#include <istream>
#include <string>

#include "shell/playcontroller.h"
#include "shell/playcontroller_replay_reader.h"

class playcontroller_playback : public playcontroller {
  public:
    playcontroller_playback() = default;

    // 0 when the replay is open and of this release; -1 after a "*" line.
    int init(const std::string& path);
    void close();

    std::vector<saveslot> get_saveslots() override;
    void load_saveslot(int slot, lua_State* L) override;
    bool save_saveslot(int slot, lua_State* L) override;
    void del_saveslot(int slot) override;
    void set_usage_email(const std::string& address) override;
    std::string get_usage_email() override;
    int randomize_game_seed() override;
    void start() override;
    double next_frame() override;
    bool frame_past_recording() const override;
    bool poll_event(SDL_Event* event) override;
    int get_mouse_state(int* x, int* y) override;
    bool get_key_state(int key) override;
    int gl_render_mode(int mode) override;
    // Stops the playback as F12 does unless the recording holds a shut-down next, that of a run
    // which met the same failure: only then are its answers read on.
    void frames_ended_by_data_failure() override;

    // Brings the stream to the expected command, performing the commands in the way; after
    // each it takes the player's keys (playback_keys.h), and a stop ends the skip there, the
    // stream left as at its end. With `whole_frame` (the game's own next frame), a frame that
    // the recording holds only in part is met as the recording's end, at the frame's start.
    bool check_next_command(int expected, bool whole_frame = false);
    // Performs a command found in place of another; L and event are scratch records.
    void skip_command(int code, lua_State* L, SDL_Event* event);
    // Lists into `file` the commands at offsets after `first` up to `last`, a line each, those
    // a nested_calls command carries among them; false when a quit signal stopped it (after
    // quit_signals_install).
    bool dump(std::FILE* file, long long first, long long last);

  private:
    // True once nothing more is to be read, the stream then left as at its end; a stop by
    // the player ends it here.
    bool ended();
    // The "-" line of a slot operation that a playback which has ended does not perform.
    void report_ended(const char* operation, int slot, const char* outcome);
    // Brings the stream to the recorded slot command `code`; false, after the ended line,
    // where the playback has ended or the recording ends instead.
    bool reach_recorded(int code, const char* operation, int slot, const char* outcome);
    // The reader's look at what the recorded run did next, taking the player's keys: a stop
    // ends it with a line and playback_stopped.
    using recorded_run = playcontroller_replay_reader::recorded_run;
    recorded_run look_ahead();
    // After a data failure: whether the recording holds the asked command next (a save in either
    // form), without taking it; a recording that ends here says so and ends the stream.
    bool recorded_next_is(int asked);
    // After a data failure: the run took another path than the recorded one, so the stream
    // is left as at its end, with a line that says so, instead of skipping ahead.
    void leave_recording(int found, int expected);
    // Reports the damage and leaves the stream as at its end: every later read gives 0.
    void end_stream(const std::string& what);
    // Performs the command whose code is next, as skip_command does, whatever code a recorder
    // writes (a pick's too); false for any other.
    bool perform(int code, lua_State* L, SDL_Event* event);
    // The next command's code, after performing the nested calls recorded ahead of it.
    int read_code();
    // After a nested_calls code: performs the calls it carries, which the recorded run's call
    // made (a load's new-game script) and the playback's does not, as a skip performs them (a
    // seed is taken, a load goes into a scratch state), so the stream comes to that call's own
    // command; in a dump, lists each, and a quit signal ends the stream between them. Damaged
    // ones end the stream.
    void replay_nested_calls();
    // The recorded pick hit count, bounded.
    int replay_pick();
    // In a dump: the command's line, when its offset is in the listed range.
    void list_command(long long offset, int code);
    void replay_start();
    // The recorded frame time; `whole_frame` as for check_next_command.
    double replay_next_frame(bool whole_frame);
    void replay_load_saveslot(int slot, lua_State* L);
    // Takes the next save command in either form; the recorded answer.
    bool replay_save_saveslot(int slot);
    void replay_del_saveslot(int slot);

    uint32_t last_ticks = 0;
    playcontroller_replay_reader reader;
    std::istream& input = reader.stream();
    int mouse_buttons = 0;
    int mouse_x = 0;
    int mouse_y = 0;
    // The last next_frame met the recording's end (not a stop by the player) and quit.
    bool frame_unrecorded = false;
    // Where a dump lists its commands, while it runs.
    struct dump_listing {
        std::FILE* file;
        long long first;
        long long last;
    };
    const dump_listing* listing = nullptr;
};
