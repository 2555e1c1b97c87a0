#include "hyprop/transport.h"

#include <gtest/gtest.h>

#include "hyprop/pt_properties.h"
#include "tests/hyprop/tolerance.h"

namespace hyprop {
namespace {

using testing_support::Within;

TEST(Transport, DiluteGasValues) {
  EXPECT_TRUE(Within(F_LAMBDA_0_TX(300.0, 0.25), 0.186, 0.0, 0.0005));
  // Pure para hydrogen (x = 1) adds the whole lambda_B term, about 0.0065 W/(m K) at 300 K.
  EXPECT_TRUE(Within(F_LAMBDA_0_TX(300.0, 1.0) - F_LAMBDA_0_TX(300.0, 0.25), 0.0065, 0.0, 0.00005));
  EXPECT_TRUE(Within(F_MU_0_T(300.0), 8.96e-06, 0.0, 0.005e-06));
}

// Dense states, where the excess terms make up a fifth (70 MPa, 300 K) to a half (10 MPa, 90 K, with
// the local conductivity term) of the values. Density, viscosity and conductivity recomputed at 50
// digits by tests/hyprop/reference_values.py. Evaluated at that density the viscosity agrees to rounding;
// the dilute-gas conductivity is the exponential of a polynomial in ln T whose terms (up to 5e4 at
// 300 K) cancel to about -1.7, so the conductivity holds about 1e-11.
TEST(Transport, ValuesAtDenseStatesAgainstAnIndependentRecomputation) {
  struct Case {
    double T, rho, mu, lambda;  // K, mol/m3, Pa s, W/(m K)
  };
  const Case cases[] = {
      {300.0, 1.9423992074442782e+4, 1.1089167889553184e-5, 2.4845597590076541e-1},  // 70 MPa
      {90.0, 1.2821430318198061e+4, 5.0021518029638296e-6, 9.2428325630759774e-2},   // 10 MPa
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "T = " << c.T << " K");
    EXPECT_TRUE(Within(F_MU_TV(c.T, 1.0 / c.rho), c.mu, 1e-13, 0.0));
    EXPECT_TRUE(Within(F_LAMBDA_TVX(c.T, 1.0 / c.rho, 0.25), c.lambda, 5e-11, 0.0));
  }
}

TEST(Transport, ExcessViscosityVanishesAtLowDensity) {
  double previous = F_MU_EX_TV(300.0, 1.0e-4);
  for (double v : {1.0e-3, 1.0e-2, 1.0, 100.0}) {
    const double mu = F_MU_EX_TV(300.0, v);
    EXPECT_GT(mu, 0.0);
    EXPECT_LT(mu, previous) << v;
    previous = mu;
  }
  EXPECT_LT(F_MU_EX_TV(300.0, 100.0), 1.0e-6 * F_MU_0_T(300.0));
}

TEST(Transport, LocalConductivityTermOnlyBetween77And108K) {
  const double v = 1.0e-3;
  EXPECT_EQ(F_LAMBDA_CRIT_TV(76.99, v), 0.0);
  EXPECT_EQ(F_LAMBDA_CRIT_TV(108.36, v), 0.0);
  EXPECT_GT(F_LAMBDA_CRIT_TV(90.0, v), 0.0);
  EXPECT_GT(F_LAMBDA_CRIT_TV(77.0, v), 0.0);
  EXPECT_EQ(F_LAMBDA_TVX(90.0, v, 0.25),
            F_LAMBDA_0_TX(90.0, 0.25) + F_LAMBDA_EX_TV(90.0, v) + F_LAMBDA_CRIT_TV(90.0, v));
  EXPECT_EQ(F_MU_TV(90.0, v), F_MU_0_T(90.0) + F_MU_EX_TV(90.0, v));
}

TEST(Transport, PressureTemperatureEntryPointsSolveTheDensity) {
  struct Case {
    double p, T;
  };
  for (const Case& c : {Case{70.0e6, 300.0}, Case{35.0e6, 233.15}, Case{10.0e6, 20.0}}) {
    int st = 7;
    const double v = F_V_PT(st, c.p, c.T);
    st = 7;
    EXPECT_EQ(F_LAMBDA_PT(st, c.p, c.T), F_LAMBDA_TVX(c.T, v, 0.25)) << c.T;
    EXPECT_EQ(st, 0);
    st = 7;
    EXPECT_EQ(F_MU_PT(st, c.p, c.T), F_MU_TV(c.T, v)) << c.T;
    EXPECT_EQ(st, 0);
  }
  int st = 7;
  F_MU_PT(st, 0.0, 300.0);
  EXPECT_EQ(st, -1);
  st = 7;
  F_LAMBDA_PT(st, 0.0, 300.0);
  EXPECT_EQ(st, -1);
}

}  // namespace
}  // namespace hyprop
