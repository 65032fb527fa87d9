// The world subsystem owns the world, its areas and their sprites, the game clock and the
// daytime, and the path and ground queries inside an area; it draws through render and
// renderables and plays sounds through audio, the layers below it. In a frame the explore
// mode updates cur_world once per game-time step (sprites, their soundables, the clock,
// then the explore script's update), and then draws it pass by pass, from the shadow
// capture to the sky over it and, after the lens effects, the overlay; the UI is drawn
// last, and the music and the mixer are updated after that. Process-wide state it may
// read: the loader, the render switches, the frame pause and cur_world itself; nothing of
// the shell.
//
// The single world: the open areas in opening order, the current area, the game clock, the
// sky, the optional shadow map, the screen transition and the gateway graph. The
// frame loop and the script functions reach it through cur_world. A script may ask for the
// world's deletion while the world itself is running (update or render on the call stack):
// the deletion then waits until that outermost call returns. Main thread only.
#pragma once

#include <string>
#include <vector>

#include "audio/step_ground.h"
#include "lua.hpp"
#include "render/renderpass.h"
#include "render/shadowmap.h"
#include "render/sky.h"
#include "render/trans.h"
#include "util/ref.h"
#include "util/tracer.h"
#include "world/area.h"
#include "world/daytime.h"
#include "world/gateway.h"

class rstate;
class sstate;

class world : public step_ground {
  public:
    TRACER_STRUCT(world);

    lua_State* lua_state = nullptr;
    ref<daytime> daytime_ref;
    double daytime_rate = 1.0;
    ref<sky> sky_ref;
    ref<trans> trans_ref;
    int trans_finished = 0;
    int trans_tail = 0;
    std::vector<ref<area>> areas;
    ref<area> cur_area;
    gateway::map gateways;         // area saves merge into it; open and save keep it in its file
    ref<shadowmap> shadowmap_ref;  // only while shadows_flag is set

    world();
    virtual ~world() = default;

    void init(lua_State* L);
    void open();
    void save();
    void close();

    void open_area(const ref<area>& a);
    void close_area(const ref<area>& a);
    void clean_areas();
    ref<area> find_area(const std::string& name) const;
    bool is_area_open(const std::string& name) const { return bool(find_area(name)); }
    void set_cur_area(const std::string& name);
    ref<sprite> find_area_sprite(const std::string& area_name,
                                 const std::string& sprite_name) const;
    // Sides must be north, east, south or west; others are refused with a report line.
    void copy_map_edge(const ref<area>& source, int source_side, const ref<area>& destination,
                       int destination_side);

    void set_trans(const ref<trans>& t);
    bool is_trans() const { return trans_ref && trans_finished == 0; }
    void set_daytime_rate(double rate);

    void update(sstate& listener, double elapsed);
    void render(rstate& rs, renderpass pass);
    void begin_lighting(rstate& rs);
    void end_lighting();

    // The footstep surface at a point of the current area; "" without one. Asked at each
    // step, so a script that changes the current area is heard at the next one.
    std::string step_sample_at(const vecco<double, 3>& position) const override;

    // The current area's world offset, each component truncated toward zero; 0 without one.
    vecco<int, 3> current_offset() const;
    // Moves the clock on by game_seconds with the daylight preset of the current area's
    // offset; the frame update and scripts advance time through this one operation.
    void advance_clock(double game_seconds);

    // Deletes the world now, or, while it is running, once its outermost update or render
    // returns; cur_world is cleared with the deletion.
    void request_delete();
    bool is_delete_requested() const { return delete_requested; }

  private:
    int busy_depth = 0;
    bool delete_requested = false;

    void update_transition(double elapsed);
    // Deletes this world when a delete was requested and nothing of it is running any more;
    // must be the last thing a member function does.
    void finish_pending_delete();
};

extern world* cur_world;
// Raised when the current area changes, so the frame loop's next update takes no time.
extern bool framepause_flag;
