#include "hyprop/TRANSPORT.h"

#include <gtest/gtest.h>

#include "hyprop/PROPERTIES.h"
#include "tests/hyprop/tolerance.h"

namespace hyprop {
namespace {

using testing_support::Within;

TEST(Transport, DiluteGasValues) {
  EXPECT_TRUE(Within(F__LAMBDA_0_TX(300.0, 0.25), 0.186, 0.0, 0.0005));
  // Pure para hydrogen (x = 1) adds the whole lambda_B term, about 0.0065 W/(m K) at 300 K.
  EXPECT_TRUE(Within(F__LAMBDA_0_TX(300.0, 1.0) - F__LAMBDA_0_TX(300.0, 0.25), 0.0065, 0.0, 0.00005));
  EXPECT_TRUE(Within(F__MU_0_T(300.0), 8.96e-06, 0.0, 0.005e-06));
}

TEST(Transport, ExcessViscosityVanishesAtLowDensity) {
  double previous = F__MU_EX_TV(300.0, 1.0e-4);
  for (double v : {1.0e-3, 1.0e-2, 1.0, 100.0}) {
    const double mu = F__MU_EX_TV(300.0, v);
    EXPECT_GT(mu, 0.0);
    EXPECT_LT(mu, previous) << v;
    previous = mu;
  }
  EXPECT_LT(F__MU_EX_TV(300.0, 100.0), 1.0e-6 * F__MU_0_T(300.0));
}

TEST(Transport, LocalConductivityTermOnlyBetween77And108K) {
  const double v = 1.0e-3;
  EXPECT_EQ(F__LAMBDA_CRIT_TV(76.99, v), 0.0);
  EXPECT_EQ(F__LAMBDA_CRIT_TV(108.36, v), 0.0);
  EXPECT_GT(F__LAMBDA_CRIT_TV(90.0, v), 0.0);
  EXPECT_GT(F__LAMBDA_CRIT_TV(77.0, v), 0.0);
  EXPECT_EQ(F__LAMBDA_TVX(90.0, v, 0.25),
            F__LAMBDA_0_TX(90.0, 0.25) + F__LAMBDA_EX_TV(90.0, v) + F__LAMBDA_CRIT_TV(90.0, v));
  EXPECT_EQ(F__MU_TV(90.0, v), F__MU_0_T(90.0) + F__MU_EX_TV(90.0, v));
}

TEST(Transport, PressureTemperatureEntryPointsSolveTheDensity) {
  struct Case {
    double p, T;
  };
  for (const Case& c : {Case{70.0e6, 300.0}, Case{35.0e6, 233.15}, Case{10.0e6, 20.0}}) {
    int st = 7;
    const double v = F__V_PT(st, c.p, c.T);
    st = 7;
    EXPECT_EQ(F__LAMBDA_PT(st, c.p, c.T), F__LAMBDA_TVX(c.T, v, 0.25)) << c.T;
    EXPECT_EQ(st, 0);
    st = 7;
    EXPECT_EQ(F__MU_PT(st, c.p, c.T), F__MU_TV(c.T, v)) << c.T;
    EXPECT_EQ(st, 0);
  }
  int st = 7;
  F__MU_PT(st, 0.0, 300.0);
  EXPECT_EQ(st, -1);
  st = 7;
  F__LAMBDA_PT(st, 0.0, 300.0);
  EXPECT_EQ(st, -1);
}

}  // namespace
}  // namespace hyprop
