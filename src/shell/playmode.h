// Which play mode is current, the switch between modes, and the mode objects themselves,
// owned here: the reset of the frame loop rebuilds them (init) and shut-down deletes them
// (close). Until the first reset every pointer is null and switching only changes
// `cur_mode`. Terrain and block-grid drawing read `cur_mode`. Main thread only.
#pragma once

#include <string>

#include "lua.hpp"

class play;
class play_explore;
class play_story;
class play_title;

namespace playmode {

enum modes { none = 0, explore_mode = 1, build_mode = 2, title_mode = 3, story_mode = 4 };

extern modes cur_mode;
// The mode objects. Explore, build and story are replaced at every reset; the title mode
// is made at the first reset and kept until shut-down.
extern play* explore;
extern play* build;
extern play* story;
extern play* title;

// The same objects by their own class; null when the object is missing or of another class.
play_explore* explore_play();
play_story* story_play();
play_title* title_play();

// "explore", "build", "title", "story" (exact case); anything else is none.
modes mode_type(const std::string& name);
// The object of the current mode; null for none or a mode not yet made.
play* cur_play();
// Nothing when `mode` is current. Otherwise closes the current mode's object and opens the
// new one's, each when it exists. None (what an unknown name gives) leaves no mode current:
// the frame loop then updates, draws and offers events to nothing, but still takes a quit.
void set_mode(modes mode);

// The reset's rebuild: deletes (without closing) and remakes explore, build and story,
// running each new object's init; makes the title mode once; then leaves the title mode
// current, closing the new object of the mode that was current and opening the title mode.
void init(lua_State* L);
// Shut-down: the current mode becomes none and every mode object is deleted without close.
void close();

}  // namespace playmode
