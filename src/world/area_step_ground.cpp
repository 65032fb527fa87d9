// The footstep surface of an area: the label of the ground at a point names a terrain, a
// grid's block type or a sprite, whose step sample or footstep profile the footsteps play.
#include "terrain/label_table.h"
#include "util/to_int.h"
#include "world/area.h"

std::string area::step_sample_at(const vecco<double, 3>& position) const {
    const int x = to_int_clamped(position[0]);
    const int y = to_int_clamped(position[1]);
    const blocklabel::label found = blocklabel::get_label(solid_surface->get_label(x, y));
    switch (found.kind) {
        case blocklabel::label_terrain: {
            const ref<terrain> t = find_terrain(found.name);
            return t ? t->step_sample : std::string();
        }
        case blocklabel::label_sprite: {
            const ref<sprite> s = find_sprite(found.name);
            return s ? s->step_profile : std::string();
        }
        default:
            return std::string();
    }
}
