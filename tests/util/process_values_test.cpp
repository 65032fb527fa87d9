/*
 * Checks that process_values puts back, when it leaves scope, what each global held before it
 * first set or kept it; a later set of the same global does not change what is put back.
 */
#include "support/process_values.h"

#include <gtest/gtest.h>

#include <string>

namespace {

int counter = 1;
std::string label = "first";

}  // namespace

TEST(ProcessValues, PutsBackWhatEachValueHeldBeforeItsFirstSet) {
    {
        process_values values;
        values.set(counter, 2);
        values.set(counter, 3);  // a second set must not save the 2
        values.set(label, "second");
        values.keep(label) += "!";
        EXPECT_EQ(counter, 3);
        EXPECT_EQ(label, "second!");
    }
    EXPECT_EQ(counter, 1);
    EXPECT_EQ(label, "first");
}
