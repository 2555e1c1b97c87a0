#include "hyprop/CORRELATIONS.h"

#include <gtest/gtest.h>

#include <cmath>

#include "hyprop/CONSTANTS.h"
#include "tests/hyprop/tolerance.h"

namespace hyprop {
namespace {

using testing_support::Within;

TEST(Correlations, SaturationEstimatesMeetAtTheCriticalPoint) {
  EXPECT_DOUBLE_EQ(F__PS(F__TCRIT()), F__PCRIT());
  EXPECT_DOUBLE_EQ(F__RHOD(F__TCRIT()), F__RHOCRIT());
  EXPECT_DOUBLE_EQ(F__RHODD(F__TCRIT()), F__RHOCRIT());
  EXPECT_TRUE(Within(F__PS(20.0), 90.66e3, 0.0, 0.005e3));
  double p = 0, vL = 0, vV = 0;
  S__PSAT_INIT(25.0, p, vL, vV);
  EXPECT_EQ(p, F__PS(25.0));
  EXPECT_EQ(vL, 1.0 / F__RHOD(25.0));
  EXPECT_EQ(vV, 1.0 / F__RHODD(25.0));
  EXPECT_LT(vL, vV);
}

TEST(Correlations, MeltingLineRoundTrips) {
  // Both on the high branch above 22 K.
  for (double T : {22.5, 30.0, 100.0, 300.0}) {
    EXPECT_TRUE(Within(F__TM_P(F__PM_T(T)), T, 1e-12, 0.0)) << T;
  }
  // 22 K is on the low branch, whose value there is the switching pressure of F__TM_P.
  EXPECT_TRUE(Within(F__PM_T(22.0), 31676657.7, 0.0, 0.05));
  EXPECT_TRUE(Within(F__TM_P(F__PM_T(22.0)), 22.0, 1e-12, 0.0));
  for (double T : {14.0, 18.0, 21.9}) {
    EXPECT_TRUE(Within(F__TM_P(F__PM_T(T)), T, 1e-12, 0.0)) << T;
  }
  // Just above the switching pressure the high branch takes over: its own value at 22 K is 31.613 MPa,
  // so its temperature there is slightly above 22 K.
  EXPECT_TRUE(Within((-26.5289115 + 0.248578596 * std::pow(22.0, 1.764739)) * 1e6, 31.613e6, 0.0, 0.0005e6));
  EXPECT_GT(F__TM_P(31676657.717 + 1.0), 22.0);
  EXPECT_LT(F__TM_P(31676657.717), 22.0 + 1e-9);
}

}  // namespace
}  // namespace hyprop
