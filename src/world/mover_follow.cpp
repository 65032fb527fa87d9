#include "world/mover_follow.h"

#include <cmath>

#include "util/log.h"
#include "util/luahelp.h"
#include "util/to_int.h"
#include "world/area.h"

void mover_follow::lua_init(lua_State* L) {
    follow_sprite = luahelp_table_getstring(L, "follow_sprite", "");
    offset = luahelp_table_getrpos(L, "offset", vecco<double, 3>());
    const double read = luahelp_table_getnumber(L, "resolution", 5);
    resolution = to_int_clamped(read, min_resolution, max_resolution);
    // Below 1 the ring has no usable size; far above, it only costs memory and time.
    if (!(read >= min_resolution && read < max_resolution + 1))
        log_report('!', "mover follow lua init warning: resolution ", read, " outside ",
                   min_resolution, " to ", max_resolution, ", using ", resolution);
}

void mover_follow::make_trail(const vecco<double, 3>& me, const vecco<double, 3>& target) {
    const int n = resolution;
    const vecco<double, 3> d = target - me;
    spacing = follow_distance / n;
    head = 0;
    trail.clear();
    trail.reserve(n + 1);
    for (int i = 0; i < n; ++i) trail.push_back(me + d * (double(i) / n));
    trail.push_back(me);
}

void mover_follow::apply(particle* body, double dt) {
    // No time moves nothing; endless time has no step to take either.
    if (dt == 0 || !std::isfinite(dt) || !owner) return;
    const ref<particle> leader = owner->find_sprite_particle(follow_sprite);
    if (!leader) return;
    vecco<double, 3> target = offset;
    leader->transform(target);
    const vecco<double, 3> me = body->p;
    const int n = resolution;
    const int slots = n + 1;

    if (trail.empty()) {
        follow_distance = (target - me).length();
        // On the leader's own point there is no way to go yet: tried again next step.
        if (follow_distance == 0) return;
        make_trail(me, target);
    }
    if ((trail[head] - target).length() > spacing) {
        head = (head + n) % slots;
        trail[head] = target;
    }

    // From the followed point back along the trail until the kept distance is covered.
    int i = head;
    const int oldest = (head + n) % slots;
    vecco<double, 3> prev = trail[i];
    vecco<double, 3> cur = prev;
    double acc = (target - prev).length();
    double before = acc;
    double seg = 0;
    do {
        prev = trail[i];
        i = (i + 1) % slots;
        cur = trail[i];
        seg = (prev - cur).length();
        before = acc;
        acc += seg;
    } while (acc < follow_distance && i != oldest);

    // Past the oldest point t exceeds 1 and the sprite goes on along the last segment's line.
    const vecco<double, 3> pos =
        seg <= 0 ? prev : prev + (cur - prev) * ((follow_distance - before) / seg);
    const double s = (me - pos).length() / dt;
    body->v = vecco<double, 3>(s, s, s);
    body->p = pos;
    body->face_angle = std::atan2(target[1] - pos[1], target[0] - pos[0]);
}
