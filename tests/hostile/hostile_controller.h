// The play controller of the hostile run: the live controller's save slots, usage e-mail and
// OpenGL, but a fixed frame time and a seeded stream of made-up input (keys, mouse moves and
// buttons, now and then a window close), so one seed always plays the same frames.
#pragma once

#include <cstdint>
#include <random>

#include "shell/playcontroller_live.h"

class hostile_controller : public playcontroller_live {
  public:
    explicit hostile_controller(std::uint32_t seed) : events(seed) {}

    void start() override {}
    double next_frame() override;
    bool poll_event(SDL_Event* event) override;
    int get_mouse_state(int* x, int* y) override;
    bool get_key_state(int key) override;

  private:
    std::mt19937 events;
    int pending = 0;  // events still to hand out this frame
    int mouse_x = 0;
    int mouse_y = 0;
};
