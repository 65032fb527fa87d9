// Kinds that must replay with a recorded game draw their seed from the game's random
// stream, which the script layer above owns: it installs the stream's draw here when it
// makes the streams. Main thread only.
#pragma once

using object_seed_source = int (*)();

// Installs the source (null removes it).
void set_object_seed_source(object_seed_source source);
// The next seed from the installed source, or 1 when none is installed.
int draw_object_seed();
