// The live play controller: answers from the system clock, SDL's input, the per-user
// folder's files (save slots, usage e-mail) and OpenGL. It owns nothing that must be
// released. Main thread only.
#pragma once

#include <cstdint>

#include "shell/playcontroller.h"

// Where the live controller reads the time in milliseconds and waits: SDL's clock in the game;
// a test may hand it a clock of its own, so that frame times are checked without waiting.
struct frame_clock {
    uint32_t (*ticks)() = SDL_GetTicks;
    void (*delay)(uint32_t ms) = SDL_Delay;
};

class playcontroller_live : public playcontroller {
  public:
    explicit playcontroller_live(frame_clock clock = {}) : clock(clock) {}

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

    // The shortest frame that next_frame lets pass: 50 ms with "-goslow", else 25 ms.
    static uint32_t frame_minimum_ms();

  private:
    frame_clock clock;
    uint32_t last_ticks = 0;
    // Null until the first next_frame: get_key_state answers false until then.
    const Uint8* key_states = nullptr;
    int key_count = 0;
};

// The path of the usage e-mail file: the per-user folder + "usage_email.txt".
std::string usage_email_path();
