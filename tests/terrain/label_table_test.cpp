/*
 * Tests the process-wide label table, which hands out integer ids in order of first asking, with
 * air always at id 0. One id stands for each kind-and-name pair, the air flag given when a pair is
 * first asked for is kept, and unknown ids are reported by is_label_air but answered silently by
 * get_label. SetUp and TearDown both clear the table, so every expected id counts from an empty
 * table and none leaks into the next test.
 */
#include "terrain/label_table.h"

#include <gtest/gtest.h>

namespace {

class LabelTable : public testing::Test {
  protected:
    void SetUp() override { blocklabel::clear_labels(); }
    void TearDown() override { blocklabel::clear_labels(); }
};

}  // namespace

TEST_F(LabelTable, FirstAskingMakesAirLabelZeroSoTheFirstTerrainIsOne) {
    // The first request creates air as id 0, so "meadow" is given id 1.
    EXPECT_EQ(blocklabel::get_label_id(blocklabel::label_terrain, "meadow", false), 1);
    const blocklabel::label air = blocklabel::get_label(0);
    EXPECT_EQ(air.kind, blocklabel::label_air);
    EXPECT_EQ(air.name, "");
    EXPECT_TRUE(air.air_flag);
    EXPECT_TRUE(blocklabel::is_label_air(0));
}

TEST_F(LabelTable, KindAndNameIdentifyALabelAndTheFirstAirFlagSticks) {
    // The rows share one table and run in order, so each expected id depends on the rows above it:
    // terrain "g/water" gets 2 because block "g/water" already holds 1.
    const struct {
        blocklabel::types kind;
        const char* name;
        bool air;
        int want_id;
        bool want_air;
    } cases[] = {
        {blocklabel::label_block, "g/water", true, 1, true},      // new: appended
        {blocklabel::label_block, "g/water", false, 1, true},     // same pair: the flag stays
        {blocklabel::label_terrain, "g/water", false, 2, false},  // same text, other kind
        {blocklabel::label_block, "g/wate", false, 3, false},     // a prefix is another name
        {blocklabel::label_sprite, "", false, 4, false},          // empty name is not air's
        {blocklabel::label_air, "", false, 0, true},              // air itself is found
    };
    for (const auto& c : cases) {
        EXPECT_EQ(blocklabel::get_label_id(c.kind, c.name, c.air), c.want_id) << c.name;
        EXPECT_EQ(blocklabel::is_label_air(c.want_id), c.want_air) << c.name;
        const blocklabel::label l = blocklabel::get_label(c.want_id);
        EXPECT_EQ(l.name, c.name);
    }
}

TEST_F(LabelTable, UnknownIdsAreReportedAndNeverAir) {
    const struct {
        int id;
        const char* report;
    } cases[] = {
        {-1, "* blocklabel is label air fatal: unknown label ID -1 passed in\n"},
        {1, "* blocklabel is label air fatal: unknown label ID 1 passed in\n"},  // one past
        {-2147483647 - 1,
         "* blocklabel is label air fatal: unknown label ID -2147483648 passed in\n"},
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStdout();
        // A report is expected for each unknown id, while get_label below returns an empty,
        // non-air label and prints nothing.
        EXPECT_FALSE(blocklabel::is_label_air(c.id));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.report);
        testing::internal::CaptureStdout();
        const blocklabel::label l = blocklabel::get_label(c.id);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(l.name, "");
        EXPECT_FALSE(l.air_flag);
    }
}
