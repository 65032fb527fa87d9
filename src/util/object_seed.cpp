/*
 * Keeps the installed draw in a file-scope pointer; draw_object_seed calls it, or else returns 1.
 */
#include "util/object_seed.h"

namespace {

object_seed_source installed_source = nullptr;

}  // namespace

void set_object_seed_source(object_seed_source source) {
    installed_source = source;
}

int draw_object_seed() {
    return installed_source ? installed_source() : 1;
}
