// Readers of the string maps in which scripts hand control messages to UI elements
// (filled by luahelp_table_getstringmap). The map is only read, never changed.
#pragma once

#include <map>
#include <string>

#include "util/vecco.h"

bool maphelp_has_element(const std::map<std::string, std::string>& map, const std::string& key);
// The value, or the empty text when the key is absent.
std::string maphelp_get_string(const std::map<std::string, std::string>& map,
                               const std::string& key);
// atof of the value (so a word gives 0); the default only when the key is absent.
double maphelp_get_double(const std::map<std::string, std::string>& map, const std::string& key,
                          double default_value);
// From key_x, key_y, key_z; an absent entry gives 0 for its component.
vecco<double, 3> maphelp_get_rpos(const std::map<std::string, std::string>& map,
                                  const std::string& key);
