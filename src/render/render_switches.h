// The process-wide drawing switches that start-up sets from the options and the command
// line, read by the passes that draw shadows and by picking. Main thread only.
#pragma once

extern bool shadows_flag;    // starts true; false draws no shadow map and no shadows
extern bool gl_select_flag;  // picking by OpenGL selection mode instead of colour IDs
