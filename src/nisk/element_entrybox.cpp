/*
 * Keeps an editable text line in step with the script table: each edit calls update_text, which
 * writes the text into the element's table. Typing and Backspace change the text in notice. update
 * makes the cursor blink, and render draws the text with the cursor block after it.
 */
#include "nisk/element_entrybox.h"

#include <GL/glew.h>

#include <cstring>

#include "nisk/event.h"
#include "util/log.h"
#include "util/luahelp.h"
#include "util/maphelp.h"
#include "util/to_int.h"

namespace nisk {

namespace {

constexpr const char* accepted_characters =
    " abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

// Where the text's last character starts: a script may set a text of any UTF-8 letters, and
// Backspace removes the whole of the last one. A byte that ends no whole character goes alone.
size_t last_character_start(const std::string& text) {
    // Needs non-empty text, which notice checks first. For "aé" (bytes 61 C3 A9), start steps back
    // over A9 to the lead byte C3, which calls for 2 bytes, so both are removed. For a lone A9
    // after 'a', the lead 'a' calls for 1 byte but the span is 2, so only the last byte goes.
    const size_t last = text.size() - 1;
    size_t start = last;
    while (start > 0 && last - start < 3 &&
           (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
        --start;
    const unsigned char lead = static_cast<unsigned char>(text[start]);
    const size_t length = lead < 0x80             ? 1
                          : (lead & 0xE0) == 0xC0 ? 2
                          : (lead & 0xF0) == 0xE0 ? 3
                          : (lead & 0xF8) == 0xF0 ? 4
                                                  : 0;
    return length == last - start + 1 ? start : last;
}

}  // namespace

void element_entrybox::lua_init(lua_State* L) {
    const std::string font_name = luahelp_table_getstring(L, "font", "");
    font = get_font_ref(font_name);
    if (!font)
        log_report('!', "element entrybox lua init warning: can't get font ``", font_name, "''");
    text = luahelp_table_getstring(L, "text", "");
    color = luahelp_table_getfcolor(L, "color", vecco<float, 4>(1, 1, 1, 1));
    text_scale = luahelp_table_getrpos(L, "text_scale", vecco<double, 3>(32, 32, 0));
    no_spaces = luahelp_table_getboolean(L, "no_spaces_flag", false);
    max_length = to_int_clamped(luahelp_table_getnumber(L, "max_length", 10));
    // A new box starts with the cursor shown and a fresh 0.2 s period.
    blink_timer = 0.2;
    cursor_visible = true;
    update_text();
}

void element_entrybox::update_text() {
    // Before init there is no Lua state, and nothing is written.
    if (!L) return;
    push_element_table();
    if (lua_istable(L, -1)) luahelp_table_setstring(L, "text", text);
    pop_element_table();
}

double element_entrybox::text_length() const {
    return font ? font->get_length(text_scale, text) : 0.0;
}

void element_entrybox::update(double dt) {
    blink_timer -= dt;
    // The cursor flips once the time left is no more than dt. With dt 0.15, the timer falls to
    // 0.05, which is below 0.15, so the cursor flips on every such frame.
    if (dt >= blink_timer) {
        blink_timer = 0.2;
        cursor_visible = !cursor_visible;
    }
    element::update(dt);
}

bool element_entrybox::notice(const event& e) {
    if (e.type != event_key_down) return false;
    if (e.key == SDLK_BACKSPACE) {
        // Backspace on an empty text is still consumed.
        if (text.empty()) return true;
        text.erase(last_character_start(text));
        update_text();
        return true;
    }
    if (e.key == SDLK_RETURN) {
        callback("enter");
        return true;
    }
    const int c = e.unicode;
    // c <= 0 is excluded first because strchr would find the string's terminating null for 0.
    // Characters outside the set are passed on.
    if (c <= 0 || c > 127 || !std::strchr(accepted_characters, c)) return false;
    // The limit counts bytes. At the limit the key is swallowed without effect, and a negative
    // max_length refuses every character.
    if (static_cast<long long>(text.size()) >= max_length) return true;
    if (c == ' ' && no_spaces) return true;
    const std::string candidate = text + static_cast<char>(c);
    // Without a font the width is taken as 0, so only max_length limits the text.
    const double length = font ? font->get_length(text_scale, candidate) : 0.0;
    if (length < size[0]) {
        text = candidate;
        update_text();
    }
    return true;
}

void element_entrybox::render() {
    glColor4f(color[0], color[1], color[2], color[3]);
    if (font) {
        glEnable(GL_BLEND);
        // The string's origin is the box's left edge at pos[1] + size[1]. The colour set above
        // also tints the cursor drawn below.
        font->render_string(vecco<double, 3>(pos[0], pos[1] + size[1], 0), text_scale, text, false);
        glDisable(GL_BLEND);
    }
    if (!cursor_visible) return;
    const double sx = text_scale[0], sy = text_scale[1];
    // With a scale of 32 the cursor is a block 3.2 wide and 24 tall, starting 3.2 past the text's
    // end and 8 from pos[1].
    const double left = pos[0] + text_length() + 0.1 * sx;
    const double top = pos[1] + 0.25 * sy;
    glBegin(GL_QUADS);
    glVertex3d(left, top + 0.75 * sy, 0);
    glVertex3d(left + 0.1 * sx, top + 0.75 * sy, 0);
    glVertex3d(left + 0.1 * sx, top, 0);
    glVertex3d(left, top, 0);
    glEnd();
}

void element_entrybox::control(const std::map<std::string, std::string>& m) {
    // Every control type other than "clear" is ignored.
    if (maphelp_get_string(m, "type") != "clear") return;
    text.clear();
    update_text();
}

}  // namespace nisk
