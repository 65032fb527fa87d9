// The playback controller: answers every operation from a replay written by the recording
// controller, so the game takes the recorded path; frames are paced by the wall clock times
// playback_time_factor. The replay is unpacked into "<replay>.raw", deleted at close, and read
// through a buffer of its own, so that looking at what follows a command and stepping back
// costs no system call. The replay is outside input: a damaged or cut stream ends playback the
// way the stream's end does (zero answers, then quit_flag), never with a read out of bounds.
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

#include <cstdint>
#include <istream>
#include <string>

#include "shell/playcontroller.h"
#include "util/file_read_buffer.h"

class playcontroller_playback : public playcontroller {
  public:
    playcontroller_playback() = default;
    ~playcontroller_playback() override;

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
    // Lists on standard output the commands at offsets after `first` up to `last`; false when
    // a quit signal stopped it (after quit_signals_install).
    bool dump(long long first, long long last);

    // Bounds of values that the game turns into loops or array sizes.
    static constexpr double max_frame_seconds = 3600.0;
    static constexpr int max_pick_hits = 1 << 20;

  private:
    // True once nothing more is to be read, the stream then left as at its end; a stop by
    // the player ends it here.
    bool ended();
    // The "-" line of a slot operation that a playback which has ended does not perform.
    void report_ended(const char* operation, int slot, const char* outcome);
    // Brings the stream to the recorded slot command `code`; false, after the ended line,
    // where the playback has ended or the recording ends instead.
    bool reach_recorded(int code, const char* operation, int slot, const char* outcome);
    // What the recorded run did after the commands a script may ask for, which are looked
    // over, not performed (a load costs its bytes, no Lua value): went on to another frame (a
    // command of another kind follows), ended here (the recording ends at a command's
    // boundary), or cannot be told (a command cut short or damaged, whose own reader names it
    // once it is read). The player's keys are taken every few thousand commands, so a long look
    // is never deaf to a stop, which ends it with a line and playback_stopped. The stream is left
    // where it was.
    enum class recorded_run { goes_on, ends, unreadable, stopped };
    recorded_run look_ahead();
    // What follows a command's code, up to `left` bytes; the stream is left past it when whole.
    enum class payload { whole, cut, damaged };
    payload skim_payload(int code, std::int64_t& left);
    // For the command whose code was just read: when its payload is cut off, the stream is left
    // failed, as at the recording's end, and true.
    bool payload_cut(int code);
    // As payload_cut, for a next_frame whose code was just read, over the whole frame it
    // starts: true when the recording ends inside it.
    bool frame_cut();
    // Whether the recording ends inside the frame whose time comes next, `left` bytes from here:
    // a frame is whole once its events' end (the poll that found none, after which the frame
    // loop asks nothing more) or the next frame's code is there. A frame that the recording's
    // end meets between two commands before either is whole only in a recording its recorder
    // closed; otherwise it ended a run killed while its frame was written out, or a frame
    // whose events an event that switched the play mode cut short.
    bool recording_ends_in_frame(std::int64_t left);
    int read_int();
    // The next int without taking it; 0 at the stream's end.
    int peek_int();
    // After a data failure: whether the recording holds the asked command next (a save in either
    // form), without taking it; a recording that ends here says so and ends the stream.
    bool recorded_next_is(int asked);
    // After a data failure: the run took another path than the recorded one, so the stream
    // is left as at its end, with a line that says so, instead of skipping ahead.
    void leave_recording(int found, int expected);
    // Reports the damage and leaves the stream as at its end: every later read gives 0.
    void end_stream(const std::string& what);
    // Performs the command whose code is next, as skip_command does; false for a code
    // that cannot be performed.
    bool perform(int code, lua_State* L, SDL_Event* event);
    void replay_start();
    // The recorded frame time; `whole_frame` as for check_next_command.
    double replay_next_frame(bool whole_frame);
    void replay_load_saveslot(int slot, lua_State* L);
    // Takes the next save command in either form; the recorded answer.
    bool replay_save_saveslot(int slot);
    void replay_del_saveslot(int slot);

    uint32_t last_ticks = 0;
    std::string raw_path;
    file_read_buffer stream_buffer;
    std::istream input{&stream_buffer};
    std::int64_t stream_bytes = 0;  // the unpacked copy's size
    // The recording was compressed, which the recorder does only at the close of a run whose
    // every frame it wrote out whole.
    bool closed_by_recorder = false;
    int mouse_buttons = 0;
    int mouse_x = 0;
    int mouse_y = 0;
    // The last next_frame met the recording's end (not a stop by the player) and quit.
    bool frame_unrecorded = false;
};
