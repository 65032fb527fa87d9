// The shell owns the process: start-up and shut-down, the frame loop, the play modes and
// the play controller (live, recorded, played back), the screen and the audio device, the
// options and the setup dialog, and the process-wide values in shell/globals.h, which no
// lower layer reads. Each frame it takes the controller's time and events, runs the
// current play mode's updates and its drawing (world passes, lens effects, overlay, UI),
// then updates the music, the soundable groups and the mixer, and writes any dumps. It may
// read every layer's process-wide state; what a lower layer needs from it is handed down
// (the UI's mouse reader; main hands it the game functions' registration).
//
// The life of the process in its fixed order: start-up (folders, log, SDL, command line and
// its one-shot tools, options and setup dialog, archives, keyboard, screen, audio, script,
// play controller, preloads, damaged-slot check), the frame loop, and shut-down. Main
// thread only; main() only calls game_main.
#pragma once

struct lua_State;

// Registers the game functions in a Lua state. The bindings sit above the shell, so main
// hands their registration in (game::register_callbacks).
using game_function_registrar = void (*)(lua_State* L);

// Runs start-up, the game and shut-down; the result is the process exit code.
int game_main(int argc, char** argv, game_function_registrar register_game_functions);

// Makes the Lua state with the standard libraries, the "ui" table and the game's
// functions, then runs "ui_init"; always 0.
int script_open(game_function_registrar register_game_functions);
// Chooses the play controller from "-dumpreplay", "-record" and "-playback" (in that order
// of precedence); 0 when `control` is set, -1 after a report. "-dumpreplay" prints the
// replay and ends the process with 0.
int control_open();
// Deletes `control` and, behind a recording, the live controller it wrapped.
void control_close();
