// The recording controller: forwards every operation to the controller it wraps (not owned)
// and appends the operation and its answer to the replay file, uncompressed while the game
// runs and written out at each frame's end, so a killed run leaves every whole frame up to
// the kill; the destructor compresses the file with gzip in place. A recording that cannot be
// written whole is cut back to the part the disk took, which plays up to the cut, and is
// reported and kept uncompressed, as is one that cannot be compressed. Main thread only.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>

#include "shell/playcontroller.h"

class playcontroller_record : public playcontroller {
  public:
    playcontroller_record() = default;
    ~playcontroller_record() override;

    // Creates or empties the replay file and writes the release number out; a file that
    // cannot be created is reported, and the calls are still forwarded.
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
    void put_code(int code);
    // Closes the stream and replaces the file by its gzip form; false after a report.
    bool finish();
    // Cuts the file back to the `landed` bytes the disk held of the run and says what they are.
    void report_cut(std::uintmax_t landed);

    // Answers with the base defaults until init names the controller to wrap.
    playcontroller idle;
    playcontroller* wrapped_controller = &idle;
    std::string file_name;
    std::ofstream output;
    bool created = false;  // the replay file was made by init
};
