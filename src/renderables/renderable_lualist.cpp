#include "renderables/renderable_lualist.h"

#include <GL/glew.h>

#include "render/renderpass.h"
#include "render/rstate.h"
#include "renderables/kind_texture.h"
#include "util/log.h"
#include "util/lua_main_state.h"
#include "util/luahelp.h"

namespace {

int read_list(lua_State* L) {
    auto* self = static_cast<renderable_lualist*>(lua_touserdata(L, 1));
    lua_settop(L, 0);
    lua_getglobal(L, self->global_table_name.c_str());
    if (!lua_istable(L, -1)) return 0;
    lua_getfield(L, -1, self->list_name.c_str());
    if (!lua_istable(L, -1)) return 0;
    bool skipped = false;
    // The length is asked again before every entry, as a metamethod may change the list.
    for (int i = 1;
         i <= static_cast<int>(lua_objlen(L, -1)) && i <= renderable_lualist::max_entries; ++i) {
        lua_rawgeti(L, -1, i);
        if (lua_istable(L, -1)) {
            renderable_lualist::entry e;
            e.position = vecco<double, 3>(luahelp_table_getnumber(L, "x", 0),
                                          luahelp_table_getnumber(L, "y", 0),
                                          luahelp_table_getnumber(L, "z", 0));
            e.color = luahelp_table_getfcolor(L, "c", vecco<float, 4>(1, 1, 1, 1));
            self->entries.push_back(e);
        } else {
            skipped = true;
        }
        lua_pop(L, 1);
    }
    // Drawn many times a second: a longer list is named the first time it is cut only.
    const size_t length = lua_objlen(L, -1);
    if (length > static_cast<size_t>(renderable_lualist::max_entries) && !self->reported_cut) {
        self->reported_cut = true;
        log_report('!', "renderable lualist render warning: list ``", self->list_name, "'' of ",
                   length, " entries capped to ", renderable_lualist::max_entries);
    }
    if (skipped && !self->reported_non_table) {
        self->reported_non_table = true;
        log_report('!', "renderable lualist render warning: entries of ``", self->list_name,
                   "'' that are not tables are skipped");
    }
    lua_pushboolean(L, 1);
    return 1;
}

}  // namespace

renderable_lualist::renderable_lualist() = default;

void renderable_lualist::lua_init(lua_State* L) {
    // Kept for every draw: a coroutine may make the renderable, so keep the main state.
    state = main_lua_state(L);
    global_table_name = luahelp_table_getstring(L, "global_table_name", "renderable_lualist");
    list_name = luahelp_table_getstring(L, "list_name", "");
    const std::string texture_name = luahelp_table_getstring(L, "texture", "");
    texture = load_kind_texture(texture_name);
    if (!holds_texture(texture)) {
        texture = ref<::texture>();
        log_report('!', "renderable lualist lua init warning: body texture ``", texture_name,
                   "'' not found");
    }
    size = luahelp_table_getrpos(L, "size", vecco<double, 3>(0, 0, 0));
    const float x = static_cast<float>(size[0]), y = static_cast<float>(size[1]),
                z = static_cast<float>(size[2]);
    corners[0] = {-x, -y, -z};
    corners[1] = {-x, y, 0};
    corners[2] = {x, y, z};
    corners[3] = {x, -y, 0};
}

void renderable_lualist::update(particle*, double) {}

bool renderable_lualist::read_entries() {
    entries.clear();
    const int top = lua_gettop(state);
    bool read = false;
    lua_pushcfunction(state, read_list);
    lua_pushlightuserdata(state, this);
    if (lua_pcall(state, 1, 1, 0) != 0) {
        // Drawn many times a second: one line until a reading succeeds again.
        if (!reported_error) {
            const char* message = lua_tostring(state, -1);
            log_report('!',
                       "renderable lualist render warning: ", message ? message : "script error");
        }
        reported_error = true;
        entries.clear();
    } else {
        reported_error = false;
        read = lua_toboolean(state, -1) != 0;
    }
    lua_settop(state, top);
    return read;
}

void renderable_lualist::render(particle*, rstate& rs) {
    if (!holds_texture(texture) || rs.cur_pass == pass_pick || !state) return;
    if (!read_entries()) return;
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture->gl_name));
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_COLOR_MATERIAL);
    glNormal3f(0, 0, -1);
    static const float texcoords[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    quads.resize(4 * entries.size());
    quad_corner* c = quads.data();
    for (const entry& e : entries)
        for (int k = 0; k < 4; ++k)
            *c++ = {{texcoords[k][0], texcoords[k][1]},
                    {e.color[0], e.color[1], e.color[2], e.color[3]},
                    {static_cast<float>(e.position[0] + corners[k][0]),
                     static_cast<float>(e.position[1] + corners[k][1]),
                     static_cast<float>(e.position[2])}};
    draw_quad_corners(quads.data(), quads.size(), {.colour = true, .uv = true});
    glDisable(GL_COLOR_MATERIAL);
    glDisable(GL_TEXTURE_2D);
    // The last corner's texture coordinate and the last entry's colour stay current and, as
    // colour material made it when the entries were given one by one, that colour is the
    // material of the next lit drawer.
    if (!entries.empty()) {
        leave_colour_as_material(quads.back().rgba);
        glTexCoord2fv(quads.back().uv);
    }
}

void renderable_lualist::compute_bounding_box(vecco<double, 3>&, vecco<double, 3>&) {}
