/*
 * Defines the two drawing switches and the values they start with.
 */
#include "render/render_switches.h"

bool shadows_flag = true;
bool gl_select_flag = false;
