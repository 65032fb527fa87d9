/*
 * Tests ref, a counted handle whose control block holds the count and a keep_flag: empty handles,
 * copies, the last release, assignment, including from a handle inside the object being released,
 * and ordering.
 */
#include "util/ref.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Counts its own destructions; may hold a handle to another object.
struct probe {
    // Each destruction adds one to *deaths so a test can count deletions; inner lets one object
    // hold a handle to another.
    explicit probe(int* deaths) : deaths(deaths) {}
    ~probe() { ++*deaths; }
    int* deaths;
    ref<probe> inner;
};

// A handle is two machine words: the vtable pointer and the control block.
static_assert(sizeof(ref<probe>) == 2 * sizeof(void*));

}  // namespace

// A default handle and one made from nullptr both have no control block, and clear and copy leave
// them empty.
TEST(Ref, EmptyHandles) {
    ref<probe> a;
    ref<probe> b = mkref<probe>(nullptr);
    for (ref<probe>* h : {&a, &b}) {
        EXPECT_EQ(h->control_block, nullptr);
        EXPECT_EQ(h->get(), nullptr);
        EXPECT_FALSE(*h);
        h->clear();
        ref<probe> copy(*h);
        EXPECT_EQ(copy.control_block, nullptr);
    }
}

// The count follows the handles; the object dies only at the last release, and that handle's
// control_block becomes null.
TEST(Ref, LastReleaseDeletesObjectAndBlock) {
    int deaths = 0;
    ref<probe> a = mkref(new probe(&deaths));
    ref<probe> b = a;
    ref<probe> c(b);
    EXPECT_EQ(a.control_block->count, 3);
    b.clear();
    EXPECT_EQ(b.get(), nullptr);
    EXPECT_EQ(a.control_block->count, 2);
    c.clear();
    EXPECT_EQ(a.control_block->count, 1);
    EXPECT_EQ(deaths, 0);
    a.clear();
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(a.control_block, nullptr);
}

// a = b releases a's old object before sharing b's, so one death and a count of 2.
TEST(Ref, AssignmentSharesAndReleases) {
    int deaths = 0;
    ref<probe> a = mkref(new probe(&deaths));
    ref<probe> b = mkref(new probe(&deaths));
    a = b;
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(a.get(), b.get());
    EXPECT_EQ(b.control_block->count, 2);
    ref<probe> empty;
    b = empty;
    EXPECT_EQ(b.get(), nullptr);
    EXPECT_EQ(a.control_block->count, 1);
}

TEST(Ref, SelfAssignmentKeepsObject) {
    int deaths = 0;
    ref<probe> a = mkref(new probe(&deaths));
    ref<probe>& same = a;
    a = same;
    EXPECT_EQ(deaths, 0);
    EXPECT_EQ(a.control_block->count, 1);
}

// The source handle lives inside the object being released, so assignment must take the new object
// before it releases the old one.
TEST(Ref, AssignFromHandleInsideReleasedObject) {
    int deaths = 0;
    ref<probe> outer = mkref(new probe(&deaths));
    outer->inner = mkref(new probe(&deaths));
    probe* inner_object = outer->inner.get();
    outer = outer->inner;  // releasing outer's object destroys the source handle
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(outer.get(), inner_object);
    EXPECT_EQ(outer.control_block->count, 1);
}

// With keep_flag set the release leaves the object alone, here needed since it lives on the stack.
TEST(Ref, KeepFlagLeavesObjectAlive) {
    int deaths = 0;
    probe kept(&deaths);
    {
        ref<probe> a(&kept);
        a.control_block->keep_flag = true;
    }
    EXPECT_EQ(deaths, 0);
}

// Handles order by object address with empty first; two handles to one object are equivalent, so
// the set keeps 3.
TEST(Ref, OrdersByAddressEmptyFirst) {
    int deaths = 0;
    ref<probe> empty;
    ref<probe> a = mkref(new probe(&deaths));
    ref<probe> a2 = a;
    ref<probe> b = mkref(new probe(&deaths));
    EXPECT_TRUE(empty < a);
    EXPECT_FALSE(a < empty);
    EXPECT_FALSE(a < a2);
    EXPECT_FALSE(a2 < a);
    EXPECT_NE(a < b, b < a);
    std::set<ref<probe>> keys{a, a2, b, empty};
    EXPECT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys.begin()->get(), nullptr);
}
