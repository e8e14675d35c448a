/*
 * Checks that CodigoUF looks up a state abbreviation without regard to letter case and returns an
 * empty string for unknown, empty or space-padded input.
 */
#include <gtest/gtest.h>

#include "foundation/nfe/state_codes.h"

namespace trevolan {
namespace {

TEST(CodigoUFTest, LooksUpTheTableWithoutRegardToCase) {
    EXPECT_EQ(CodigoUF("SP"), "35");
    EXPECT_EQ(CodigoUF("sp"), "35");
    EXPECT_EQ(CodigoUF("Rs"), "43");
    EXPECT_EQ(CodigoUF("AC"), "12");
    EXPECT_EQ(CodigoUF("TO"), "17");
    EXPECT_EQ(CodigoUF("DF"), "53");
    EXPECT_EQ(CodigoUF("EX"), "");
    EXPECT_EQ(CodigoUF(""), "");
    EXPECT_EQ(CodigoUF("SP "), "");
}

}  // namespace
}  // namespace trevolan
