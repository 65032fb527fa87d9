/*
 * Turns a face name into its mask bit by scanning a six-entry table in order.
 */
#include "util/cube_faces.h"

#include "util/log.h"

namespace mesh {

int get_cube_face(const std::string& name) {
    static const struct {
        const char* name;
        int bit;
    } names[] = {{"top", 1}, {"bottom", 2}, {"left", 4}, {"right", 8}, {"front", 16}, {"back", 32}};
    for (const auto& face : names)
        if (name == face.name) return face.bit;
    // Unknown names are only logged; the caller still gets bit 1.
    log_report('!', "mesh get cube face fatal: unknown cube face ``", name, "''");
    return 1;
}

}  // namespace mesh
