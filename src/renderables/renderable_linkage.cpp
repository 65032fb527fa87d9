/*
 * Animates a mechanism of drives and the linkages strung between them. lua_init reads the drives
 * first, because each linkage names its two drives and is tied to their indices as it is read. It
 * then runs one zero-length update so that every transform is set before the first draw. Each
 * update advances every drive's phase and rebuilds its transform. It then places each linkage
 * midway between its two moved end points, turned about y from one toward the other. render draws
 * each child under its transform.
 */
#include "renderables/renderable_linkage.h"

#include <GL/glew.h>

#include <cmath>

#include "renderables/phase_wrap.h"
#include "util/log.h"
#include "util/luahelp.h"

namespace {

// A script cannot make one mechanism hold more drives or linkages than this.
constexpr int max_linkage_parts = 1024;

// A drive's type is its index here, and update_drives switches on it: 1 slides along z, 2 spins
// about y, 3 rocks about y, 4 slides along x, and 0 stays put.
const char* const drive_type_words[] = {"fixed", "updown", "spin", "tip", "frontback"};

// Entries 1 to the list's length in field key, capped, each handed to read with its number;
// an entry that is no table is skipped with a warning naming what it should have been.
template <class Read>
void for_each_entry(lua_State* L, const char* key, const char* what, Read read) {
    // Expects the description table on top of the stack and leaves the stack as it found it.
    // Entries past 1024 are dropped without a warning.
    lua_getfield(L, -1, key);
    if (lua_istable(L, -1)) {
        const int count = static_cast<int>(lua_objlen(L, -1));
        for (int n = 1; n <= count && n <= max_linkage_parts; ++n) {
            lua_rawgeti(L, -1, n);
            if (lua_istable(L, -1))
                read(n);
            else
                log_report('!', "renderable linkage init warning: ", what, " ", n,
                           " is not a table, skipping");
            lua_pop(L, 1);
        }
    }
    lua_pop(L, 1);
}

}  // namespace

renderable_linkage::renderable_linkage() = default;

void renderable_linkage::lua_init(lua_State* L) {
    read_drives(L);
    read_linkages(L);
    update(nullptr, 0);
}

void renderable_linkage::read_drives(lua_State* L) {
    for_each_entry(L, "drives", "drive", [&](int n) {
        drive d;
        lua_getfield(L, -1, "base");
        // Checked first, so a drive with no base is not reported. A drive whose base fails is
        // still kept, so linkages can still find it by name.
        const bool has_base = lua_istable(L, -1);
        lua_pop(L, 1);
        if (has_base) {
            d.base = generate_renderable_from_table(L, "base");
            if (!d.base)
                log_report('!',
                           "renderable linkage init warning: couldn't initialize base "
                           "renderable for drive ",
                           n, ", ignoring");
        }
        const std::string word = luahelp_table_getstring(L, "drive_type", "fixed");
        d.drive_type = -1;
        for (int t = 0; t < static_cast<int>(std::size(drive_type_words)); ++t)
            if (word == drive_type_words[t]) d.drive_type = t;
        if (d.drive_type < 0) {
            log_report('!', "renderable linkage init warning: unknown drive type ", word,
                       " for drive ", n, ", defaulting to fixed");
            d.drive_type = 0;
        }
        d.name = luahelp_table_getstring(L, "name", "");
        d.center = luahelp_table_getrpos(L, "center", vecco<double, 3>(0, 0, 0));
        d.rate = luahelp_table_getnumber(L, "rate", 0);
        d.theta = luahelp_table_getnumber(L, "theta", 0);
        d.range = luahelp_table_getnumber(L, "range", 0);
        drives.push_back(d);
    });
}

void renderable_linkage::read_linkages(lua_State* L) {
    for_each_entry(L, "linkages", "linkage", [&](int n) {
        linkage k;
        lua_getfield(L, -1, "base");
        const bool has_base = lua_istable(L, -1);
        lua_pop(L, 1);
        if (has_base) {
            k.base = generate_renderable_from_table(L, "base");
            if (!k.base) {
                log_report('!',
                           "renderable linkage init warning: couldn't initialize base "
                           "renderable for linkage ",
                           n, ", skipping linkage");
                // Leaves only this entry; the remaining linkages are still read.
                return;
            }
        }
        for (int end = 0; end < 2; ++end) {
            // A missing name reads as empty and matches the first drive that was also given no
            // name.
            const std::string name = luahelp_table_getstring(L, end ? "drive1" : "drive0", "");
            const int id = find_drive_id(name);
            if (id < 0) {
                log_report('!', "renderable linkage init warning: couldn't find drive ``", name,
                           "'' for linkage ", n, ", skipping linkage");
                return;
            }
            (end ? k.drive1 : k.drive0) = id;
        }
        k.point0 = luahelp_table_getrpos(L, "point0", vecco<double, 3>(0, 0, 0));
        k.point1 = luahelp_table_getrpos(L, "point1", vecco<double, 3>(0, 0, 0));
        linkages.push_back(k);
    });
}

// With duplicate names the first drive read wins.
int renderable_linkage::find_drive_id(const std::string& name) const {
    for (std::size_t i = 0; i < drives.size(); ++i)
        if (drives[i].name == name) return static_cast<int>(i);
    return -1;
}

void renderable_linkage::update_drives(double dt) {
    const vecco<double, 3> y_axis(0, 1, 0);
    for (drive& d : drives) {
        // rate is in radians per second, and the phase is wrapped to one turn.
        d.theta = wrap_phase(d.theta + dt * d.rate, two_pi);
        const double s = std::sin(d.theta);
        rmatrix move;
        switch (d.drive_type) {
            case 1:
                // With range 2 at a phase of half of pi, the drive is raised 2 along z.
                move.build_translation(vecco<double, 3>(0, 0, d.range * s));
                break;
            case 2:
                move.build_rotation(y_axis, d.theta);
                break;
            case 3:
                move.build_rotation(y_axis, d.range * s);
                break;
            case 4:
                move.build_translation(vecco<double, 3>(d.range * s, 0, 0));
                break;
            default:
                break;
        }
        rmatrix place;
        place.build_translation(d.center);
        // The move is applied in the drive's own frame and then carried to center, so a spin turns
        // about the centre.
        d.transform.identity();
        d.transform *= place;
        d.transform *= move;
    }
}

void renderable_linkage::refresh_linkages() {
    for (linkage& k : linkages) {
        vecco<double, 3> a = k.point0, b = k.point1;
        // Each point is given in its own drive's frame.
        drives[k.drive0].transform.apply(a);
        drives[k.drive1].transform.apply(b);
        const vecco<double, 3> middle = (a + b) / 2.0;
        // Only the x and z offsets set the turn, so the linkage stays level whatever the height
        // difference. A point1 lying straight along +x from the middle gives no turn.
        const double phi = std::atan2(b[2] - middle[2], b[0] - middle[0]);
        rmatrix place, turn;
        place.build_translation(middle);
        turn.build_rotation(vecco<double, 3>(0, 1, 0), -phi);
        k.transform = place;
        k.transform *= turn;
    }
}

void renderable_linkage::update(particle* body, double dt) {
    update_drives(dt);
    refresh_linkages();
    // still_body stands in for the missing body when update is called with none, as lua_init does.
    particle* given = body ? body : &still_body;
    for (drive& d : drives)
        if (d.base) d.base->update(given, dt);
    for (linkage& k : linkages)
        if (k.base) k.base->update(given, dt);
}

void renderable_linkage::render(particle* body, rstate& rs) {
    // Each child is drawn between a push and a pop, so transforms never build up from one child to
    // the next.
    auto draw = [&](const ref<renderable>& child, const rmatrix& transform) {
        if (!child) return;
        glPushMatrix();
        glMultMatrixd(transform.m);
        child->render(body, rs);
        glPopMatrix();
    };
    for (const drive& d : drives) draw(d.base, d.transform);
    for (const linkage& k : linkages) draw(k.base, k.transform);
}

// Leaves min and max as the caller passed them.
void renderable_linkage::compute_bounding_box(vecco<double, 3>&, vecco<double, 3>&) {}
