#include "world/mover_factory.h"

#include "util/description_level.h"
#include "util/kind_factory.h"
#include "util/luahelp.h"
#include "world/mover_arc.h"
#include "world/mover_attach.h"
#include "world/mover_collide.h"
#include "world/mover_drag.h"
#include "world/mover_face.h"
#include "world/mover_follow.h"
#include "world/mover_hover.h"
#include "world/mover_jump.h"
#include "world/mover_line.h"
#include "world/mover_orbit.h"
#include "world/mover_path.h"
#include "world/mover_spin.h"
#include "world/mover_union.h"
#include "world/mover_warp.h"

namespace {

// In the order the words are compared; "none", the base, is answered by the lookup itself.
const kind_entry<mover> mover_kinds[] = {
    {"line", make_kind<mover, mover_line>},     {"collide", make_kind<mover, mover_collide>},
    {"union", make_kind<mover, mover_union>},   {"warp", make_kind<mover, mover_warp>},
    {"path", make_kind<mover, mover_path>},     {"face", make_kind<mover, mover_face>},
    {"drag", make_kind<mover, mover_drag>},     {"arc", make_kind<mover, mover_arc>},
    {"attach", make_kind<mover, mover_attach>}, {"orbit", make_kind<mover, mover_orbit>},
    {"follow", make_kind<mover, mover_follow>}, {"hover", make_kind<mover, mover_hover>},
    {"jump", make_kind<mover, mover_jump>},     {"spin", make_kind<mover, mover_spin>},
};

}  // namespace

ref<mover> generate_mover(area* a, lua_State* L) {
    // A union inside itself would otherwise build children for ever.
    description_level depth(L, "generate mover");
    if (depth.refused()) return ref<mover>();
    // Bound before reading its table, so a kind can hand the area to the movers it builds.
    return generate_kind(L, "mover", mover_kinds, [a](mover& made) { made.init(a); });
}

std::vector<std::string> mover_type_words() {
    std::vector<std::string> words{"none"};
    for (const kind_entry<mover>& entry : mover_kinds) words.push_back(entry.word);
    return words;
}
