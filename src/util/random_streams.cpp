/*
 * Keeps the current stream in RN and the set-aside ones in RN_stream_stack, both made by init_RN;
 * every other call stops the program through require_streams when init_RN has not run. Pushing
 * moves the current stream onto the stack and makes a fresh one current; popping deletes the
 * current one and brings back the top of the stack.
 */
#include "util/random_streams.h"

#include <cstdlib>

#include "util/log.h"
#include "util/object_seed.h"
#include "util/rngen.h"

namespace game {

rngen* RN = nullptr;
std::vector<rngen*>* RN_stream_stack = nullptr;

namespace {

rngen* new_stream(int seed) {
    rngen* stream = new rngen;
    stream->seed(static_cast<unsigned long>(seed));
    return stream;
}

// Using the streams before init_RN is a start-up order fault: stop with a clear line, in
// every build type.
void require_streams() {
    if (RN && RN_stream_stack) return;
    log_line('*', "game RN fatal: random streams used before init_RN");
    std::abort();
}

}  // namespace

void init_RN() {
    // Streams left from an earlier init are freed before the new empty stack is made.
    if (RN_stream_stack) {
        for (rngen* stream : *RN_stream_stack) delete stream;
    }
    delete RN_stream_stack;
    delete RN;
    RN_stream_stack = new std::vector<rngen*>;
    RN = new_stream(1);
    set_object_seed_source(&RN_get_seed);
}

void seed_RN(int seed) {
    require_streams();
    RN->seed(static_cast<unsigned long>(seed));
}

double draw_RN() {
    require_streams();
    return RN->get();
}

int RN_get_seed() {
    require_streams();
    return RN->get_index(10000000);
}

void push_RN_stream(int seed) {
    require_streams();
    RN_stream_stack->push_back(RN);
    RN = new_stream(seed);
}

bool pop_RN_stream() {
    require_streams();
    // Refused rather than leaving RN null, so the base stream is never deleted here.
    if (RN_stream_stack->empty()) {
        log_line('*', "game script RN pop stream fatal: no RN streams!");
        return false;
    }
    delete RN;
    RN = RN_stream_stack->back();
    RN_stream_stack->pop_back();
    return true;
}

}  // namespace game
