#include "world/mover_path.h"

#include <algorithm>
#include <cmath>

#include "util/log.h"
#include "util/luahelp.h"
#include "util/prefetch.h"
#include "world/areapath.h"

namespace {

constexpr double arrival_tolerance = 1e-9;

}  // namespace

void mover_path::lua_init(lua_State* L) {
    speed = luahelp_table_getnumber(L, "speed", speed);
    step_time = step_left = 1 / speed;
    turn_rate = luahelp_table_getnumber(L, "turn_rate", turn_rate);
    x = luahelp_table_getnumber(L, "x", x);
    y = luahelp_table_getnumber(L, "y", y);
    z = luahelp_table_getnumber(L, "z", z);
    disable_turning = luahelp_table_getboolean(L, "disable_turning", disable_turning);
    reqs = luahelp_table_getstrings(L, "reqs");
    built = false;
    warped = false;
}

void mover_path::build_path(const vecco<double, 3>& from, const vecco<double, 3>& to) {
    areapath::build_path(owner, from, to, path, 0, reqs);
    index = 0;
    if (path.empty()) log_report('!', "mover path build path warning: path is 0");
}

bool mover_path::usable(const vecco<double, 3>& from) {
    const bool speed_usable = step_time > 0 && std::isfinite(step_time);
    // Positions that are no number name no tile to search from or to.
    if (speed_usable && finite(from) && finite(vecco<double, 3>(x, y, z))) return true;
    if (!speed_usable && !reported)
        log_report('!', "mover path apply warning: speed ", speed,
                   " is not positive, so not moving");
    else if (!reported)
        log_report('!', "mover path apply warning: position is not a number, so not moving");
    reported = true;
    return false;
}

void mover_path::apply(particle* body, double dt) {
    // No time (attaching) does not search yet; endless time has no place on the path.
    if (dt == 0 || !std::isfinite(dt) || !owner || (!built && !usable(body->p))) return;
    const vecco<double, 3> destination(x, y, z);
    if (!built) {
        build_path(body->p, destination);
        built = true;
    }
    if (path.empty()) {
        if (warped) return;
        log_report('-', "mover path apply warning: no path, so warping to destination position");
        body->p = destination;
        warped = true;
        return;
    }

    const int last = int(path.size()) - 1;
    step_left -= dt;
    // Steps that add up to the point's time exactly in decimal (ten of 0.05 s at two points
    // a second) fall short of it by rounding; a remainder this small counts as arrived.
    if (step_left <= step_time * arrival_tolerance) {
        // The time beyond the point is dropped, so a long step advances one point only.
        step_left = step_time;
        index = std::min(index + 1, last);
    }
    const double t = 1 - step_left / step_time;
    const vecco<double, 3>& a = path[index];
    const vecco<double, 3>& b = path[std::min(index + 1, last)];
    body->p = a * (1 - t) + b * t;

    const vecco<double, 3> d = body->p - body->prev_p;
    if (d == vecco<double, 3>() || disable_turning) return;
    strict_turn(body->face_angle, std::atan2(d[1], d[0]), turn_rate * dt);
}

void mover_path::prefetch(int round) const {
    if (round == 0) prefetch_span(this, &reqs);
    if (round != 1 || index < 0 || std::size_t(index) >= path.size()) return;
    prefetch_bytes(path.data() + index, 2 * sizeof(vecco<double, 3>));
}
