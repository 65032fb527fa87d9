// Corners of quads laid out for OpenGL's client arrays, so that a drawer made of many small
// quads (text, clouds, grass, fire) draws them all in one call instead of corner by corner.
// A drawer fills the corners it draws (four per quad, in drawing order) and hands them over
// with the arrays it wants; the arrays are off again when the call returns.
#pragma once

#include <cstddef>

struct quad_corner {
    float uv[2];
    float rgba[4];
    float xyz[3];
};

struct quad_arrays {
    bool colour = false;  // each corner's colour, or the current colour for all
    bool uv = false;      // each corner's texture coordinate, or none
};

// Draws `count` corners from `first` as quads (nothing when count is 0). Unlike corners
// given one by one, the arrays do not leave the last corner's colour and texture
// coordinate current: a drawer whose followers rely on them sets them itself.
void draw_quad_corners(const quad_corner* first, std::size_t count, quad_arrays arrays);

// What a corner given one by one with colour material on leaves behind, for a drawer that drew
// its quads so: `rgba` as the current colour and as the ambient and diffuse material (the
// colour-material mode every drawer keeps). Called once colour material is off: Mesa moves a
// tracked material only when the current colour changes, so a last colour equal to the one
// before would otherwise keep whatever material was set in between.
void leave_colour_as_material(const float rgba[4]);
