// The footstep surface of an area: the label of the ground at a point names a terrain, a
// grid's block type or a sprite, whose step sample or footstep profile the footsteps play.
#include "terrain/label_table.h"
#include "util/to_int.h"
#include "world/area.h"

std::string area::step_sample_at(const vecco<double, 3>& position) const {
    // Past the blocks (or where there are none) the terrain that forms the surface names it.
    int id = get_block_label(position, true);
    if (id == 0)
        id = solid_surface->get_label(to_int_clamped(position[0]), to_int_clamped(position[1]));
    const blocklabel::label found = blocklabel::get_label(id);
    switch (found.kind) {
        case blocklabel::label_terrain: {
            const ref<terrain> t = find_terrain(found.name);
            return t ? t->step_sample : std::string();
        }
        case blocklabel::label_block: {
            // "grid/type"; a grid name never holds "/", so the first one splits.
            const std::size_t slash = found.name.find('/');
            if (slash == std::string::npos) return std::string();
            const ref<blockgrid> grid = find_blockgrid(found.name.substr(0, slash));
            if (!grid) return std::string();
            const int type = grid->find_block_type_id(found.name.substr(slash + 1));
            if (type < 0 || type >= static_cast<int>(grid->types.size())) return std::string();
            return grid->types[static_cast<std::size_t>(type)].step_sample;
        }
        case blocklabel::label_sprite: {
            const ref<sprite> s = find_sprite(found.name);
            return s ? s->step_profile : std::string();
        }
        default:
            return std::string();
    }
}
