// The chain renderable: links read from the description, the three modes' update maths
// with a moving body, and its box of pivots.
#include "renderables/renderable_chain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "kind_scene.h"
#include "util/particle.h"

namespace {

class chain : public kind_scene {
  protected:
    renderable_chain* chain_of(const ref<renderable>& r) {
        return dynamic_cast<renderable_chain*>(r.get());
    }
    // Moves the body as a sprite update does: the old pose becomes the previous one.
    static void move(particle& body, const v3& p, double face_angle) {
        body.prev_p = body.p;
        body.prev_face_angle = body.face_angle;
        body.p = p;
        body.face_angle = face_angle;
    }
};

TEST_F(chain, LinksReachBackToThePreviousPointAndTheBoxHoldsThePivots) {
    ref<renderable> r = build("{type='chain', anchor_z=-1, links={{p_x=1}, {p_x=2, width=0.1}}}");
    renderable_chain* c = chain_of(r);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(printed,
              "! renderable chain lua init warning: unknown mode ``''; defaulting to static\n");
    ASSERT_EQ(c->links.size(), 2u);
    EXPECT_EQ(c->links[0].rest_p, v3(1, 0, -1));
    EXPECT_EQ(c->links[1].rest_p, v3(2, 0, -1));
    EXPECT_EQ(c->links[0].length, 1);
    EXPECT_EQ(c->links[1].length, 1);
    EXPECT_EQ(c->links[0].width, 0.5);
    EXPECT_EQ(c->links[1].width, 0.1);
    EXPECT_EQ(c->mode, renderable_chain::mode_static);
    v3 min, max;
    r->compute_bounding_box(min, max);
    EXPECT_EQ(min, v3(0, 0, -1));
    EXPECT_EQ(max, v3(2, 0, 0));
    particle body;
    move(body, {5, 5, 0}, 1);
    r->update(&body, 0.1);  // static: nothing moves
    EXPECT_EQ(c->links[1].p, v3(2, 0, -1));
}

TEST_F(chain, RefusalsAndSkippedLinks) {
    const struct {
        const char* description;
        const char* printed;
        size_t links;
    } cases[] = {
        {"{type='chain', links=3}",
         "! renderable chain lua init warning: no links table\n"
         "* renderable chain lua init fatal: no links\n",
         0},
        {"{type='chain', links={}}", "* renderable chain lua init fatal: no links\n", 0},
        // n counts the links made so far.
        {"{type='chain', mode='drag', links={{p_x=1}, 'x', {p_x=2}}}",
         "! renderable chain lua init warning: link 1 is not a table; skipping\n", 2},
        {"{type='chain', mode='Follow', links={{}}}",
         "! renderable chain lua init warning: unknown mode ``Follow''; defaulting to static\n", 1},
    };
    for (const auto& c : cases) {
        ref<renderable> r = build(c.description);
        EXPECT_EQ(printed, c.printed) << c.description;
        EXPECT_EQ(chain_of(r)->links.size(), c.links) << c.description;
        particle body;
        r->update(&body, 0.1);
        r->update(nullptr, 0.1);
    }
}

TEST_F(chain, DragPullsEachLinkAfterTheOneBeforeOrKeepsItsRestShape) {
    const double pi = std::numbers::pi;
    const struct {
        const char* keys;
        v3 first_world, second_world;
    } cases[] = {
        // Rigid: the rest shape turns with the body (facing pi/2 turns +x into +y).
        {"rigidity=1", {10, 1, 0}, {10, 2, 0}},
        // Pure drag: each link is pulled toward where it was in the world, its length
        // from the pivot before: both trail behind the anchor that moved away from them.
        {"rigidity=0", {9, 0, 0}, {8, 0, 0}},
    };
    for (const auto& c : cases) {
        ref<renderable> r = build(std::string("{type='chain', mode='drag', ") + c.keys +
                                  ", links={{p_x=1}, {p_x=2}}}");
        renderable_chain* ch = chain_of(r);
        particle body;
        move(body, {0, 0, 0}, 0);
        move(body, {10, 0, 0}, pi / 2);
        r->update(&body, 0.1);
        v3 first = ch->links[0].p, second = ch->links[1].p;
        body.transform(first);
        body.transform(second);
        for (int a = 0; a < 3; ++a) {
            EXPECT_NEAR(first[a], c.first_world[a], 1e-9) << c.keys;
            EXPECT_NEAR(second[a], c.second_world[a], 1e-9) << c.keys;
        }
    }
    // A link of length 0 sits on the pivot before it.
    ref<renderable> r = build("{type='chain', mode='drag', links={{p_x=1}, {p_x=1}}}");
    particle body;
    move(body, {3, 0, 0}, 0);
    r->update(&body, 0.1);
    EXPECT_EQ(chain_of(r)->links[1].p, chain_of(r)->links[0].p);
}

TEST_F(chain, FollowLaysTheLinksAlongThePathAtTheAnchorsHeight) {
    ref<renderable> r =
        build("{type='chain', mode='follow', anchor_z=-2, links={{p_x=-1}, {p_x=-2}}}");
    renderable_chain* ch = chain_of(r);
    particle body;
    r->update(&body, 0.1);
    ASSERT_EQ(ch->trail.size(), 3u);
    EXPECT_EQ(ch->trail_spacing, 1);
    const v3 still = ch->links[1].p;
    r->update(&body, 0.1);
    EXPECT_EQ(ch->links[1].p, still);  // standing still leaves the chain in place
    // Less than the spacing from the newest point: no new trail point.
    move(body, {0.5, 0, 0}, 0);
    r->update(&body, 0.1);
    EXPECT_EQ(ch->trail_head, 0);
    // Walking along +x: the links lie behind the anchor along the path, at its height.
    for (int step = 1; step <= 6; ++step) {
        move(body, {0.5 + step, 0, 0}, 0);
        r->update(&body, 0.1);
    }
    for (size_t i = 0; i < ch->links.size(); ++i) {
        v3 w = ch->links[i].p;
        body.transform(w);
        EXPECT_NEAR(w[0], 6.5 - double(i + 1), 1e-9) << i;
        EXPECT_NEAR(w[1], 0, 1e-9) << i;
        EXPECT_NEAR(w[2], -2, 1e-9) << i;
        EXPECT_NEAR(ch->links[i].angle, std::numbers::pi, 1e-9) << i;  // pointing back
    }
}

}  // namespace
