/*
 * Checks that f__tau(33.145) and f__delta(1.0 / 15508.0) each give 1.0.
 */
#include "hyprop/TOOLBOX.h"

#include <gtest/gtest.h>

namespace hyprop {
namespace {

TEST(Toolbox, ReducedVariablesAtTheCriticalPoint) {
  // EXPECT_DOUBLE_EQ allows a few units of rounding, not exact equality.
  EXPECT_DOUBLE_EQ(f__tau(33.145), 1.0);
  EXPECT_DOUBLE_EQ(f__delta(1.0 / 15508.0), 1.0);
}

}  // namespace
}  // namespace hyprop
