/*
 * Reads entries of a string-to-string map by key, giving empty text, a default or zero where a key
 * is absent; maphelp_get_rpos builds a three-component position from three suffixed keys through
 * maphelp_get_double.
 */
#include "util/maphelp.h"

#include <cstdlib>

bool maphelp_has_element(const std::map<std::string, std::string>& map, const std::string& key) {
    return map.count(key) != 0;
}

std::string maphelp_get_string(const std::map<std::string, std::string>& map,
                               const std::string& key) {
    auto found = map.find(key);
    return found == map.end() ? std::string() : found->second;
}

double maphelp_get_double(const std::map<std::string, std::string>& map, const std::string& key,
                          double default_value) {
    auto found = map.find(key);
    return found == map.end() ? default_value : std::atof(found->second.c_str());
}

vecco<double, 3> maphelp_get_rpos(const std::map<std::string, std::string>& map,
                                  const std::string& key) {
    const char* suffixes[] = {"_x", "_y", "_z"};
    vecco<double, 3> result;
    // Example: key "pos" reads pos_x, pos_y and pos_z; with only pos_y = "2.5" present, the result
    // is (0, 2.5, 0).
    for (int i = 0; i < 3; ++i) result[i] = maphelp_get_double(map, key + suffixes[i], 0.0);
    return result;
}
