// Triggers: box and tile inclusion, the player-only flag, the description and its script
// table, closing with the area, and the area's scans.
#include <gtest/gtest.h>

#include <cmath>

#include "support/lua_test_state.h"
#include "util/tracer.h"
#include "world/area.h"
#include "world/trigger.h"

namespace {

using position = vecco<double, 3>;

// Triggers read their descriptions from a real Lua state and keep a script table under
// world.meadow.triggers. SetUp therefore creates that table after the area's init.
class triggers : public ::testing::Test {
  protected:
    lua_test_state lua;
    ref<area> a;
    std::vector<ref<sprite>> made;  // closed after the test, so none warns when it goes

    void SetUp() override {
        tracer_enable("all");
        a = mkref(new area);
        a->init(lua, "meadow", vecco<int, 2>(16, 16));
        lua.run("world = {meadow = {triggers = {}}}");
    }
    // Sprites are closed before the area, and all the close output is swallowed.
    void TearDown() override {
        testing::internal::CaptureStdout();
        for (const ref<sprite>& s : made) s->close();
        a->close();
        testing::internal::GetCapturedStdout();
    }

    // generate_trigger reads the description from the top of the Lua stack. Popping it afterwards
    // keeps the stack balanced for the checks on lua_gettop.
    ref<trigger> add(const std::string& name, const std::string& description) {
        lua.push(description);
        ref<trigger> t = generate_trigger(a.get(), name, lua);
        lua_pop(lua.get(), 1);
        a->add_trigger(t);
        return t;
    }
    // The sprite gets the area as its parent but is never listed there. The scans only need its
    // name and position.
    ref<sprite> sprite_at(const std::string& name, const position& p) {
        ref<sprite> s = mkref(new sprite);
        s->init(a.get(), name, p);
        made.push_back(s);
        return s;
    }
    std::set<std::string> events_of(const ref<sprite>& s) {
        std::set<std::string> found;
        a->scan_event_triggers(s, found);
        return found;
    }
};

// Both edges count on each axis, and z plays no part. Corners given the wrong way round need x >=
// 5 and x <= 2 at once, so nothing fits.
TEST_F(triggers, box_includes_its_edges_and_ignores_altitude) {
    ref<trigger> box = add("box", "{type = 'box', ulc_x = 2, ulc_y = 3, brc_x = 5, brc_y = 6}");
    EXPECT_EQ(box->type, trigger::type_box);
    const struct {
        position p;
        bool inside;
    } cases[] = {
        {position(2, 3, 0), true},      // the ulc corner itself
        {position(5, 6, 0), true},      // the brc corner itself
        {position(3.5, 4, -40), true},  // far above: altitude is ignored
        {position(3.5, 4, 40), true},  {position(1.99, 4, 0), false},
        {position(5.01, 4, 0), false}, {position(3, 6.01, 0), false},
    };
    for (const auto& c : cases) EXPECT_EQ(box->identify_pos(c.p), c.inside) << c.p;
    // A box whose corners are the wrong way round holds nothing.
    ref<trigger> inverted =
        add("inverted", "{type = 'box', ulc_x = 5, ulc_y = 3, brc_x = 2, brc_y = 6}");
    EXPECT_FALSE(inverted->identify_pos(position(3, 4, 0)));
}

TEST_F(triggers, tile_compares_floors_and_half_a_level) {
    ref<trigger> t = add("t", "{type = 'tile', center_x = 3.9, center_y = 4.2, center_z = -1}");
    ref<trigger> negative =
        add("n", "{type = 'tile', center_x = -0.5, center_y = 1, center_z = 0}");
    const struct {
        const trigger* which;
        position p;
        bool inside;
    } cases[] = {
        {t.get(), position(3.0, 4.99, -1), true},   // same tile by floor
        {t.get(), position(3.5, 4.5, -1.5), true},  // 0.5 above is still in
        {t.get(), position(3.5, 4.5, -0.5), true},  // 0.5 below too
        {t.get(), position(3.5, 4.5, -1.51), false},    {t.get(), position(4.0, 4.5, -1), false},
        {negative.get(), position(-0.1, 1.5, 0), true},  // floor(-0.1) = -1, as the centre
        {negative.get(), position(0.1, 1.5, 0), false},  // truncation would say 0 = 0
    };
    for (const auto& c : cases) EXPECT_EQ(c.which->identify_pos(c.p), c.inside) << c.p;
}

// Only the sprite named "player" reaches the player-only trigger. A 'none' trigger matches no one,
// and the point (20, 20) lies outside every box.
TEST_F(triggers, player_only_holds_no_other_sprite_and_none_never_holds) {
    add("door", "{type = 'box', event_type = 'door', player_only = true, brc_x = 9, brc_y = 9}");
    add("any", "{type = 'box', event_type = 'any', brc_x = 9, brc_y = 9}");
    add("nothing", "{type = 'none', event_type = 'never'}");
    // Only a Lua boolean sets the flag.
    add("not_flagged",
        "{type = 'box', event_type = 'string_flag', player_only = 'yes', brc_x = 9, brc_y = 9}");
    const position here(4, 4, 0);
    EXPECT_EQ(events_of(sprite_at("player", here)),
              (std::set<std::string>{"any", "door", "string_flag"}));
    EXPECT_EQ(events_of(sprite_at("villager", here)),
              (std::set<std::string>{"any", "string_flag"}));
    EXPECT_TRUE(events_of(sprite_at("player", position(20, 20, 0))).empty());
}

// scan_event_triggers adds to the set it is given, so "kept" stays and the two "door" triggers
// give one entry. scan_triggers appends names in list order, skips the deleted d2 and keeps what
// was already there.
TEST_F(triggers, scans_give_each_event_type_once_and_skip_deleted_triggers) {
    add("d1", "{type = 'box', event_type = 'door', brc_x = 9, brc_y = 9}");
    ref<trigger> d2 = add("d2", "{type = 'box', event_type = 'door', brc_x = 9, brc_y = 9}");
    add("quiet", "{type = 'box', brc_x = 9, brc_y = 9}");  // empty event type counts too
    ref<sprite> s = sprite_at("s", position(1, 1, 0));
    std::set<std::string> found{"kept"};
    a->scan_event_triggers(s, found);
    EXPECT_EQ(found, (std::set<std::string>{"", "door", "kept"}));
    a->del_trigger(d2);
    std::vector<std::string> names{"kept"};
    a->scan_triggers(s, names);
    EXPECT_EQ(names, (std::vector<std::string>{"kept", "d1", "quiet"}));
    EXPECT_EQ(a->triggers.size(), 3u);  // a deleted trigger stays listed
}

// find_trigger passes over a deleted trigger, so the newer one of the same name is found.
TEST_F(triggers, find_skips_deleted_and_finds_a_later_namesake) {
    ref<trigger> old = add("gate", "{type = 'none'}");
    a->del_trigger(old);
    EXPECT_FALSE(a->find_trigger("gate"));
    ref<trigger> later = add("gate", "{type = 'none'}");
    EXPECT_EQ(a->find_trigger("gate").get(), later.get());
}

// A missing type warns with the empty word and falls back to type_none. The number 7 is read as
// the string "7". player_only defaults to false, and the stack is left as it was found.
TEST_F(triggers, description_defaults_and_the_script_table) {
    const int top = lua_gettop(lua.get());
    testing::internal::CaptureStdout();
    ref<trigger> t = add("plain", "{event_type = 7}");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "! trigger init warning: unknown type ``''\n");
    EXPECT_EQ(t->type, trigger::type_none);
    EXPECT_EQ(t->event_type, "7");
    EXPECT_FALSE(t->player_only);
    EXPECT_EQ(t->parent, a.get());
    EXPECT_EQ(lua_gettop(lua.get()), top);
    lua.run("world.meadow.triggers.plain.x = 1");
    // Adding a trigger under a name that already exists installs a fresh, empty script table, so
    // the field set just before is gone. next returning nil confirms the table is empty.
    add("plain", "{type = 'none'}");  // a second trigger of the name replaces the table
    lua.run("ok = next(world.meadow.triggers.plain) == nil");
    lua_getglobal(lua.get(), "ok");
    EXPECT_TRUE(lua_toboolean(lua.get(), -1));
    lua_pop(lua.get(), 1);
}

// Each script breaks a different level of the world.meadow.triggers path. The break is reported,
// the stack is left unchanged and the trigger is still built.
TEST_F(triggers, a_missing_script_table_is_reported_and_the_stack_kept) {
    const struct {
        const char* why;
        const char* script;
        const char* line;
    } cases[] = {
        {"no world table", "world = nil", "* trigger init fatal: global world isn't a table\n"},
        {"no table for the area", "world = {}",
         "* trigger init fatal: world[``meadow''] isn't a table\n"},
        {"no triggers table", "world = {meadow = {triggers = 5}}",
         "* trigger init fatal: world[``meadow''].triggers isn't a table\n"},
    };
    for (const auto& c : cases) {
        lua.run(c.script);
        const int top = lua_gettop(lua.get());
        testing::internal::CaptureStdout();
        ref<trigger> t = add("t", "{type = 'box', brc_x = 1, brc_y = 1}");
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.line) << c.why;
        EXPECT_EQ(lua_gettop(lua.get()), top) << c.why;
        EXPECT_EQ(t->type, trigger::type_box) << c.why;  // the trigger is made all the same
    }
}

// Closing the area closes the deleted trigger and the kept one alike, printing only its own line,
// and clears every parent. A second close of "kept" is then reported.
TEST_F(triggers, closing_the_area_closes_every_trigger_once) {
    ref<trigger> kept = add("kept", "{type = 'none'}");
    ref<trigger> deleted = add("deleted", "{type = 'none'}");
    a->del_trigger(deleted);
    testing::internal::CaptureStdout();
    a->close();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "- area close: area ``meadow''\n");
    EXPECT_TRUE(a->triggers.empty());
    EXPECT_EQ(kept->parent, nullptr);
    EXPECT_EQ(deleted->parent, nullptr);
    testing::internal::CaptureStdout();
    kept->close();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "* trigger close fatal: trigger ``kept'' isn't open\n");
}

// The trigger is built but never added, and it is dropped while still open. The warning shows, and
// tracer_count for "trigger" is expected to be back to 0 once the handle is gone.
TEST_F(triggers, a_trigger_dropped_while_open_warns) {
    tracer_enable("all");
    testing::internal::CaptureStdout();
    { ref<trigger> t = generate_trigger(a.get(), "loose", lua); }
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("! trigger dtor warning: trigger ``loose'' still open\n"), std::string::npos)
        << log;
    EXPECT_EQ(tracer_count("trigger"), 0);
}

}  // namespace
