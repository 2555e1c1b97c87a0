#include "hyprop/explicit_correlations.h"

#include <gtest/gtest.h>

#include <cmath>

#include "hyprop/constants.h"
#include "tests/hyprop/tolerance.h"

namespace hyprop {
namespace {

using testing_support::Within;

TEST(Correlations, SaturationEstimatesMeetAtTheCriticalPoint) {
  EXPECT_DOUBLE_EQ(F_PS(F_TCRIT()), F_PCRIT());
  EXPECT_DOUBLE_EQ(F_RHOD(F_TCRIT()), F_RHOCRIT());
  EXPECT_DOUBLE_EQ(F_RHODD(F_TCRIT()), F_RHOCRIT());
  EXPECT_TRUE(Within(F_PS(20.0), 90.66e3, 0.0, 0.005e3));
  double p = 0, vL = 0, vV = 0;
  S_PSAT_INIT(25.0, p, vL, vV);
  EXPECT_EQ(p, F_PS(25.0));
  EXPECT_EQ(vL, 1.0 / F_RHOD(25.0));
  EXPECT_EQ(vV, 1.0 / F_RHODD(25.0));
  EXPECT_LT(vL, vV);
}

// At the critical point every term of the density correlations vanishes; at 20 K each coefficient
// counts. Values recomputed at 50 digits by tests/hyprop/reference_values.py; the vapour correlation
// sums terms of some 1e2 with large coefficients of both signs to about -3.3 before its exponential,
// so it holds about 1e-12.
TEST(Correlations, SaturatedDensitiesAt20K) {
  EXPECT_TRUE(Within(F_RHOD(20.0), 3.5233531371412183e+4, 1e-14, 0.0));
  EXPECT_TRUE(Within(F_RHODD(20.0), 5.9402218216342250e+2, 1e-12, 0.0));
}

// Melting pressure and temperature on both branches, against values recomputed at 50 digits by
// tests/hyprop/reference_values.py (the low branch near the triple point subtracts two numbers of
// about 21 MPa to get 0.6 MPa, hence 1e-14 rather than a few ulps).
TEST(Correlations, MeltingLineValues) {
  struct Case {
    double x, want;
  };
  const Case pressures[] = {
      {14.0, 6.0503540344168537e+5},
      {18.0, 1.4491415492444400e+7},
      {22.0, 3.1676657716511798e+7},  // low
      {30.0, 7.3978298312643347e+7},
      {100.0, 8.1475334780009739e+8},
      {300.0, 5.8205131321175206e+9},                       // high
      {std::nextafter(22.0, 23.0), 3.1613011291626784e+7},  // high branch at 22 K
  };
  for (const Case& c : pressures) EXPECT_TRUE(Within(F_PM_T(c.x), c.want, 1e-14, 0.0)) << c.x << " K";
  const Case temperatures[] = {
      {1.0e7, 1.6806160955086570e+1}, {3.0e7, 2.1640923984714745e+1},                                  // low
      {5.0e7, 2.5706634807003620e+1}, {5.0e8, 7.6678647383300093e+1}, {2.0e9, 1.6457184875047270e+2},  // high
  };
  for (const Case& c : temperatures) EXPECT_TRUE(Within(F_TM_P(c.x), c.want, 1e-14, 0.0)) << c.x << " Pa";
}

TEST(Correlations, MeltingLineRoundTrips) {
  // Both on the high branch above 22 K.
  for (double T : {22.5, 30.0, 100.0, 300.0}) {
    EXPECT_TRUE(Within(F_TM_P(F_PM_T(T)), T, 1e-12, 0.0)) << T;
  }
  // 22 K is on the low branch, whose value there is the switching pressure of F_TM_P.
  EXPECT_TRUE(Within(F_PM_T(22.0), 31676657.7, 0.0, 0.05));
  EXPECT_TRUE(Within(F_TM_P(F_PM_T(22.0)), 22.0, 1e-12, 0.0));
  for (double T : {14.0, 18.0, 21.9}) {
    EXPECT_TRUE(Within(F_TM_P(F_PM_T(T)), T, 1e-12, 0.0)) << T;
  }
  // Just above the switching pressure the high branch takes over: its own value at 22 K is 31.613 MPa
  // (MeltingLineValues), below the switching pressure, so its temperature there is slightly above 22 K.
  EXPECT_GT(F_TM_P(31676657.717 + 1.0), 22.0);
  EXPECT_LT(F_TM_P(31676657.717), 22.0 + 1e-9);
}

}  // namespace
}  // namespace hyprop
