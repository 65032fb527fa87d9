// The sound outlet the world lends the sound renderables: voices of the game's mixer, each
// tied to the generation it was handed out with, and the top terrain of the current area.
// Installed once at start-up, before any sprite updates. Main thread only.
#pragma once

// Installs the outlet for the renderables; calling it again changes nothing.
void install_world_sound_outlet();
