// Density solver, properties of (p, T), the inverse solvers and the (u, v) routines, checked on
// reference points and by identities and round trips over a grid of single-phase states.
#include "hyprop/pt_properties.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "hyprop/constants.h"
#include "hyprop/energy_volume.h"
#include "hyprop/explicit_correlations.h"
#include "hyprop/helmholtz_energy.h"
#include "hyprop/inverse_solvers.h"
#include "hyprop/saturation.h"
#include "hyprop/units_and_messages.h"
#include "hyprop/virial_coefficients.h"
#include "tests/hyprop/tolerance.h"

namespace hyprop {
namespace {

using testing_support::Within;

struct State {
  double p, T;
};

// Single-phase states: supercritical gas up to 100 MPa and 500 K, compressed liquid below Tc between
// the saturation and melting pressures, and vapour below Tc. No pressure lies between 1.17894 MPa and
// pc, where the saturation temperature search fails in bands (tested on its own below).
std::vector<State> grid() {
  std::vector<State> states;
  for (double T : {40.0, 80.0, 150.0, 233.15, 300.0, 500.0}) {
    for (double p : {0.1e6, 1.0e6, 10.0e6, 35.0e6, 70.0e6, 100.0e6}) states.push_back({p, T});
  }
  for (double T : {16.0, 20.0, 25.0, 30.0}) {
    int status = 0;
    double vL, vV;
    const double ps = F_PS_T(status, T, vL, vV);
    const double pm = F_PM_T(T);
    for (double f : {0.1, 0.5, 0.9}) states.push_back({ps + f * (pm - ps), T});
    states.push_back({0.5 * ps, T});
  }
  return states;
}

::testing::Message where(const State& s) {
  return ::testing::Message() << "p = " << s.p << " Pa, T = " << s.T << " K";
}

TEST(Properties, DensityAt300KAnd70MPa) {
  int status = 7;
  const double v = F_V_PT(status, 70.0e6, 300.0);
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(Within(v, 5.148e-05, 0.0, 0.0005e-05));
  EXPECT_TRUE(Within(1.0 / v, 19424.0, 0.0, 0.5));
}

// Absolute enthalpy and entropy, which rest on the reference constants of the ideal-gas part, at
// 0.1 MPa and 300 K; density, h and s recomputed at 50 digits by tests/hyprop/reference_values.py.
// At that density the combinations agree to rounding. Through the density solve (stopped within 1e-8
// of the pressure) s moves by R times the density error, below 1e-9 of s.
TEST(Properties, AbsoluteEnthalpyAndEntropy) {
  const double rho = 4.0067122521012420e+1;  // mol/m3
  const double h = 8.5196533725292508e+3;    // J/mol
  const double s = 1.4224125339324714e+2;    // J/(mol K)
  const double T = 300.0, R = f_gascon();
  const double tau = f_tau(T), delta = rho / F_RHOCRIT();
  EXPECT_TRUE(Within(R * T * f_h(tau, delta), h, 1e-13, 0.0));
  EXPECT_TRUE(Within(R * f_s(tau, delta), s, 1e-13, 0.0));
  int status = 7;
  EXPECT_TRUE(Within(F_H_PT(status, 0.1e6, T), h, 1e-9, 0.0));
  EXPECT_TRUE(Within(F_S_PT(status, 0.1e6, T), s, 1e-9, 0.0));
  EXPECT_EQ(status, 0);
}

TEST(Properties, DensityAtTheSaturationPressureIsTheVapour) {
  int status = 0;
  double vL, vV;
  const double ps = F_PS_T(status, 20.0, vL, vV);
  status = 7;
  const double v = F_V_PT(status, ps, 20.0);
  EXPECT_EQ(status, 0);
  EXPECT_GE(v, vV);
  EXPECT_TRUE(Within(v, vV, 1e-6, 0.0));
}

TEST(Properties, DensitySolverReportsNoConvergence) {
  // At zero pressure the relative test |pcalc/p - 1| can never pass.
  int status = 7;
  F_V_PT(status, 0.0, 300.0);
  EXPECT_EQ(status, -1);
  status = 7;
  F_H_PT(status, 0.0, 300.0);
  EXPECT_EQ(status, -1);
}

// Each property of (p, T) is its combination of the equation of state at the solved density.
TEST(Properties, PropertiesOfPressureAndTemperature) {
  const double p = 35.0e6, T = 233.15, R = f_gascon();
  int status = 7;
  const double v = F_V_PT(status, p, T);
  const double tau = f_tau(T), delta = f_delta(v);
  struct Case {
    const char* name;
    double (*routine)(int&, double, double);
    double want;
  };
  const double w = std::sqrt(F_W(tau, delta) * R * T / F_MW() * 1000.0);
  const Case cases[] = {
      {"H", F_H_PT, R * T * f_h(tau, delta)},
      {"U", F_U_PT, R * T * f_h(tau, delta) - p * v},
      {"S", F_S_PT, R * f_s(tau, delta)},
      {"CV", F_CV_PT, R * f_cv(tau, delta)},
      {"CP", F_CP_PT, R * F_CP(tau, delta)},
      {"W", F_W_PT, w},
      {"JT", F_JT_PT, F_MU(tau, delta) / (F_RHOCRIT() * R * F_CP(tau, delta))},
      {"BP", F_BP_PT, F_BP(tau, delta) / T},
      {"BT", F_BT_PT, F_BT(tau, delta) / (R * T / v)},
      {"BS", F_BS_PT, v / (F_MW() * 0.001 * w * w)},
      {"KP", F_KP_PT, F_KP(tau, delta)},
      {"BV", F_BV_PT, F_BV(tau, delta) / T},
  };
  for (const Case& c : cases) {
    status = 7;
    EXPECT_TRUE(Within(c.routine(status, p, T), c.want, 1e-14, 0.0)) << c.name;
    EXPECT_EQ(status, 0) << c.name;
  }
}

// Thermodynamic identities by central differences: cp = (dh/dT)_p, cv = (du/dT)_v,
// mu_JT = -(dh/dp)_T / cp, beta_p = (1/v)(dv/dT)_p, beta_T = -(1/v)(dv/dp)_T, beta_v = (1/p)(dp/dT)_v,
// beta_s = beta_T - T v beta_p^2 / cp, kappa = 1 / (p beta_s).
TEST(Properties, IdentitiesOverTheGrid) {
  for (const State& s : grid()) {
    SCOPED_TRACE(where(s));
    const double p = s.p, T = s.T;
    int st = 0;
    const double v = F_V_PT(st, p, T);
    ASSERT_EQ(st, 0);
    const double dT = 1.0e-3 * T, dp = 1.0e-3 * p;
    const double cp = F_CP_PT(st, p, T);
    EXPECT_TRUE(Within(cp, (F_H_PT(st, p, T + dT) - F_H_PT(st, p, T - dT)) / (2 * dT), 1e-4, 0.0));
    // u(T, v) is explicit (no solver noise), so a smaller step keeps the truncation error low.
    const double dTu = 1.0e-4 * T;
    EXPECT_TRUE(
        Within(F_CV_PT(st, p, T), (F_U_TV(st, T + dTu, v) - F_U_TV(st, T - dTu, v)) / (2 * dTu), 1e-6, 0.0));
    EXPECT_TRUE(Within(F_JT_PT(st, p, T), -(F_H_PT(st, p + dp, T) - F_H_PT(st, p - dp, T)) / (2 * dp) / cp,
                       1e-4, 1e-11));
    const double bp = F_BP_PT(st, p, T), bt = F_BT_PT(st, p, T);
    EXPECT_TRUE(Within(bp, (F_V_PT(st, p, T + dT) - F_V_PT(st, p, T - dT)) / (2 * dT) / v, 1e-4, 0.0));
    EXPECT_TRUE(Within(bt, -(F_V_PT(st, p + dp, T) - F_V_PT(st, p - dp, T)) / (2 * dp) / v, 2e-4, 0.0));
    EXPECT_TRUE(
        Within(F_BV_PT(st, p, T), (F_P_TV(st, T + dT, v) - F_P_TV(st, T - dT, v)) / (2 * dT) / p, 1e-4, 0.0));
    const double bs = F_BS_PT(st, p, T);
    EXPECT_TRUE(Within(bs, bt - T * v * bp * bp / cp, 1e-6, 0.0));
    EXPECT_TRUE(Within(F_KP_PT(st, p, T), 1.0 / (p * bs), 1e-6, 0.0));
  }
}

// Round trips: T from (p, h), (p, s), (p, v) and (u, v) comes back to T; p from (T, v) and (u, v)
// comes back to p. Tolerances follow the solvers' stopping tests (relative 1.0e-8 in h and s, so
// dT <= 1e-8 |s| T / cp, below 1e-7 T on the grid; relative 1.0e-7 in v and u, below 2e-4 K; 1.0e-8 in p).
TEST(Properties, RoundTripsOverTheGrid) {
  for (const State& s : grid()) {
    SCOPED_TRACE(where(s));
    const double p = s.p, T = s.T;
    int st = 7;
    const double v = F_V_PT(st, p, T);
    const double h = F_H_PT(st, p, T);
    const double sm = F_S_PT(st, p, T);
    const double u = F_U_PT(st, p, T);

    double Tout = 0, uout = 0, vout = 0;
    st = 7;
    EXPECT_TRUE(Within(F_H_PS(st, p, sm, Tout, uout, vout), h, 1e-7, 1e-6));
    EXPECT_EQ(st, 0);
    EXPECT_TRUE(Within(Tout, T, 1e-7, 0.0));
    EXPECT_TRUE(Within(uout, u, 1e-7, 1e-6));
    EXPECT_TRUE(Within(vout, v, 1e-6, 0.0));

    st = 7;
    EXPECT_TRUE(Within(F_S_PH(st, p, h, Tout), sm, 1e-7, 1e-8));
    EXPECT_EQ(st, 0);
    EXPECT_TRUE(Within(Tout, T, 1e-7, 0.0));

    st = 7;
    EXPECT_TRUE(Within(F_T_PV(st, p, v), T, 0.0, 2e-4));
    EXPECT_EQ(st, 0);

    st = 7;
    EXPECT_TRUE(Within(F_T_UV(st, u, v), T, 0.0, 2e-4));
    EXPECT_EQ(st, 0);

    st = 7;
    EXPECT_TRUE(Within(F_P_TV(st, T, v), p, 1e-8, 0.0));
    EXPECT_EQ(st, 0);

    st = 7;
    EXPECT_TRUE(Within(F_P_UV(st, u, v), p, 1e-5, 0.0));
    EXPECT_EQ(st, 0);
  }
}

// Compressed liquid at 8.12 MPa and 30 K: from the midpoint 44.8 K the Newton step of the (p, h)
// solver crosses Tc, where the residual branches do not join, and lands near 5 K, where the density
// solve fails but its undefined enthalpy happens to equal the target. Such a value is not accepted;
// the bisection that follows finds 30 K.
TEST(Properties, InverseSolversAcceptNoUndefinedValue) {
  const double p = 8119533.6642499808, T = 30.0;
  int st = 7;
  const double h = F_H_PT(st, p, T);
  const double s = F_S_PT(st, p, T);
  ASSERT_EQ(st, 0);
  double Tout = 0;
  st = 7;
  EXPECT_TRUE(Within(F_S_PH(st, p, h, Tout), s, 1e-7, 0.0));
  EXPECT_EQ(st, 0);
  EXPECT_TRUE(Within(Tout, T, 1e-7, 0.0));
  // The trap itself: below the triple point the density solve fails at this pressure.
  F_H_PT(st, p, 4.9825390445103874);
  EXPECT_EQ(st, -1);
}

// Between 1.17348 MPa and pc the saturation temperature search used to fail for almost every pressure,
// and the inverse solvers took its result 0 as a bound. Where it now converges (1.175, 1.19 MPa) the
// saturation line splits the range as below; where it still fails (1.18, 1.25, 1.29 MPa) the whole
// range is searched as above pc. Either way gas, near-critical and liquid states come back.
TEST(Properties, InverseSolversCloseBelowTheCriticalPressure) {
  for (double p : {1.175e6, 1.18e6, 1.19e6, 1.25e6, 1.29e6}) {
    for (double T : {20.0, 30.0, 33.0, 40.0, 300.0}) {
      SCOPED_TRACE(where({p, T}));
      int st = 7;
      const double v = F_V_PT(st, p, T);
      const double h = F_H_PT(st, p, T);
      const double sm = F_S_PT(st, p, T);
      ASSERT_EQ(st, 0);
      double Tout = 0, u = 0, vout = 0;
      st = 7;
      EXPECT_TRUE(Within(F_S_PH(st, p, h, Tout), sm, 1e-7, 0.0));
      EXPECT_EQ(st, 0);
      EXPECT_TRUE(Within(Tout, T, 1e-7, 0.0));
      st = 7;
      EXPECT_TRUE(Within(F_H_PS(st, p, sm, Tout, u, vout), h, 1e-7, 1e-6));
      EXPECT_EQ(st, 0);
      EXPECT_TRUE(Within(Tout, T, 1e-7, 0.0));
      st = 7;
      EXPECT_TRUE(Within(F_T_PV(st, p, v), T, 0.0, 2e-4));
      EXPECT_EQ(st, 0);
    }
  }
}

// Newton on u at constant v, started at 273.15 K, can settle on a spurious root near 1 K for dense
// fluid just above Tc (here at 1.09 to 1.41 K); that is no answer, and the pressure from (u, v) fails
// with it instead of being computed at that temperature. At 10 MPa and 33 K the temperature solve does
// not converge, and the pressure, 32.7 MPa at its last iterate, is no answer either.
TEST(Properties, StateFromInternalEnergyAndVolumeFailsWithoutATemperature) {
  for (const State& s : {State{85.8e6, 34.75}, State{85.8e6, 35.0}, State{100.0e6, 35.0},
                         State{100.0e6, 35.5}, State{10.0e6, 33.0}}) {
    SCOPED_TRACE(where(s));
    int st = 7;
    const double u = F_U_PT(st, s.p, s.T);
    const double v = F_V_PT(st, s.p, s.T);
    ASSERT_EQ(st, 0);
    st = 7;
    F_T_UV(st, u, v);
    EXPECT_EQ(st, -1);
    st = 7;
    F_P_UV(st, u, v);
    EXPECT_EQ(st, -1);
  }
  // A neighbour that converges keeps its answer.
  int st = 7;
  const double u = F_U_PT(st, 90.0e6, 34.75);
  const double v = F_V_PT(st, 90.0e6, 34.75);
  st = 7;
  EXPECT_TRUE(Within(F_T_UV(st, u, v), 34.75, 0.0, 2e-4));
  EXPECT_EQ(st, 0);
  st = 7;
  EXPECT_TRUE(Within(F_P_UV(st, u, v), 90.0e6, 1e-5, 0.0));
  EXPECT_EQ(st, 0);
}

TEST(Properties, InverseSolversInTheTwoPhaseRegion) {
  const double p = 0.5e6;
  int st = 0;
  double vL, vV, hL, hV, sL, sV;
  const double Ts = F_TS_P(st, p, vL, vV);
  S_HS_P(st, p, hL, hV);
  S_SS_P(st, p, sL, sV);
  ASSERT_EQ(st, 0);
  const double x = 0.3;

  // Entropy between the saturated values: the mixture at once, by the lever rule.
  double T = 0, u = 0, v = 0;
  st = 7;
  const double h = F_H_PS(st, p, (1 - x) * sL + x * sV, T, u, v);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(T, Ts);
  EXPECT_TRUE(Within(h, (1 - x) * hL + x * hV, 1e-12, 0.0));
  EXPECT_TRUE(Within(v, (1 - x) * vL + x * vV, 1e-12, 0.0));
  EXPECT_TRUE(Within(u, (1 - x) * (hL - p * vL) + x * (hV - p * vV), 1e-12, 0.0));

  st = 7;
  EXPECT_TRUE(Within(F_S_PH(st, p, (1 - x) * hL + x * hV, T), (1 - x) * sL + x * sV, 1e-12, 0.0));
  EXPECT_EQ(T, Ts);
  EXPECT_EQ(st, 0);

  // Entropy equal to the vapour value: the iteration on the vapour side ends at Ts.
  st = 7;
  F_H_PS(st, p, sV, T, u, v);
  EXPECT_EQ(st, 0);
  EXPECT_TRUE(Within(T, Ts, 0.0, 1e-4));

  st = 7;
  EXPECT_EQ(F_T_PV(st, p, 0.5 * (vL + vV)), Ts);

  // Pressure of a two-phase (T, v) is the saturation pressure.
  double a, b;
  st = 7;
  EXPECT_EQ(F_P_TV(st, Ts, 0.5 * (vL + vV)), F_PS_T(st, Ts, a, b));
  EXPECT_EQ(st, 0);
}

TEST(Properties, InternalEnergyAndVirialCoefficientsFromTheEquationOfState) {
  int st = 7;
  const double T = 120.0, v = 2.0e-3, R = f_gascon();
  EXPECT_EQ(F_U_TV(st, T, v), R * T * F_U(f_tau(T), f_delta(v)));
  EXPECT_EQ(st, 0);
  st = 7;
  EXPECT_EQ(F_CV_TV(st, T, v), R * f_cv(f_tau(T), f_delta(v)));
  EXPECT_EQ(st, 0);
  EXPECT_EQ(F_U(0.4, 0.7), 0.4 * (F_PHI_0_T(0.4, 0.7) + F_PHI_R_T(0.4, 0.7)));
  for (double TT : {20.0, 33.145, 100.0, 300.0, 1000.0}) {
    double B, C, D;
    S_VIRIAL(f_tau(TT), B, C, D);
    st = 7;
    // The C and D terms at delta = 1.0e-8 shift B by about 1e-13 m3/mol (B passes zero near 110 K).
    EXPECT_TRUE(Within(F_B_T(st, TT), 0.001 * B, 1e-8, 2e-13)) << TT;
    EXPECT_EQ(st, 0);
    st = 7;
    EXPECT_TRUE(Within(F_C_T(st, TT), 1.0e-6 * C, 1e-7, 0.0)) << TT;
    EXPECT_EQ(st, 0);
  }
}

}  // namespace
}  // namespace hyprop
