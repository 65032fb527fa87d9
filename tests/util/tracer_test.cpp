#include "util/tracer.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

struct traced_a {
    TRACER_STRUCT(tracer_test_a);
    int value = 0;
};

struct traced_b {
    TRACER_STRUCT(tracer_test_b);
};

struct traced_derived : traced_a {
    TRACER_STRUCT(tracer_test_derived);
};

namespace nested {
// Every instance of a class template counts under one traced name.
template <class N>
struct search_node {
    TRACER_STRUCT(tracer_test_search_node);
    N payload{};
};
}  // namespace nested

// Counts of the same classes kept by tallies, beside their instances. Each test leaves them at 0.
tracer_tally tally_a("tracer_test_a");
tracer_tally tally_b("tracer_test_b");

// Each test starts and ends with the tracer off.
class Tracer : public ::testing::Test {
  protected:
    void TearDown() override { tracer_close(); }

    std::string dump(bool instances) {
        ::testing::internal::CaptureStdout();
        tracer_dump(instances);
        return ::testing::internal::GetCapturedStdout();
    }
};

}  // namespace

// Declared first: "all" outlives tracer_close, so this must run before any test that
// switches it on when the whole binary runs in one process.
TEST_F(Tracer, SingleClassOnly) {
    tracer_enable("tracer_test_a");
    traced_a a;
    traced_b b;
    EXPECT_EQ(tracer_count("tracer_test_a"), 1);
    EXPECT_EQ(tracer_count("tracer_test_b"), -1);
    EXPECT_EQ(b.tracer_struct.id, -1);
    // Counted by a tally, a class is counted only as its instances would be.
    tally_a.add(2);
    tally_b.add(2);
    EXPECT_EQ(tracer_count("tracer_test_a"), 3);
    EXPECT_EQ(tracer_count("tracer_test_b"), -1);
    tally_a.add(-2);
    tally_b.add(-2);
    tracer_enable("tracer_test_a");
    EXPECT_EQ(tracer_count("tracer_test_a"), 0);
}

TEST_F(Tracer, AllRegistersClassesOnFirstInstance) {
    tracer_enable("all");
    EXPECT_EQ(tracer_count("tracer_test_a"), -1);
    {
        traced_a first;
        EXPECT_EQ(first.tracer_struct.id, 0);
        EXPECT_EQ(tracer_count("tracer_test_a"), 1);
        traced_a second;
        EXPECT_EQ(second.tracer_struct.id, 1);
        EXPECT_EQ(tracer_count("tracer_test_a"), 2);
    }
    EXPECT_EQ(tracer_count("tracer_test_a"), 0);
    EXPECT_NE(dump(false).find("- class: tracer_test_a count: 0\n"), std::string::npos);
}

// Things a tally counts register, count and show in the dump as instances one by one would,
// from any thread.
TEST_F(Tracer, TallyCountsBesideInstances) {
    tracer_enable("all");
    EXPECT_EQ(tracer_count("tracer_test_b"), -1);
    tally_b.add(0);
    EXPECT_EQ(tracer_count("tracer_test_b"), 0);
    tally_a.add(1000);
    traced_a one;
    EXPECT_EQ(tracer_count("tracer_test_a"), 1001);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([] {
            for (int i = 0; i < 10000; ++i) {
                tally_a.add(1);
                tally_a.add(-1);
            }
            tally_a.add(-250);
        });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(tracer_count("tracer_test_a"), 1);
    EXPECT_EQ(dump(false),
              "- tracer dump: types traced: 2\n"
              "- class: tracer_test_a count: 1\n"
              "- class: tracer_test_b count: 0\n"
              "- tracer dump: finished\n");
}

TEST_F(Tracer, DerivedCountsUnderBothNames) {
    tracer_enable("all");
    traced_derived d;
    EXPECT_EQ(tracer_count("tracer_test_a"), 1);
    EXPECT_EQ(tracer_count("tracer_test_derived"), 1);
}

TEST_F(Tracer, TemplateInstancesShareOneName) {
    tracer_enable("all");
    nested::search_node<int> a;
    nested::search_node<double> b;
    EXPECT_EQ(tracer_count("tracer_test_search_node"), 2);
    static_assert(sizeof(nested::search_node<int>::tracer_test_search_node_TRACER_STRUCT) > 0);
}

TEST_F(Tracer, InstanceFromBeforeEnableDrivesCountNegative) {
    auto early = std::make_unique<traced_a>();
    tracer_enable("all");
    early.reset();
    EXPECT_EQ(tracer_count("tracer_test_a"), -1);
    EXPECT_EQ(dump(false),
              "- tracer dump: types traced: 1\n"
              "- class: tracer_test_a count: -1\n"
              "- tracer dump: finished\n");
}

TEST_F(Tracer, CopyIsNewInstanceWithoutDebugAssignmentCopiesPlainly) {
    tracer_enable("all");
    traced_a source;
    source.tracer_struct.debug = "tex.png";
    traced_a copy(source);
    EXPECT_EQ(tracer_count("tracer_test_a"), 2);
    EXPECT_EQ(copy.tracer_struct.id, 1);
    EXPECT_EQ(copy.tracer_struct.debug, "");
    traced_a target;
    target = source;
    EXPECT_EQ(tracer_count("tracer_test_a"), 3);
    EXPECT_EQ(target.tracer_struct.id, 0);
    EXPECT_EQ(target.tracer_struct.debug, "tex.png");
    target.tracer_struct.debug.clear();
}

TEST_F(Tracer, DumpListsDebugTextsInByteOrder) {
    tracer_enable("all");
    traced_a x, y, z;
    tracer_setdebug("tracer_test_a", "b.png");
    tracer_setdebug("tracer_test_a", "a.png");
    tracer_setdebug("tracer_test_a", "a");
    tracer_setdebug("tracer_test_a", "");
    tracer_setdebug("unregistered", "hidden");
    EXPECT_EQ(dump(true),
              "- tracer dump: types traced: 1\n"
              "- class: tracer_test_a count: 3\n"
              "- instance: a\n"
              "- instance: a.png\n"
              "- instance: b.png\n"
              "- tracer dump: finished\n");
    tracer_cleardebug("tracer_test_a", "a");
    tracer_cleardebug("tracer_test_a", "");
    EXPECT_EQ(dump(false),
              "- tracer dump: types traced: 1\n"
              "- class: tracer_test_a count: 3\n"
              "- tracer dump: finished\n");
    EXPECT_EQ(dump(true).find("- instance: a\n"), std::string::npos);
}

TEST_F(Tracer, DestructionRemovesDebugText) {
    tracer_enable("all");
    {
        traced_a tagged;
        tagged.tracer_struct.debug = "data/sound/step.wav";
        tracer_setdebug("tracer_test_a", tagged.tracer_struct.debug);
    }
    EXPECT_EQ(dump(true).find("step.wav"), std::string::npos);
}

TEST_F(Tracer, OffIgnoresEverything) {
    tracer_enable("all");
    tracer_close();
    traced_a ignored;
    tally_a.add(3);
    EXPECT_EQ(tracer_count("tracer_test_a"), -1);
    tally_a.add(-3);
    EXPECT_EQ(dump(true), "- tracer dump: types traced: 0\n- tracer dump: finished\n");
    ::testing::internal::CaptureStdout();
    tracer_enable("tracer_test_b");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "- tracer enable: tracer_test_b\n");
    // A tally asks anew once the tracer is switched on again, whatever it found before.
    tally_b.add(1);
    EXPECT_EQ(tracer_count("tracer_test_b"), 1);
    tally_b.add(-1);
    // "all" survives a close: classes other than the one just enabled are counted too.
    traced_a counted;
    EXPECT_EQ(tracer_count("tracer_test_a"), 1);
}
