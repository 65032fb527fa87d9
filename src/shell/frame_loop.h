// The main thread's frame loop between start-up and shut-down: the reset that rebuilds the
// game, the game-time steps, drawing, the audio updates, the debug dumps and the frame's
// events. All time and input come from `control`, so a playback reproduces the frames.
#pragma once

#include <string>

class play;
class rngen;

// How one frame's time becomes play-mode updates.
struct frame_steps {
    int count = 0;      // updates to run; 0 for a negative frame time
    double step = 0.0;  // game seconds each
};

// The frame's updates: one of length 0 after an area change, one of the whole game time
// (dt x 0.75) when going slow, else steps shorter than 0.05 s, at most three.
frame_steps compute_frame_steps(double dt, bool goslow, bool framepause);

// The screenshot timer of the frame loop: 7 s at the start, then 5.25 to 8.75 s drawn from
// its own generator after each screenshot.
struct screenshot_timer {
    double seconds = 7.0;
    // Lowers the timer by dt; true when this frame takes a screenshot (the timer is re-armed).
    bool tick(double dt, rngen& generator);
};

// The only image writer: reports that saving is unsupported and writes nothing; 0.
int save_jpeg(const std::string& name, int width, int height, const unsigned char* pixels);

// Hands the frame's events from `control` to the mode: a window close sets quit_flag and
// quit_event_flag, key-downs of F7, F8 and F12 are dropped, the rest go to the mode's notice
// (dropped too when `mode` is null: no mode is current); taking stops for this frame once the
// current mode is no longer `mode`.
void take_frame_events(play* mode);

// One frame: the reset that reset_flag asks for, the controller's frame time as mode updates,
// drawing and the buffer swap, music, soundable groups and mixer, dumps, then the events;
// last, the controller hears that the frame has ended.
void run_frame(screenshot_timer& timer, rngen& generator);

// Runs frames while neither quit_flag nor io_failure_flag is set (both tested before each
// frame, so a frame always completes).
void run_frame_loop(rngen& screenshot_generator);
