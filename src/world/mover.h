// The motion behaviour of one sprite: the sprite hands it its particle once per game step
// (and once with no time when it is attached) and the mover changes position, velocity and
// facing. The base is the kind "none" and changes nothing. A mover never holds its sprite;
// owner is the area it consults, never owned, re-bound by the sprite to the area it is in now.
// Held through ref<mover>; built, applied and released on the main thread only.
#pragma once

#include "lua.hpp"
#include "util/particle.h"
#include "util/tracer.h"
#include "util/vecco.h"

class area;

class mover {
  public:
    TRACER_STRUCT(mover);

    area* owner = nullptr;

    mover() = default;
    virtual ~mover() = default;
    mover(const mover&) = delete;
    mover& operator=(const mover&) = delete;

    // Reads the kind's keys from the description table on top of the stack and leaves the
    // stack as it was; called once, by the factory, after init.
    virtual void lua_init(lua_State* L);
    // One step of dt seconds; dt 0 when the mover is attached.
    virtual void apply(particle* body, double dt);
    // Binds the mover to the area it acts in; kinds that hold other movers pass it on, so a
    // sprite moved to another area takes its whole mover along.
    virtual void init(area* a);
    // Starts loading what apply reads beyond the mover's own object, one pointer level per
    // round (0 what the object points at, 1 what that points at, ...), so that a walk over
    // many sprites can ask a few sprites ahead. A hint only; the base points at nothing.
    virtual void prefetch(int round) const;

  protected:
    // The strict turn: snaps onto goal when it is nearer than k radians, otherwise turns the
    // fraction k of the way round the short side. A facing or goal that is no number is 0.
    static void strict_turn(double& face_angle, double goal, double k);
    // v = (1 - alpha) v + alpha wanted, once per step whatever its length.
    static void attenuate_velocity(vecco<double, 3>& v, const vecco<double, 3>& wanted,
                                   double alpha);
    // Every component is a number and none is infinite.
    static bool finite(const vecco<double, 3>& v);
};
