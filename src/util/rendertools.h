// The fixed textured square behind the sky's full-screen layers. The caller sets the
// matrices in which it covers the screen and binds the texture and colour it wants.
#pragma once

namespace rendertools {
// Corners (-10,-10) (10,-10) (10,10) (-10,10) with texture coordinates (0,0) (1,0) (1,1)
// (0,1), at depth -10 or z.
void blit_ortho_screen_quad();
void blit_ortho_screen_quad_z(float z);
}  // namespace rendertools
