// A named object of an area: owns its particle and holds the mover that moves it, the
// renderable that draws it and the soundable that sounds from its particle. The area's
// list and name map hold it through ref<sprite>; parent is a plain back pointer, null once the
// sprite is closed. Deleted sprites are only marked dead; their area drops them later.
#pragma once

#include <string>

#include "audio/soundable.h"
#include "renderables/renderable.h"
#include "util/ref.h"
#include "util/tracer.h"
#include "util/vecco.h"
#include "util/particle.h"
#include "world/mover.h"

class area;
class rstate;

class sprite {
  public:
    TRACER_STRUCT(sprite);

    // What every update reads, together (from body to dead), so that an update of many
    // sprites loads two lines of each rather than the whole sprite.
    ref<particle> body;
    ref<mover> mover_ref;
    ref<renderable> renderable_ref;
    ref<soundable> soundable_ref;
    area* parent = nullptr;
    double event_filter_time = 0;
    double sway_timer = 0;
    bool event_filter_flag = false;
    bool dead = false;

    std::string name;
    bool pick_flag = false;
    int layer = 0;
    std::string step_profile;
    double bounding_radius = 0;
    // Taken from the renderable when it is attached (its pass choices never change): the
    // passes in which it can draw at all, one bit each, and what the sprite's run of a pass
    // may leave lingering around it.
    unsigned draw_passes = ~0u;
    enum class run_kind { settled, physics, cube } renderable_run = run_kind::settled;

    sprite() = default;
    virtual ~sprite();

    void init(area* owner, const std::string& sprite_name, const vecco<double, 3>& position);
    void close();

    // Attaches the mover (an empty handle detaches) and applies it once with no time, so
    // kinds that act at once (warp, face with its warp flag) take effect before the next step.
    void set_mover(const ref<mover>& m);
    void set_renderable(const ref<renderable>& r);
    // Hands the soundable the body, so that its sounds come from the sprite's position.
    void set_soundable(const ref<soundable>& s);
    bool is_soundable_finished() const;
    void set_pick(bool flag) { pick_flag = flag; }
    void set_layer(int new_layer) { layer = new_layer; }
    void set_step_soundable_profile(const std::string& profile) { step_profile = profile; }
    void set_event_filter(double seconds);

    // One step: event filter, mover, sway decay, previous state, renderable, soundable.
    // A non-finite step counts as 0 here so that the countdowns stay finite.
    void update(sstate& listener, double elapsed);
    void render(rstate& rs);

    // Start loading what update reads (see sprite_prefetch.h): the sprite's own fields (no
    // field is read to find them); the handles' shared blocks;
    // the particle, mover and renderable they lead to; the mover's own parts, one pointer
    // level per round.
    void prefetch_own() const;
    void prefetch_handles() const;
    void prefetch_parts() const;
    void prefetch_mover(int round) const;

  private:
    // Applies the mover for dt and undoes a step that leaves the body not finite.
    void apply_mover(double dt);
};

ref<sprite> generate_sprite(area* owner, const std::string& name, const vecco<double, 3>& position);
