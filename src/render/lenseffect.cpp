/*
 * Builds lens effects from Lua tables through a list of type words and factory functions, orders
 * effects for drawing, and supplies the set-up and restore that each effect's render puts around
 * its drawing.
 */
#include "render/lenseffect.h"

#include <GL/glew.h>

#include "render/lenseffect_alphatint.h"
#include "render/lenseffect_blink.h"
#include "render/lenseffect_rainy.h"
#include "render/lenseffect_wavy.h"
#include "render/view_pixels.h"
#include "util/kind_factory.h"

namespace {

// The "type" words of the lens effects and their kinds, in the order they are documented;
// "none", the base, is answered by the lookup itself.
const kind_entry<lenseffect> lenseffect_kinds[] = {
    {"wavy", make_kind<lenseffect, lenseffect_wavy>},
    {"blink", make_kind<lenseffect, lenseffect_blink>},
    {"alphatint", make_kind<lenseffect, lenseffect_alphatint>},
    {"rainy", make_kind<lenseffect, lenseffect_rainy>},
};

}  // namespace

ref<lenseffect> generate_lenseffect(lua_State* L) {
    return generate_kind(L, "lenseffect", lenseffect_kinds);
}

std::vector<std::string> lenseffect_type_words() {
    return kind_words(lenseffect_kinds);
}

// Calls z_order through both handles, so neither handle may be empty.
bool lenseffect_ref_comparator(const ref<lenseffect>& a, const ref<lenseffect>& b) {
    return a->z_order() < b->z_order();
}

void lenseffect_begin_view(const lens_view& view) {
    push_view_pixels(view.w, view.h);
    glDisable(GL_LIGHTING);
}

void lenseffect_end_view() {
    glEnable(GL_LIGHTING);
    // Resets the blend function an effect may have changed, so the next effect and the scene start
    // from source-alpha blending.
    glDisable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glColor4f(1, 1, 1, 1);
    pop_view_pixels();
}

void lenseffect_view_quad(const lens_view& view) {
    view_quad(0, 0, view.w, view.h, -0.5);
}
