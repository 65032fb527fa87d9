/*
 * Tests the key name tables. sdl_key_names_init fills sdl_key_names (code to name) and
 * sdl_key_names_inverse (name to code). sdl_key_map_init fills sdl_key_map, which maps each arrow
 * code to alias letters for a layout. sdl_key_map_get_key_state reports whether a key or any of
 * its aliases is held in a key-state array. Lookups before init answer 0, empty or false.
 */
#include "util/key_names.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct named_code {
    std::string name;
    int code;
};

// The 80 names with their SDL 1.2 codes, written out as numbers.
std::vector<named_code> all_names() {
    std::vector<named_code> names = {
        {"UNKNOWN", 0},       {"FIRST", 0},      {"BACKSPACE", 8},    {"TAB", 9},
        {"CLEAR", 12},        {"RETURN", 13},    {"PAUSE", 19},       {"ESCAPE", 27},
        {"SPACE", 32},        {"EXCLAIM", 33},   {"QUOTEDBL", 34},    {"HASH", 35},
        {"DOLLAR", 36},       {"AMPERSAND", 38}, {"QUOTE", 39},       {"LEFTPAREN", 40},
        {"RIGHTPAREN", 41},   {"ASTERISK", 42},  {"PLUS", 43},        {"COMMA", 44},
        {"MINUS", 45},        {"PERIOD", 46},    {"SLASH", 47},       {"COLON", 58},
        {"SEMICOLON", 59},    {"LESS", 60},      {"EQUALS", 61},      {"GREATER", 62},
        {"QUESTION", 63},     {"AT", 64},        {"LEFTBRACKET", 91}, {"BACKSLASH", 92},
        {"RIGHTBRACKET", 93}, {"CARET", 94},     {"UNDERSCORE", 95},  {"BACKQUOTE", 96},
        {"DELETE", 127},      {"UP", 273},       {"DOWN", 274},       {"LEFT", 276},
        {"RIGHT", 275},       {"LSHIFT", 304},   {"PAGEUP", 280},     {"PAGEDOWN", 281},
    };
    // Digit and letter names are the character itself with its character code: the 44 listed names
    // plus 10 digits and 26 letters give 80.
    for (char c = '0'; c <= '9'; ++c) names.push_back({std::string(1, c), c});
    for (char c = 'a'; c <= 'z'; ++c) names.push_back({std::string(1, c), c});
    return names;
}

// A key-state array as SDL 1.2 hands it out, with the given codes held.
std::vector<Uint8> held(std::initializer_list<int> codes) {
    // All zeros means no key held; SDLK_LAST entries give room for every code these tests hold.
    std::vector<Uint8> states(SDLK_LAST, 0);
    for (int c : codes) states[c] = 1;
    return states;
}

bool query(int key, const std::vector<Uint8>& states) {
    // Passing the array length lets the query skip codes beyond it.
    return sdl_key_map_get_key_state(key, states.data(), static_cast<int>(states.size()));
}

}  // namespace

TEST(KeyNames, LookupsBeforeInitAnswerNothing) {
    // Other tests in the process may already have initialised the tables, so both flags are
    // cleared by hand.
    sdl_key_names_init_flag = false;
    sdl_key_map_init_flag = false;
    EXPECT_EQ(get_sdl_key_from_key_name("a"), 0);
    EXPECT_EQ(get_key_name_from_sdl_key(97), "");
    EXPECT_FALSE(query(97, held({97})));
}

TEST(KeyNames, RoundTripOfAllNames) {
    sdl_key_names_init();
    const std::vector<named_code> names = all_names();
    ASSERT_EQ(names.size(), 80u);
    EXPECT_EQ(sdl_key_names_inverse.size(), 80u);
    // Both names for code 0 stay in the name-to-code map, but the code-to-name map keeps only
    // FIRST, so UNKNOWN is not checked in reverse.
    EXPECT_EQ(sdl_key_names.size(), 79u);  // UNKNOWN and FIRST share code 0
    for (const named_code& key : names) {
        EXPECT_EQ(get_sdl_key_from_key_name(key.name), key.code) << key.name;
        if (key.name != "UNKNOWN") {
            EXPECT_EQ(get_key_name_from_sdl_key(key.code), key.name);
        }
    }
    EXPECT_EQ(get_key_name_from_sdl_key(0), "FIRST");
}

TEST(KeyNames, UnnamedKeysAndNames) {
    sdl_key_names_init();
    const struct {
        const char* name;
        int code;
    } names[] = {{"A", 0}, {"a", 97}, {"", 0}, {"F1", 0}, {"up", 0}, {"UP ", 0}};
    for (const auto& n : names) EXPECT_EQ(get_sdl_key_from_key_name(n.name), n.code) << n.name;
    for (int code : {282, 303, 305, 306, 277, 278, 279, 256, -1, 100000})
        EXPECT_EQ(get_key_name_from_sdl_key(code), "") << code;
}

// A second init must leave both maps unchanged, with no duplicates added.
TEST(KeyNames, SecondInitKeepsTheTable) {
    sdl_key_names_init();
    const auto names = sdl_key_names;
    const auto inverse = sdl_key_names_inverse;
    sdl_key_names_init();
    EXPECT_EQ(sdl_key_names, names);
    EXPECT_EQ(sdl_key_names_inverse, inverse);
}

TEST(KeyNames, LayoutAliases) {
    const struct {
        const char* layout;
        int up, left;
    } layouts[] = {
        {"azerty", 'z', 'q'}, {"qwerty", 'w', 'a'}, {"AZERTY", 'w', 'a'},
        {"", 'w', 'a'},       {"dvorak", 'w', 'a'},
    };
    for (const auto& l : layouts) {
        sdl_key_map_init(l.layout);
        const std::map<int, std::vector<int>> want = {
            {273, {l.up, 'i'}}, {274, {'s', 'k'}}, {276, {l.left, 'j'}}, {275, {'d', 'l'}}};
        EXPECT_EQ(sdl_key_map, want) << l.layout;
        for (const auto& [arrow, aliases] : want) {
            EXPECT_TRUE(query(arrow, held({arrow})));
            for (int alias : aliases) {
                EXPECT_TRUE(query(arrow, held({alias}))) << l.layout << " " << alias;
                // Holding an arrow does not make its aliases read as held.
                EXPECT_FALSE(query(alias, held({arrow}))) << "aliases work one way";
            }
        }
    }
    // A later layout replaces the earlier aliases entirely.
    sdl_key_map_init("qwerty");
    // The map is rebuilt rather than merged, so w no longer counts as up.
    sdl_key_map_init("azerty");
    EXPECT_FALSE(query(273, held({'w'})));
    EXPECT_TRUE(query(273, held({'z'})));
}

TEST(KeyNames, KeyStateQueries) {
    sdl_key_map_init("qwerty");
    const std::vector<Uint8> only_i = held({'i'});
    // Up (273) reads as held through its alias i, while i itself (105) is held directly.
    EXPECT_TRUE(query(273, only_i));
    EXPECT_TRUE(query(105, only_i));
    EXPECT_FALSE(query(119, only_i));
    EXPECT_FALSE(query(274, only_i));

    // Keys and aliases outside the array are skipped without reading it.
    const Uint8 short_states[4] = {1, 1, 1, 1};
    EXPECT_FALSE(sdl_key_map_get_key_state(-1, short_states, 4));
    EXPECT_FALSE(sdl_key_map_get_key_state(4, short_states, 4));
    // The arrow 273 and its letter aliases all lie past a four-entry array, so nothing counts as
    // held.
    EXPECT_FALSE(sdl_key_map_get_key_state(273, short_states, 4));
    EXPECT_TRUE(sdl_key_map_get_key_state(3, short_states, 4));
    // A zero length or a null array answers false even for an in-range code.
    EXPECT_FALSE(sdl_key_map_get_key_state(3, short_states, 0));
    EXPECT_FALSE(sdl_key_map_get_key_state(3, nullptr, 4));
}
