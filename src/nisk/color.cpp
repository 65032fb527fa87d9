/*
 * Keeps colours in one global map by name. Registering a name again replaces its colour, and
 * get_color falls back to white for a name never registered.
 */
#include "nisk/color.h"

#include "util/log.h"

namespace nisk {

std::map<std::string, vecco<float, 4>> registered_colors;

void register_color(const std::string& name, const vecco<float, 4>& colour) {
    registered_colors[name] = colour;
}

vecco<float, 4> get_color(const std::string& name) {
    const auto found = registered_colors.find(name);
    if (found != registered_colors.end()) return found->second;
    log_report('!', "nisk get color warning: couldn't find color ``", name,
               "'' in registered colors map, returning white");
    return vecco<float, 4>(1, 1, 1, 1);
}

}  // namespace nisk
