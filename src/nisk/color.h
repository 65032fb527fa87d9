// Named colours registered by scripts (ui.register_color) for text that switches colour
// by name. Values are stored unclamped. Main thread only.
#pragma once

#include <map>
#include <string>

#include "util/vecco.h"

namespace nisk {

extern std::map<std::string, vecco<float, 4>> registered_colors;

void register_color(const std::string& name, const vecco<float, 4>& colour);
// The colour, or opaque white after a warning line for an unknown name.
vecco<float, 4> get_color(const std::string& name);

}  // namespace nisk
