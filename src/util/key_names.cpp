/*
 * Builds process-wide maps between SDL key codes and script names from one fixed list, and an
 * alias map that lets letter keys stand in for the arrow keys. The init functions fill the globals
 * and then set their flags. Every lookup checks the matching flag first, so calls made before init
 * answer 0, an empty string or false. The name maps are built once per process, while the alias
 * map is rebuilt on each layout call.
 */
#include "util/key_names.h"

std::map<int, std::string> sdl_key_names;
std::map<std::string, int> sdl_key_names_inverse;
std::map<int, std::vector<int>> sdl_key_map;
bool sdl_key_names_init_flag = false;
bool sdl_key_map_init_flag = false;

namespace {

struct key_entry {
    const char* name;
    int code;
};

// In entry order: "FIRST" follows "UNKNOWN", so code 0 is named "FIRST".
const key_entry named_keys[] = {
    {"UNKNOWN", SDLK_UNKNOWN},
    {"FIRST", SDLK_FIRST},
    {"BACKSPACE", SDLK_BACKSPACE},
    {"TAB", SDLK_TAB},
    {"CLEAR", SDLK_CLEAR},
    {"RETURN", SDLK_RETURN},
    {"PAUSE", SDLK_PAUSE},
    {"ESCAPE", SDLK_ESCAPE},
    {"SPACE", SDLK_SPACE},
    {"EXCLAIM", SDLK_EXCLAIM},
    {"QUOTEDBL", SDLK_QUOTEDBL},
    {"HASH", SDLK_HASH},
    {"DOLLAR", SDLK_DOLLAR},
    {"AMPERSAND", SDLK_AMPERSAND},
    {"QUOTE", SDLK_QUOTE},
    {"LEFTPAREN", SDLK_LEFTPAREN},
    {"RIGHTPAREN", SDLK_RIGHTPAREN},
    {"ASTERISK", SDLK_ASTERISK},
    {"PLUS", SDLK_PLUS},
    {"COMMA", SDLK_COMMA},
    {"MINUS", SDLK_MINUS},
    {"PERIOD", SDLK_PERIOD},
    {"SLASH", SDLK_SLASH},
    {"0", SDLK_0},
    {"1", SDLK_1},
    {"2", SDLK_2},
    {"3", SDLK_3},
    {"4", SDLK_4},
    {"5", SDLK_5},
    {"6", SDLK_6},
    {"7", SDLK_7},
    {"8", SDLK_8},
    {"9", SDLK_9},
    {"COLON", SDLK_COLON},
    {"SEMICOLON", SDLK_SEMICOLON},
    {"LESS", SDLK_LESS},
    {"EQUALS", SDLK_EQUALS},
    {"GREATER", SDLK_GREATER},
    {"QUESTION", SDLK_QUESTION},
    {"AT", SDLK_AT},
    {"LEFTBRACKET", SDLK_LEFTBRACKET},
    {"BACKSLASH", SDLK_BACKSLASH},
    {"RIGHTBRACKET", SDLK_RIGHTBRACKET},
    {"CARET", SDLK_CARET},
    {"UNDERSCORE", SDLK_UNDERSCORE},
    {"BACKQUOTE", SDLK_BACKQUOTE},
    {"a", SDLK_a},
    {"b", SDLK_b},
    {"c", SDLK_c},
    {"d", SDLK_d},
    {"e", SDLK_e},
    {"f", SDLK_f},
    {"g", SDLK_g},
    {"h", SDLK_h},
    {"i", SDLK_i},
    {"j", SDLK_j},
    {"k", SDLK_k},
    {"l", SDLK_l},
    {"m", SDLK_m},
    {"n", SDLK_n},
    {"o", SDLK_o},
    {"p", SDLK_p},
    {"q", SDLK_q},
    {"r", SDLK_r},
    {"s", SDLK_s},
    {"t", SDLK_t},
    {"u", SDLK_u},
    {"v", SDLK_v},
    {"w", SDLK_w},
    {"x", SDLK_x},
    {"y", SDLK_y},
    {"z", SDLK_z},
    {"DELETE", SDLK_DELETE},
    {"UP", SDLK_UP},
    {"DOWN", SDLK_DOWN},
    {"LEFT", SDLK_LEFT},
    {"RIGHT", SDLK_RIGHT},
    {"LSHIFT", SDLK_LSHIFT},
    {"PAGEUP", SDLK_PAGEUP},
    {"PAGEDOWN", SDLK_PAGEDOWN},
};

// Each arrow key's letter aliases, the left-hand cluster first.
std::map<int, std::vector<int>> arrow_aliases(bool azerty) {
    return {
        {SDLK_UP, {azerty ? SDLK_z : SDLK_w, SDLK_i}},
        {SDLK_DOWN, {SDLK_s, SDLK_k}},
        {SDLK_LEFT, {azerty ? SDLK_q : SDLK_a, SDLK_j}},
        {SDLK_RIGHT, {SDLK_d, SDLK_l}},
    };
}

// Checks the key against the length of the state array before indexing it, so a negative code, or
// one at or past count, reads as not held.
bool held(int key, const Uint8* states, int count) {
    return key >= 0 && key < count && states[key] != 0;
}

}  // namespace

void sdl_key_names_init() {
    // Later calls return at once, so the name maps are never rebuilt or reset after the first
    // call.
    if (sdl_key_names_init_flag) return;
    sdl_key_names.clear();
    sdl_key_names_inverse.clear();
    for (const key_entry& key : named_keys) {
        // In the forward map a later entry with the same code overwrites the earlier name, while
        // the inverse map keeps every name, so both "UNKNOWN" and "FIRST" look up to 0.
        sdl_key_names[key.code] = key.name;
        sdl_key_names_inverse[key.name] = key.code;
    }
    sdl_key_names_init_flag = true;
}

void sdl_key_map_init(const std::string& layout) {
    // The map is replaced as a whole, so a second call with another layout switches the aliases
    // instead of merging them.
    sdl_key_map = arrow_aliases(layout == "azerty");
    sdl_key_map_init_flag = true;
}

int get_sdl_key_from_key_name(const std::string& name) {
    // 0 is both the not-found answer and the code of "UNKNOWN" and "FIRST", so a caller cannot
    // tell these cases apart.
    if (!sdl_key_names_init_flag) return 0;
    const auto found = sdl_key_names_inverse.find(name);
    return found == sdl_key_names_inverse.end() ? 0 : found->second;
}

std::string get_key_name_from_sdl_key(int code) {
    if (!sdl_key_names_init_flag) return "";
    const auto found = sdl_key_names.find(code);
    return found == sdl_key_names.end() ? std::string() : found->second;
}

bool sdl_key_map_get_key_state(int key, const Uint8* states, int count) {
    if (!sdl_key_map_init_flag) return false;
    if (states == nullptr) return false;
    // The key itself is checked first, and its aliases only when it is not held; with the qwerty
    // map, asking for SDLK_UP answers true while w or i is held.
    if (held(key, states, count)) return true;
    const auto aliases = sdl_key_map.find(key);
    if (aliases == sdl_key_map.end()) return false;
    for (int alias : aliases->second)
        if (held(alias, states, count)) return true;
    return false;
}
