#include "render/trans.h"

#include "util/kind_factory.h"

namespace {

// The "type" words of the transitions and their kinds, in the order they are documented;
// "none", the base, is answered by the lookup itself.
const kind_entry<trans> trans_kinds[] = {
    {"none", make_kind<trans, trans>},
};

}  // namespace

ref<trans> generate_trans(lua_State* L) {
    return generate_kind(L, "trans", trans_kinds);
}
