// The numbered render passes of a frame. The world stores the pass being drawn in the
// render state and every drawer decides from it whether and how it draws; any value not
// listed here draws nothing.
#pragma once

enum renderpass : int {
    pass_clear = 0,
    pass_opaque = 1,
    pass_sky = 2,
    pass_transparent = 3,
    pass_stencil_fill = 4,
    pass_trans = 5,
    pass_sky_over = 6,
    pass_overlay = 8,
    pass_shadow_capture = 10,
    pass_pick = 12,
};
