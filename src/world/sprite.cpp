#include "world/sprite.h"

#include <cmath>

#include "render/rstate.h"
#include "renderables/renderable_cube.h"
#include "renderables/renderable_physics.h"
#include "util/log.h"
#include "util/prefetch.h"
#include "world/area.h"

namespace {

constexpr double sway_period = 0.1;
// More halvings than this leave nothing of any double, so a huge step stops counting
// periods one by one.
constexpr int sway_period_cap = 1100;

// What a mover may change in a body.
struct motion {
    vecco<double, 3> p, v, sway_f;
    double face_angle;
};

motion motion_of(const particle& body) {
    return {body.p, body.v, body.sway_f, body.face_angle};
}

bool is_finite(const motion& m) {
    for (int i = 0; i < 3; ++i)
        if (!std::isfinite(m.p[i]) || !std::isfinite(m.v[i]) || !std::isfinite(m.sway_f[i]))
            return false;
    return std::isfinite(m.face_angle);
}

}  // namespace

sprite::~sprite() {
    if (parent) log_report('!', "sprite dtor warning: sprite ``", name, "'' is still open");
}

void sprite::init(area* owner, const std::string& sprite_name, const vecco<double, 3>& position) {
    parent = owner;
    name = sprite_name;
    body = mkref(new particle);
    body->p = position;
    bounding_radius = 0;
}

void sprite::close() {
    if (!parent) {
        log_report('*', "sprite close fatal: sprite ``", name, "'' isn't open");
        return;
    }
    parent = nullptr;
}

void sprite::set_mover(const ref<mover>& m) {
    mover_ref = m;
    if (!mover_ref || !body) return;
    if (parent) mover_ref->init(parent);
    apply_mover(0);
}

void sprite::apply_mover(double dt) {
    // Held for the call: the mover may be replaced from inside it (a script reached from it).
    const ref<mover> applied = mover_ref;
    const ref<particle> held = body;
    const motion before = motion_of(*held);
    applied->apply(held.get(), dt);
    // A step that overflows or meets a number that is not finite is undone as a whole, so
    // the body never holds a position, velocity or facing it cannot be drawn or found at.
    if (is_finite(motion_of(*held))) return;
    held->p = before.p;
    held->v = before.v;
    held->sway_f = before.sway_f;
    held->face_angle = before.face_angle;
}

void sprite::set_renderable(const ref<renderable>& r) {
    renderable_ref = r;
    bounding_radius = renderable_ref ? renderable_ref->compute_bounding_radius() : 0;
    draw_passes = ~0u;
    renderable_run = run_kind::settled;
    if (auto* physics = dynamic_cast<renderable_physics*>(renderable_ref.get())) {
        renderable_run = run_kind::physics;
        draw_passes = 0;
        for (unsigned pass = 0; pass < 32; ++pass)
            if (physics->draws_in(int(pass))) draw_passes |= 1u << pass;
    } else if (dynamic_cast<renderable_cube*>(renderable_ref.get())) {
        renderable_run = run_kind::cube;
    }
}

void sprite::set_soundable(const ref<soundable>& s) {
    soundable_ref = s;
    if (soundable_ref) soundable_ref->set_particle(body);
}

bool sprite::is_soundable_finished() const {
    return !soundable_ref || soundable_ref->is_finished();
}

void sprite::set_event_filter(double seconds) {
    event_filter_flag = true;
    event_filter_time = seconds;
}

void sprite::update(sstate& listener, double elapsed) {
    if (!std::isfinite(elapsed)) elapsed = 0;

    event_filter_time -= elapsed;
    if (event_filter_time < 0) {
        event_filter_time = 0;
        event_filter_flag = false;
    } else {
        event_filter_flag = event_filter_time > 0;
    }

    const vecco<double, 3> before_p = body->p;
    const double before_angle = body->face_angle;
    if (mover_ref) {
        // A transfer changes the parent: the mover follows the sprite into its new area.
        if (parent && mover_ref->owner != parent) mover_ref->init(parent);
        apply_mover(elapsed);
    }

    sway_timer -= elapsed;
    int periods = 0;
    while (sway_timer <= 0 && periods < sway_period_cap) {
        body->sway_f *= 0.5;
        sway_timer += sway_period;
        ++periods;
    }
    if (sway_timer <= 0) {
        body->sway_f = vecco<double, 3>();
        sway_timer = sway_period - std::fmod(-sway_timer, sway_period);
    }

    body->prev_p = before_p;
    body->prev_face_angle = before_angle;

    if (renderable_ref) renderable_ref->update(body.get(), elapsed);
    if (soundable_ref) soundable_ref->update(listener, elapsed);
}

void sprite::prefetch_own() const {
    prefetch_span(&body, &dead + 1);
}

void sprite::prefetch_handles() const {
    prefetch_object(body.control_block);
    prefetch_object(mover_ref.control_block);
    prefetch_object(renderable_ref.control_block);
    prefetch_object(soundable_ref.control_block);
}

void sprite::prefetch_parts() const {
    // The fields a step reads, not the leak tracer's record before them.
    if (const particle* held = body.get()) prefetch_span(&held->p, &held->sway_f + 1);
    // The kinds differ in size: the first lines hold the table pointer, the common state and
    // all of the smaller kinds; a larger kind loads the rest in its own first round.
    prefetch_bytes(mover_ref.get(), 3 * cache_line_bytes);
    prefetch_bytes(renderable_ref.get(), cache_line_bytes);
}

void sprite::prefetch_mover(int round) const {
    if (mover_ref) mover_ref->prefetch(round);
}

void sprite::render(rstate& rs) {
    if (!renderable_ref) return;
    if (rs.cur_pass >= 0 && rs.cur_pass < 32 && !(draw_passes >> rs.cur_pass & 1u)) return;
    const vecco<double, 3>& p = body->p;
    if (parent && parent->player_inside && p[2] <= parent->visibility_roof) return;
    if (!rs.sphere_in_frustum(p, bounding_radius)) return;
    // The physics kind sets the shadow texturing it needs itself; a cube needs it off;
    // any other drawer finds the pass's state as the area set it.
    if (renderable_run == run_kind::cube)
        rs.run.shadows(rs, false);
    else if (renderable_run == run_kind::settled)
        rs.run.settle(rs);
    // Held for the call: a kind that reads script data may reach a script that replaces
    // this renderable or closes this sprite while it draws.
    const ref<renderable> drawn = renderable_ref;
    const ref<particle> drawn_body = body;
    rs.run.root = drawn.get();
    drawn->render(drawn_body.get(), rs);
    rs.run.root = nullptr;
}

ref<sprite> generate_sprite(area* owner, const std::string& name,
                            const vecco<double, 3>& position) {
    ref<sprite> made = mkref(new sprite);
    made->init(owner, name, position);
    return made;
}
