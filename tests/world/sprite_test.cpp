// Sprites in their area: lists and names with deferred removal, transfers, the update loop
// against scripts that change the list, sway decay and the event filter.
#include "world/sprite.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "util/tracer.h"
#include "world/area.h"
#include "world_test_support.h"

namespace {

using v3 = vecco<double, 3>;

// Each test gets a fresh 8 by 8 area called "a", built when the fixture is constructed and with no
// Lua state. TearDown closes it and swallows the close report, so any sprite a test leaves listed
// is closed before its handle is dropped.
class area_fixture : public ::testing::Test {
  protected:
    ref<area> a = make_area("a");

    static ref<area> make_area(const std::string& name) {
        ref<area> made = mkref(new area);
        made->init(nullptr, name, vecco<int, 2>(8, 8));
        return made;
    }
    // generate_sprite makes the sprite with `to` as its parent, and add_sprite then lists it. Both
    // steps are needed because add_sprite refuses a sprite whose parent is another area, as the
    // refusals test shows.
    ref<sprite> add(const ref<area>& to, const std::string& name, v3 p = v3()) {
        ref<sprite> s = generate_sprite(to.get(), name, p);
        to->add_sprite(s);
        return s;
    }
    void TearDown() override {
        testing::internal::CaptureStdout();
        a->close();
        testing::internal::GetCapturedStdout();
    }
};

// Pick numbers follow list positions and start at 400. A deleted sprite keeps its slot until an
// update cleans the list: s0 answers 400 while dead, then s1 moves down to 400 and 402 is left
// empty.
TEST_F(area_fixture, deleted_sprite_keeps_its_pick_number_until_cleaned) {
    ref<sprite> s0 = add(a, "s0");
    ref<sprite> s1 = add(a, "s1");
    ref<sprite> s2 = add(a, "s2");
    a->del_sprite(s0);
    EXPECT_FALSE(a->has_sprite("s0"));
    EXPECT_EQ(a->get_pick_sprite(400).get(), s0.get());  // dead, still numbered
    EXPECT_EQ(a->get_pick_sprite(402).get(), s2.get());
    // A zero step is enough for update to remove the deleted sprites.
    a->update(unused_listener(), 0);
    EXPECT_EQ(a->get_pick_sprite(400).get(), s1.get());
    EXPECT_FALSE(a->get_pick_sprite(402));
    // Numbers below the first slot or past the last one, including negatives and very large
    // values, give an empty handle.
    for (int name : {399, 0, -1, 1 << 30, -(1 << 30)}) EXPECT_FALSE(a->get_pick_sprite(name));
}

// Deletion only marks the old sprite, so both are listed until clean_sprites runs. find_sprite
// passes over the marked one, and the new one is found at once.
TEST_F(area_fixture, deleting_then_adding_the_same_name_needs_no_warning) {
    ref<sprite> old_one = add(a, "x");
    a->del_sprite(old_one);
    testing::internal::CaptureStdout();
    ref<sprite> new_one = add(a, "x");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(a->find_sprite("x").get(), new_one.get());
    EXPECT_EQ(a->sprites.size(), 2u);
    a->clean_sprites();
    EXPECT_EQ(a->sprites.size(), 1u);
    EXPECT_EQ(a->find_sprite("x").get(), new_one.get());
}

// Each bad call prints its line. A duplicate name only warns and is still added. The first
// deletion of `second` is silent, and the repeat is reported as a parent mismatch. Sides outside 0
// to 5 are rejected.
TEST_F(area_fixture, refusals_and_warnings) {
    ref<area> other = make_area("other");
    ref<sprite> stranger = generate_sprite(other.get(), "stranger", v3());
    ref<sprite> first = add(a, "dup");
    testing::internal::CaptureStdout();
    a->add_sprite(stranger);
    a->del_sprite(stranger);
    ref<sprite> second = add(a, "dup");
    a->del_sprite(second);
    a->del_sprite(second);
    a->set_neighbour(6, "n6");
    a->set_neighbour(-1, "n-1");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "* area add sprite fatal: adding stranger: parent area mismatch\n"
              "* area del sprite fatal: deleting stranger: parent area mismatch\n"
              "! area add sprite fatal: already has a sprite dup\n"
              "* area del sprite fatal: deleting dup: parent area mismatch\n"
              "* area set neighbour fatal: side 6 is not one of 0 to 5\n"
              "* area set neighbour fatal: side -1 is not one of 0 to 5\n");
    // The older sprite of the name is no longer found, even once the newer one died.
    EXPECT_FALSE(a->find_sprite("dup"));
    // The two sprites listed are `first` and the deleted but uncleaned `second`. `stranger` never
    // entered the list.
    EXPECT_EQ(a->sprites.size(), 2u);
    // Deleting `stranger` from its own area closes it. Otherwise it would print the "still open"
    // warning when its handle goes, as the last test shows.
    other->del_sprite(stranger);
}

TEST_F(area_fixture, transfer_moves_x_y_keeps_z_and_appends_at_the_end) {
    ref<area> b = make_area("b");
    ref<sprite> s = add(a, "s", v3(1, 2, -3));
    add(a, "t");
    a->transfer_sprite(s, b.get(), v3(5, 6, s->body->p[2]));
    EXPECT_FALSE(a->has_sprite("s"));
    // The moved sprite leaves the old list at once, not on the next update, and its previous
    // position is reset to zero rather than kept.
    EXPECT_EQ(a->sprites.size(), 1u);
    EXPECT_EQ(b->find_sprite("s").get(), s.get());
    EXPECT_EQ(s->parent, b.get());
    EXPECT_EQ(s->body->p, v3(5, 6, -3));
    EXPECT_EQ(s->body->prev_p, v3());

    ref<sprite> t = a->find_sprite("t");
    add(a, "u");
    // Transferring within the same area moves t to the end. After s leaves, the list is t, u;
    // after the transfer it is u, t, so t has pick number 401.
    a->transfer_sprite(t, a.get(), v3());
    EXPECT_EQ(a->get_pick_sprite(401).get(), t.get());
    // Closing b closes s, so its handle can be dropped without a warning.
    b->close();
}

// Scripts run from a sprite's update may add, delete and move sprites of the same area.
TEST_F(area_fixture, update_walks_the_sprites_present_when_it_started) {
    ref<area> b = make_area("b");
    std::vector<std::string> updated;
    // Each recording renderable logs its sprite's name on update. The raw pointer is returned so
    // that one on_update can be replaced later, while the ref handed to set_renderable keeps
    // ownership.
    auto counted = [&](const std::string& name) {
        ref<sprite> s = add(a, name);
        auto* r = new recording_renderable;
        r->on_update = [&updated, name] { updated.push_back(name); };
        s->set_renderable(mkref<renderable>(r));
        return r;
    };
    recording_renderable* first = counted("first");
    counted("doomed");
    counted("moved");
    counted("last");
    // This is set only after all four sprites exist, so every find_sprite inside it succeeds.
    first->on_update = [&] {
        updated.push_back("first");
        a->del_sprite(a->find_sprite("doomed"));
        a->transfer_sprite(a->find_sprite("moved"), b.get(), v3());
        add(a, "newcomer");
        a->del_sprite(a->find_sprite("first"));
    };
    a->update(unused_listener(), 0.1);
    // "doomed" is skipped because it is dead, and "newcomer" because it was not present at the
    // start. "moved" is still updated even though it now belongs to b.
    EXPECT_EQ(updated, (std::vector<std::string>{"first", "moved", "last"}));
    EXPECT_EQ(a->sprites.size(), 2u);  // last, newcomer
    EXPECT_TRUE(a->has_sprite("newcomer"));
    EXPECT_TRUE(b->has_sprite("moved"));
    b->close();
}

// Whatever the first sprite's update does to the list, the walk updates those present at its
// start and not dead, each once, and holds each while it updates.
TEST_F(area_fixture, update_walk_is_the_same_whatever_the_list_goes_through) {
    struct change {
        const char* what;
        std::function<void(area&, area&)> make;
        std::vector<std::string> walked;
    };
    const std::vector<std::string> all{"first", "second", "third"};
    // Each case is expected to walk the names present at the start and not dead. Only deleting a
    // later sprite removes a name.
    const std::vector<change> changes{
        {"appends enough to move the list's storage",
         [](area& in, area&) {
             // A hundred appends force the vector to reallocate, so the walk cannot rely on
             // iterators into the live list.
             for (int i = 0; i < 100; ++i)
                 in.add_sprite(generate_sprite(&in, "new" + std::to_string(i), v3()));
         },
         all},
        {"closes the area", [](area& in, area&) { in.close(); }, all},
        {"moves a later sprite out and back",
         [](area& in, area& out) {
             // "second" ends back in the list, now at its end, and is still walked exactly once.
             in.transfer_sprite(in.find_sprite("second"), &out, v3());
             out.transfer_sprite(out.find_sprite("second"), &in, v3());
         },
         all},
        {"deletes a later sprite and cleans",
         [](area& in, area&) {
             in.del_sprite(in.find_sprite("second"));
             in.clean_sprites();
         },
         {"first", "third"}},
        {"drops itself from every list",
         [](area& in, area&) {
             // "first" removes itself while its own update is running. The walk must keep it alive
             // and still reach the other two.
             in.del_sprite(in.find_sprite("first"));
             in.clean_sprites();
         },
         all},
    };
    for (const change& c : changes) {
        SCOPED_TRACE(c.what);
        // New areas for each case keep one case's changes out of the next.
        ref<area> in = make_area("in");
        ref<area> out = make_area("out");
        std::vector<std::string> updated;
        std::vector<recording_renderable*> renderables;
        for (const std::string& name : all) {
            ref<sprite> s = generate_sprite(in.get(), name, v3());
            in->add_sprite(s);
            auto* r = new recording_renderable;
            r->on_update = [&updated, name] { updated.push_back(name); };
            s->set_renderable(mkref<renderable>(r));
            renderables.push_back(r);
        }
        renderables[0]->on_update = [&] {
            updated.push_back("first");
            c.make(*in, *out);
        };
        // Closing prints report lines. Both areas are closed so that no sprite moved between them
        // warns when it is destroyed.
        testing::internal::CaptureStdout();
        in->update(unused_listener(), 0.1);
        in->close();
        out->close();
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(updated, c.walked);
    }
}

// The timer drops by dt, and each time it is at or below zero the force halves and 0.1 is added
// back. Example: from 0, a step of 0.25 gives -0.25, -0.15, -0.05, then 0.05, which is three
// halvings down to 0.125. From 0.1, a step of 0.95 needs nine halvings, giving 1/512.
TEST_F(area_fixture, sway_force_halves_once_per_tenth_of_a_second) {
    const struct {
        double timer, dt;
        double sway_after, timer_after;
    } cases[] = {
        {0, 0.25, 0.125, 0.05},  // -0.25, -0.15, -0.05, 0.05
        {0, 0, 0.5, 0.1},        // a zero step at exactly 0 still halves once
        {0.05, 0.04, 1, 0.01},
        {0.05, 0.05, 0.5, 0.1},
        {0.1, 0.95, 0.001953125, 0.05},  // nine periods
        {0, 1e9, 0, -1},                 // far more periods than a double can halve: no sway left
    };
    ref<sprite> s = add(a, "s");
    for (const auto& c : cases) {
        s->sway_timer = c.timer;
        s->body->sway_f = v3(1, 0, 0);
        s->update(unused_listener(), c.dt);
        EXPECT_NEAR(s->body->sway_f[0], c.sway_after, 1e-15) << c.timer << " + " << c.dt;
        // A timer_after of -1 marks the huge step, whose exact timer value is not checked.
        if (c.timer_after >= 0) {
            EXPECT_NEAR(s->sway_timer, c.timer_after, 1e-9);
        }
        // Every case ends with the timer in (0, 0.1].
        EXPECT_GT(s->sway_timer, 0);
        EXPECT_LE(s->sway_timer, 0.1 + 1e-12);
    }
}

// With 2 seconds and steps of 0.5, three updates leave time on the filter. The fourth reaches
// exactly zero and clears the flag. A 1 second step against 0.1 overshoots, but the time stays at
// 0 rather than going negative.
TEST_F(area_fixture, event_filter_counts_down_to_exactly_zero) {
    ref<sprite> s = add(a, "s");
    s->set_event_filter(2);
    for (int i = 1; i <= 3; ++i) {
        s->update(unused_listener(), 0.5);
        EXPECT_TRUE(s->event_filter_flag) << "update " << i;
    }
    s->update(unused_listener(), 0.5);
    EXPECT_FALSE(s->event_filter_flag);
    EXPECT_EQ(s->event_filter_time, 0);
    s->set_event_filter(0.1);
    s->update(unused_listener(), 1);
    EXPECT_FALSE(s->event_filter_flag);
    EXPECT_EQ(s->event_filter_time, 0);
}

TEST_F(area_fixture, update_remembers_the_state_before_the_step) {
    ref<sprite> s = add(a, "s", v3(1, 2, 3));
    s->body->face_angle = 0.5;
    s->update(unused_listener(), 0.1);
    EXPECT_EQ(s->body->prev_p, v3(1, 2, 3));
    EXPECT_EQ(s->body->prev_face_angle, 0.5);
}

TEST_F(area_fixture, renderable_sets_and_clears_the_bounding_radius) {
    ref<sprite> s = add(a, "s");
    auto* r = new recording_renderable;
    r->half = 1;
    s->set_renderable(mkref<renderable>(r));
    // A half size of 1 gives the half-diagonal of the cube, the square root of 1 + 1 + 1.
    EXPECT_DOUBLE_EQ(s->bounding_radius, std::sqrt(3.0));
    s->set_renderable(ref<renderable>());
    EXPECT_EQ(s->bounding_radius, 0);
    EXPECT_TRUE(s->is_soundable_finished());
}

// Closing an area closes every sprite it lists. A deleted one, already closed and waiting for
// an update to remove it, goes without a line; one closed in any other way keeps its line.
TEST_F(area_fixture, close_closes_every_sprite_and_passes_over_a_deleted_one) {
    const struct {
        const char* why;
        void (*close_early)(area& in, const ref<sprite>& s);
        const char* log;
    } cases[] = {
        {"deleted, not yet removed", [](area& in, const ref<sprite>& s) { in.del_sprite(s); },
         "- area close: area ``a''\n"},
        {"closed without a deletion", [](area&, const ref<sprite>& s) { s->close(); },
         "- area close: area ``a''\n* sprite close fatal: sprite ``early'' isn't open\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        ref<sprite> kept = add(a, "kept");
        // "early" is closed by one of the two routes before the area closes it. The previous
        // case's close has already emptied the list, so the names can repeat.
        c.close_early(*a, add(a, "early"));
        testing::internal::CaptureStdout();
        a->close();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.log);
        EXPECT_TRUE(a->sprites.empty());
        EXPECT_EQ(kept->parent, nullptr);
    }
}

TEST(sprite_lifetime, open_sprite_destroyed_reports_a_warning) {
    // The holder area is never initialised, and the sprite is never listed. Dropping its only
    // handle while it is open is what prints the warning.
    area holder;
    testing::internal::CaptureStdout();
    { ref<sprite> s = generate_sprite(&holder, "lost", v3()); }
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "! sprite dtor warning: sprite ``lost'' is still open\n");
}

}  // namespace
