#include "world_test_support.h"

#include "shell/play.h"

sstate& unused_listener() {
    static sstate listener;
    return listener;
}
