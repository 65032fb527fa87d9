// The keys a player steers a playback with, and its quit, taken straight from SDL's own queue:
// by the frame loop after each frame, and by the playback controller between the commands of
// a skip ahead, which runs through recorded frames inside one frame of the game. During a
// playback nothing else reads SDL's queue in play (the game's input comes from the
// recording), so what this drops no one else would have taken. Main thread only.
#pragma once

// Up and Down scale playback_time_factor by 1.5, F11 switches frame dumping, F12 and a quit
// event stop the playback (a quit is said on its own line and sets quit_event_flag too);
// everything else in SDL's queue is dropped. True when it took a stop.
bool take_playback_keys();
