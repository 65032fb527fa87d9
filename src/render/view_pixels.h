// Drawing in view pixels for the full-view overlays (screen transitions and lens effects):
// x to the right and y downward from the top left of the view, z from -1 to 1. The push and
// the pop come in pairs around one overlay; both leave the modelview matrix mode current.
#pragma once

// Pushes the projection and loads the pixel projection of a w x h view.
void push_view_pixels(int w, int h);
void pop_view_pixels();

// One quad from inside a glBegin(GL_QUADS): the rectangle from (x0, y0) to (x1, y1) as the
// vertices (x0, y1), (x1, y1), (x1, y0), (x0, y0), which face the viewer when x0 < x1 and
// y0 < y1 and are culled as back faces when exactly one of the two is reversed.
void view_quad(double x0, double y0, double x1, double y1, double z);
