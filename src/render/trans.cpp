#include "render/trans.h"

#include "render/trans_rip.h"
#include "render/trans_slide.h"
#include "render/trans_warp.h"
#include "util/kind_factory.h"

namespace {

// The "type" words of the transitions and their kinds, in the order they are documented;
// "none", the base, is answered by the lookup itself.
const kind_entry<trans> trans_kinds[] = {
    {"slide", make_kind<trans, trans_slide>},
    {"rip", make_kind<trans, trans_rip>},
    {"warp", make_kind<trans, trans_warp>},
};

}  // namespace

ref<trans> generate_trans(lua_State* L) {
    return generate_kind(L, "trans", trans_kinds);
}

std::vector<std::string> trans_type_words() {
    return kind_words(trans_kinds);
}
