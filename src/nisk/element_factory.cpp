// The element factory: builds the kind named by a description's "type" word from the one
// ordered table of element kinds below.
#include <cmath>

#include "nisk/context.h"
#include "nisk/element.h"
#include "nisk/element_button.h"
#include "nisk/element_dragarea.h"
#include "nisk/element_entrybox.h"
#include "nisk/element_icon.h"
#include "nisk/element_move.h"
#include "nisk/element_slide.h"
#include "nisk/element_textbox.h"
#include "util/description_level.h"
#include "util/kind_table.h"
#include "util/log.h"
#include "util/luahelp.h"

namespace nisk {

namespace {

// In the order the words are compared.
const kind_entry<element> element_kinds[] = {
    {"button", make_kind<element, element_button>},
    {"icon", make_kind<element, element_icon>},
    {"textbox", make_kind<element, element_textbox>},
    {"entrybox", make_kind<element, element_entrybox>},
    {"slide", make_kind<element, element_slide>},
    {"dragarea", make_kind<element, element_dragarea>},
    {"move", make_kind<element, element_move>},
};

}  // namespace

std::vector<std::string> element_type_words() {
    return kind_words(element_kinds);
}

ref<element> generate_element(nisk::context* c, const std::string& name,
                              const vecco<double, 3>& size, lua_State* L) {
    if (!c) {
        log_report('*', "generate element fatal: no parent context; name ", name);
        return ref<element>();
    }
    if (!lua_istable(L, -1)) {
        log_report('*', "generate element fatal: not a table; name ", name);
        return ref<element>();
    }
    // Kinds build child descriptions of their own; a table that holds itself ends here.
    description_level level(L, "generate element");
    if (level.refused()) return ref<element>();
    const std::string word = luahelp_table_getstring(L, "type", "");
    element* made = make_kind_by_word(element_kinds, word);
    if (!made) {
        log_report('*', "generate element fatal: unknown type ``", word, "''");
        return ref<element>();
    }
    // From here a Lua error unwinding through the handle deletes the element.
    ref<element> result = mkref(made);
    result->init(c, name, size);
    const luahelp_reader reader("element " + word + " lua init");
    result->lua_init(L);
    result->z_offset = luahelp_table_getnumber(L, "z_offset", 0.0);
    result->draggable = luahelp_table_getboolean(L, "draggable", false);
    return result;
}

}  // namespace nisk
