// The game's entry point: everything it does lives in the subsystem libraries.
#include "util/log.h"

int main(int, char**) {
    log_line('-', "ossaway");
    return 0;
}
