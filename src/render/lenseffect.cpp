#include "render/lenseffect.h"

#include "util/kind_factory.h"

namespace {

// The "type" words of the lens effects and their kinds, in the order they are documented;
// "none", the base, is answered by the lookup itself.
const kind_entry<lenseffect> lenseffect_kinds[] = {
    {"none", make_kind<lenseffect, lenseffect>},
};

}  // namespace

ref<lenseffect> generate_lenseffect(lua_State* L) {
    return generate_kind(L, "lenseffect", lenseffect_kinds);
}

bool lenseffect_ref_comparator(const ref<lenseffect>& a, const ref<lenseffect>& b) {
    return a->z_order() < b->z_order();
}
