// The seed an object that owns a random generator draws when it is made (the sky, a rip
// transition, rain on the lens). The game's random streams live in the script layer above;
// it installs its draw here, so lower layers take their seeds from the game's stream (and a
// replay repeats them) without reaching up. Main thread only.
#pragma once

using object_seed_source = int (*)();

// Installs the draw; null puts back the fixed seed 1 used before any is installed.
void set_object_seed_source(object_seed_source source);
int draw_object_seed();
