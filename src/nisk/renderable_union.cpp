/*
 * Groups parts built from the description with the union's own owner. control, update and render
 * reach each part in list order, and compute_size takes the widest width and the tallest height
 * separately. Parts that fail to build are skipped, which keeps every handle in the list
 * non-empty.
 */
#include "nisk/renderable_union.h"

#include <algorithm>

#include "util/log.h"

namespace nisk {

void renderable_union::lua_init(lua_State* L) {
    for_each_described_renderable(L, owner, [this](int i, const ref<renderable>& part) {
        if (part)
            renderables.push_back(part);
        else
            log_report('!', "renderable union lua init warning: couldn't initialize element ", i,
                       ", skipping");
    });
}

void renderable_union::control(const std::map<std::string, std::string>& m) {
    for (const ref<renderable>& part : renderables) part->control(m);
}

void renderable_union::update(double dt) {
    for (const ref<renderable>& part : renderables) part->update(dt);
}

void renderable_union::render() {
    for (const ref<renderable>& part : renderables) part->render();
}

vecco<double, 3> renderable_union::compute_size() {
    // Starts at zero, so negative sizes count as 0. Parts (40, 10) and (20, 30) give (40, 30), and
    // the depth stays 0.
    vecco<double, 3> largest;
    for (const ref<renderable>& part : renderables) {
        const vecco<double, 3> s = part->compute_size();
        largest[0] = std::max(largest[0], s[0]);
        largest[1] = std::max(largest[1], s[1]);
    }
    return largest;
}

}  // namespace nisk
