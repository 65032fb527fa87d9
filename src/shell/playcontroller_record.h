// The recording controller: forwards every operation to the controller it wraps (not owned)
// and appends the operation and its answer to the replay file, uncompressed while the game
// runs. A frame's bytes are held in memory and written out whole at the frame's end (start-up's
// at start(), the shut-down's at the close), so a killed run leaves every whole frame up to the
// kill and nothing of the frame it came in, whatever that frame's size; the destructor
// compresses the file with gzip in place. A recording that cannot be written whole is kept as
// the part the disk took, which plays up to the cut, and is reported and kept uncompressed, as
// is one that cannot be compressed. A value whose record is refused (past the value record's
// bounds) ends the recording the same way, before the frame it came in (or the call that gave
// it, outside a frame): recording on past it would play back another session than the run had.
// Only the file it wrote is compressed: one deleted or replaced while the game ran is reported
// and left as it is. A -record path that is no regular file (a named pipe, a device) is refused
// without blocking, and the run goes on unrecorded.
// The commands a call makes through the controller while it is forwarded (a new-game script's,
// run by a load) are held apart and written ahead of the call's own command, in nested_calls
// commands; a call that made none is written as it always was. Main thread only.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <ios>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "shell/playcontroller.h"

class playcontroller_record : public playcontroller {
  public:
    playcontroller_record() = default;
    ~playcontroller_record() override;

    // Creates or empties the replay file and writes the release number out; a file that
    // cannot be created or is no regular file is reported, and the calls are still forwarded.
    void init(playcontroller* wrapped, const std::string& path);

    std::vector<saveslot> get_saveslots() override;
    void load_saveslot(int slot, lua_State* L) override;
    bool save_saveslot(int slot, lua_State* L) override;
    void del_saveslot(int slot) override;
    void set_usage_email(const std::string& address) override;
    std::string get_usage_email() override;
    int randomize_game_seed() override;
    void start() override;
    double next_frame() override;
    bool poll_event(SDL_Event* event) override;
    int get_mouse_state(int* x, int* y) override;
    bool get_key_state(int key) override;
    int gl_render_mode(int mode) override;
    void frame_ended() override;

  private:
    // One command, its code written at once and its payload by the operation, while its call is
    // forwarded. The commands the call makes meanwhile go to a hold of their own; at the end they
    // are put ahead of the command, which until then is the last thing written where it goes.
    class recorded_call {
      public:
        recorded_call(playcontroller_record& recorder, int code);
        ~recorded_call();
        recorded_call(const recorded_call&) = delete;
        recorded_call& operator=(const recorded_call&) = delete;
        std::ostream& out() { return bytes; }

      private:
        playcontroller_record& recorder;
        std::stringstream& bytes;  // the frame's bytes, or the hold of the call it is made in
        std::streamoff start;      // where the command begins there
    };
    // The whole commands that a call in progress made, and where each of them ends.
    struct calls_made {
        std::stringstream bytes;
        std::vector<std::streamoff> ends;
    };
    // Puts the commands `made` ahead of the command that starts at `start` in `out` and ends
    // there, and empties `made`: wrapped in nested_calls commands where `out` is the frame's
    // bytes; as they are where `out` is the hold of the `enclosing` call, which is wrapped whole.
    void put_ahead(std::stringstream& out, std::streamoff start, calls_made& made,
                   calls_made* enclosing);
    // Writes `made` as nested_calls commands of at most max_nested_calls_bytes each.
    static void put_nested_calls(std::ostream& out, const calls_made& made);
    // Writes the held bytes to the file with as few write(2) calls as the disk allows, and
    // empties the hold. After a write the disk refused, or a value the recording could not
    // hold, nothing more is written: the file stays the run's first `landed` bytes.
    void write_out();
    // Ends the recording, since a call gave a value whose record was refused: at the start of
    // the frame in progress, or else where the outermost call in progress began. What was held
    // before that is written out, and the log says so at once, after the refusal's own line.
    void cut_at_refused_value();
    // Whether the recording still takes commands: it was neither cut nor left unmade.
    bool recording() const { return file >= 0 && !write_failed && !cut_at_value; }
    // Writes out the rest and replaces the file by its gzip form; false after a report.
    bool finish();
    // Whether the file's name still leads to the file written; otherwise says where the
    // recording went, in one line.
    bool still_in_place(const struct stat& written);
    // Says what the `landed` bytes the file holds of the run are, and why it holds no more.
    void report_cut();
    // The file's content read back through the descriptor; false when it cannot be read.
    bool read_back(std::string& content);
    // Says that the whole recording stays on the file as it was written.
    void report_not_compressed();

    // Answers with the base defaults until init names the controller to wrap.
    playcontroller idle;
    playcontroller* wrapped_controller = &idle;
    std::string file_name;
    std::stringstream held;  // the bytes recorded since the last write-out
    // One hold for each call in progress, the outermost first; kept for the next calls, so
    // that a call costs no allocation.
    std::vector<std::unique_ptr<calls_made>> holds;
    std::size_t calls_in_progress = 0;
    std::streamoff outermost_start = 0;  // where the outermost call in progress begins in `held`
    std::streamoff frame_start = 0;      // where the frame's time begins in `held`
    bool frame_in_progress = false;      // `held` holds a frame's time since the last write-out

    int file = -1;         // the replay file's descriptor while it is written
    bool created = false;  // the replay file was made by init
    bool refused = false;  // the path is no regular file, and init said so
    bool write_failed = false;
    bool cut_at_value = false;  // a value past the value record's bounds ended the recording
    std::uintmax_t landed = 0;  // the bytes the file took
};
