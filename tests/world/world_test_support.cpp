#include "world_test_support.h"

sstate& unused_listener() {
    alignas(64) static unsigned char storage[256] = {};
    return *reinterpret_cast<sstate*>(storage);
}
