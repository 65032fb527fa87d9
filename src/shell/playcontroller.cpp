/*
 * Holds the base controller's empty mouse answer, the UI toolkit's mouse reader and the
 * refused-slot report.
 */
#include "shell/playcontroller.h"

#include "shell/globals.h"
#include "util/log.h"

int playcontroller::get_mouse_state(int* x, int* y) {
    // Either pointer may be null; each is written only when given.
    if (x) *x = 0;
    if (y) *y = 0;
    return 0;
}

void read_controller_mouse(int& x, int& y) {
    x = 0;
    y = 0;
    if (control) control->get_mouse_state(&x, &y);
}

void report_bad_saveslot(const char* operation, int slot) {
    log_report('*', operation, " fatal: slot ", slot, " out of range");
}
