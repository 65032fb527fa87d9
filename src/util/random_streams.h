// The random streams that scripts and object seeds draw from: game::RN is the current
// stream, and scripts can set it aside for a stream of their own seed and return to it
// later, where it goes on as if never interrupted. Kept in the foundation so that drawing
// code below the script host seeds from it too. Main thread only; lives for the run.
#pragma once

#include <vector>

class rngen;

namespace game {

extern rngen* RN;
// The streams set aside, most recent last; it owns them, RN owns the current one.
extern std::vector<rngen*>* RN_stream_stack;

// Makes an empty stream stack and a current stream seeded with 1, releasing earlier ones.
void init_RN();
// Reseeds the current stream; init_RN must have run.
void seed_RN(int seed);
// The next number of the current stream, from 0 up to but not including 1.
double draw_RN();
// A seed for an object that owns a generator: a whole number from 0 to 9999999.
int RN_get_seed();

// Sets the current stream aside and makes a new one of this seed current.
void push_RN_stream(int seed);
// Deletes the current stream and brings back the last one set aside; false (logged)
// when there is none.
bool pop_RN_stream();

}  // namespace game
