// The linkage renderable: a small mechanism of named drives (fixed, up and down, spinning,
// tipping, back and forth) and rigid linkages between points of two drives, each carrying
// an optional child renderable drawn under its transform. The kind only computes the
// transforms; the children draw. A child's update never gets a null body: without one the
// children get the mechanism's own body, which rests at the origin.
#pragma once

#include <string>
#include <vector>

#include "renderables/renderable.h"
#include "util/rmatrix.h"
#include "util/particle.h"

class renderable_linkage : public renderable {
  public:
    struct drive {
        ref<renderable> base;
        int drive_type = 0;  // 0 fixed, 1 updown, 2 spin, 3 tip, 4 frontback
        std::string name;
        vecco<double, 3> center;
        double rate = 0;
        double theta = 0;
        double range = 0;
        rmatrix transform;
    };
    struct linkage {
        ref<renderable> base;
        int drive0 = 0, drive1 = 0;
        vecco<double, 3> point0, point1;
        rmatrix transform;
    };

    TRACER_STRUCT(renderable_linkage);
    std::vector<drive> drives;
    std::vector<linkage> linkages;
    particle still_body;

    renderable_linkage();
    void lua_init(lua_State* L) override;
    void update(particle* body, double dt) override;
    void render(particle* body, rstate& rs) override;
    // Leaves the box as passed: the mechanism's extent is its children's business.
    void compute_bounding_box(vecco<double, 3>& min, vecco<double, 3>& max) override;

    void update_drives(double dt);
    void refresh_linkages();
    // The first drive of that name, or -1.
    int find_drive_id(const std::string& name) const;

  private:
    void read_drives(lua_State* L);
    void read_linkages(lua_State* L);
};
