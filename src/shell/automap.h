// A one-shot explored map of an area: cells 0 unexplored, 1 blocked, 2 open, exchanged with
// the scripts as a text of one character per cell ("?", "X", "."). Lives for one call of
// the game's get_automap_fill, which loads a text, floods it from a tile and reads it back.
// Main thread only.
#pragma once

#include <string>
#include <vector>

#include "util/ref.h"
#include "util/vecco.h"

class area;

class automap {
  public:
    int w = 0;
    int h = 0;
    std::vector<int> cells;  // index x + y * w

    automap() = default;
    virtual ~automap() = default;

    // Appends w * h unexplored cells; a negative size counts as 0.
    void init(const vecco<int, 2>& size);
    // A text of the wrong length is reported and changes nothing.
    void init_from_rep(const std::string& rep);
    std::string get_rep() const;

    // Floods from start at height z through the area's open tiles and commits a window
    // around start; a size mismatch or a start outside the grid is reported.
    void fill_from_area(const ref<area>& a, const vecco<int, 2>& start, double z);
    // The same with the open test of every tile already made (2 open, 1 blocked, w * h).
    void fill_from_open_grid(const std::vector<int>& open_grid, const vecco<int, 2>& start);
};

// The text form of a list of cells: "?" 0, "X" 1, "." 2 (any other value as "?").
std::string automap_rep_of(const std::vector<int>& cells);
