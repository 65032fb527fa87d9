// Which play mode is current, and the switch between modes. The mode objects are made and
// replaced by the frame loop's reset; until then every pointer is null and switching only
// changes `cur_mode`. Terrain and block-grid drawing read `cur_mode`. Main thread only.
#pragma once

#include <string>

class play;

namespace playmode {

enum modes { none = 0, explore_mode = 1, build_mode = 2, title_mode = 3, story_mode = 4 };

extern modes cur_mode;
// The mode objects, owned here once the reset has made them.
extern play* explore;
extern play* build;
extern play* story;
extern play* title;

// "explore", "build", "title", "story" (exact case); anything else is none.
modes mode_type(const std::string& name);
// The object of the current mode; null for none or a mode not yet made.
play* cur_play();
// Nothing when `mode` is current; otherwise closes the current mode's object and opens
// the new one's, each when it exists.
void set_mode(modes mode);

}  // namespace playmode
