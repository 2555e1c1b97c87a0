// Saturation line, phase tests and saturated-state routines.
#include "hyprop/saturation.h"

#include <gtest/gtest.h>

#include <cmath>

#include "hyprop/constants.h"
#include "hyprop/explicit_correlations.h"
#include "hyprop/helmholtz_energy.h"
#include "hyprop/units_and_messages.h"
#include "tests/hyprop/tolerance.h"

namespace hyprop {
namespace {

using testing_support::Within;

TEST(Saturation, AtTheCriticalPointWithoutIterating) {
  int status = 7;
  double vL = 0, vV = 0;
  EXPECT_EQ(F_PS_T(status, F_TCRIT(), vL, vV), F_PCRIT());
  EXPECT_EQ(status, 0);
  EXPECT_EQ(vL, 1.0 / 15508.0);
  EXPECT_EQ(vV, 1.0 / 15508.0);
  status = 7;
  EXPECT_EQ(F_TS_P(status, F_PCRIT(), vL, vV), F_TCRIT());
  EXPECT_EQ(status, 0);
  EXPECT_EQ(vL, 1.0 / 15508.0);
  EXPECT_EQ(vV, 1.0 / 15508.0);
}

TEST(Saturation, PressureAt20KFromTheEquationOfState) {
  int status = 7;
  double vL = 0, vV = 0;
  const double ps = F_PS_T(status, 20.0, vL, vV);
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(Within(ps, 90.47e3, 0.0, 0.005e3));
  // The correlation is only the start value and differs visibly.
  EXPECT_TRUE(Within(F_PS(20.0), 90.66e3, 0.0, 0.005e3));
}

// At the solution both phases have the same pressure and Gibbs energy, and the solvers of T and p
// invert each other.
TEST(Saturation, PhaseEquilibriumAndInverse) {
  for (double T : {13.957, 14.5, 16.0, 20.0, 24.0, 28.0, 31.0, 32.5}) {
    SCOPED_TRACE(::testing::Message() << "T = " << T);
    int status = 7;
    double vL = 0, vV = 0;
    const double ps = F_PS_T(status, T, vL, vV);
    ASSERT_EQ(status, 0);
    const double tau = f_tau(T), dL = f_delta(vL), dV = f_delta(vV);
    EXPECT_LT(vL, vV);
    EXPECT_TRUE(Within(GET_M(tau, dV), GET_M(tau, dL), 0.0, 1e-8));
    EXPECT_TRUE(Within(GET_N(tau, dV), GET_N(tau, dL), 0.0, 1e-8));
    // Vapour pressure from its own density agrees with the liquid's (returned) pressure.
    EXPECT_TRUE(Within(f_gascon() * T / vV * F_Z(tau, dV), ps, 1e-7, 0.0));
    double vL2 = 0, vV2 = 0;
    const double Ts = F_TS_P(status, ps, vL2, vV2);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(Within(Ts, T, 1e-7, 0.0));
    EXPECT_TRUE(Within(vL2, vL, 1e-5, 0.0));
    EXPECT_TRUE(Within(vV2, vV, 1e-5, 0.0));
  }
}

// Clausius-Clapeyron: dps/dT = (hV - hL)/(T (vV - vL)), and sV - sL = (hV - hL)/T.
// Below the triple point the solver takes half Newton steps; it still converges to equilibrium.
TEST(Saturation, BelowTheTriplePoint) {
  for (double T : {10.0, 12.0, 13.5}) {
    int status = 7;
    double vL = 0, vV = 0;
    F_PS_T(status, T, vL, vV);
    EXPECT_EQ(status, 0) << T;
    const double tau = f_tau(T), dL = f_delta(vL), dV = f_delta(vV);
    EXPECT_LT(std::fabs(GET_M(tau, dV) - GET_M(tau, dL)) + std::fabs(GET_N(tau, dV) - GET_N(tau, dL)), 1e-8)
        << T;
  }
}

TEST(Saturation, ClapeyronRelation) {
  for (double T : {15.0, 20.0, 25.0, 30.0}) {
    SCOPED_TRACE(::testing::Message() << "T = " << T);
    int status = 0;
    double vL, vV, hL, hV, sL, sV, a, b;
    const double dT = 1.0e-3;
    const double slope = (F_PS_T(status, T + dT, a, b) - F_PS_T(status, T - dT, a, b)) / (2 * dT);
    S_VS_T(status, T, vL, vV);
    S_HS_T(status, T, hL, hV);
    S_SS_T(status, T, sL, sV);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(Within(slope, (hV - hL) / (T * (vV - vL)), 1e-5, 0.0));
    EXPECT_TRUE(Within(sV - sL, (hV - hL) / T, 1e-9, 0.0));
  }
}

// The saturated-state routines evaluate their combination at (tau, deltaL) and (tau, deltaV) of the
// saturation solve; the _P routines agree with the _T routines at the saturation temperature.
TEST(Saturation, SaturatedStateRoutines) {
  using Routine = void (*)(int&, double, double&, double&);
  struct Pair {
    const char* name;
    Routine at_T, at_P;
    double (*combination)(double T, double v);
  };
  const Pair pairs[] = {
      {"VS", S_VS_T, S_VS_P, [](double, double v) { return v; }},
      {"HS", S_HS_T, S_HS_P, [](double T, double v) { return f_gascon() * T * f_h(f_tau(T), f_delta(v)); }},
      {"SS", S_SS_T, S_SS_P, [](double T, double v) { return f_gascon() * f_s(f_tau(T), f_delta(v)); }},
      {"CVS", S_CVS_T, S_CVS_P, [](double T, double v) { return f_gascon() * f_cv(f_tau(T), f_delta(v)); }},
      {"CPS", S_CPS_T, S_CPS_P, [](double T, double v) { return f_gascon() * F_CP(f_tau(T), f_delta(v)); }},
      {"WS", S_WS_T, S_WS_P,
       [](double T, double v) {
         return std::sqrt(F_W(f_tau(T), f_delta(v)) * f_gascon() * T / 2.01594 * 1000.0);
       }},
      {"KPS", S_KPS_T, S_KPS_P, [](double T, double v) { return F_KP(f_tau(T), f_delta(v)); }},
  };
  for (double T : {16.0, 22.0, 29.0}) {
    int status = 7;
    double vL, vV;
    const double ps = F_PS_T(status, T, vL, vV);
    for (const Pair& r : pairs) {
      SCOPED_TRACE(::testing::Message() << r.name << " at T = " << T);
      double yL = 0, yV = 0;
      status = 7;
      r.at_T(status, T, yL, yV);
      EXPECT_EQ(status, 0);
      EXPECT_EQ(yL, r.combination(T, vL));
      EXPECT_EQ(yV, r.combination(T, vV));
      double zL = 0, zV = 0;
      status = 7;
      r.at_P(status, ps, zL, zV);
      EXPECT_EQ(status, 0);
      EXPECT_TRUE(Within(zL, yL, 1e-5, 0.0));
      EXPECT_TRUE(Within(zV, yV, 1e-5, 0.0));
    }
  }
}

TEST(Saturation, PhaseTests) {
  int status = 0;
  double vL, vV;
  const double ps = F_PS_T(status, 20.0, vL, vV);
  EXPECT_EQ(I_PHASE_PT(ps * 1.01, 20.0), 1);
  EXPECT_EQ(I_PHASE_PT(ps, 20.0), 2);
  EXPECT_EQ(I_PHASE_PT(ps * 0.99, 20.0), 3);
  for (double p : {0.0, 1.0e5, 1.0e8}) {
    EXPECT_EQ(I_PHASE_PT(p, F_TCRIT()), 4) << p;
    EXPECT_EQ(I_PHASE_PT(p, 300.0), 4) << p;
  }
  EXPECT_EQ(I_PHASE_TV(20.0, vL), 1);
  EXPECT_EQ(I_PHASE_TV(20.0, 0.5 * vL), 1);
  EXPECT_EQ(I_PHASE_TV(20.0, 0.5 * (vL + vV)), 2);
  EXPECT_EQ(I_PHASE_TV(20.0, vV), 3);
  EXPECT_EQ(I_PHASE_TV(20.0, 2 * vV), 3);
  EXPECT_EQ(I_PHASE_TV(F_TCRIT(), 0.5 * (vL + vV)), 4);
}

// Close below Tc the liquid (full sum) and vapour (virial form) branches of the residual part do not
// meet, and the Newton iteration of the saturation solver leaves its range: no convergence, the
// volumes keep their correlation start values and the correlation pressure stands in.
TEST(Saturation, NoConvergenceCloseToTheCriticalPoint) {
  int status = 7;
  double vL = 0, vV = 0;
  const double ps = F_PS_T(status, 33.0, vL, vV);
  EXPECT_EQ(status, -1);
  double p0, vL0, vV0;
  S_PSAT_INIT(33.0, p0, vL0, vV0);
  EXPECT_EQ(vL, vL0);
  EXPECT_EQ(vV, vV0);
  EXPECT_EQ(ps, p0);
  // Routines built on the saturation solve pass its status on.
  double hL = 0, hV = 0;
  status = 7;
  S_HS_T(status, 33.0, hL, hV);
  EXPECT_EQ(status, -1);
}

// Near Tc the Newton iteration can run both densities into one state, where equal pressure and Gibbs
// energy hold trivially; at 32.8 K it did so with a "saturation pressure" of 1.43 MPa, above pc. Such
// an end is no convergence. Every solution reported over the last half kelvin below Tc is two phases:
// the vapour less than half as dense as the liquid, the pressure below pc and rising with T.
TEST(Saturation, CollapsedDensitiesAreNoConvergence) {
  int status = 7;
  double vL = 0, vV = 0;
  const double ps = F_PS_T(status, 32.8, vL, vV);
  EXPECT_EQ(status, -1);
  double p0, vL0, vV0;
  S_PSAT_INIT(32.8, p0, vL0, vV0);
  EXPECT_EQ(vL, vL0);
  EXPECT_EQ(vV, vV0);
  EXPECT_EQ(ps, p0);

  double previous = 0.0;
  int reported = 0;
  for (int k = 0; k < 645; ++k) {  // up to 33.144 K; Tc itself returns pc without iterating
    const double T = 32.5 + 0.001 * k;
    status = 7;
    const double p = F_PS_T(status, T, vL, vV);
    if (status != 0) continue;
    ++reported;
    EXPECT_GT(vV, 2.0 * vL) << T;
    EXPECT_LT(p, F_PCRIT()) << T;
    EXPECT_GT(p, previous) << T;
    previous = p;
  }
  EXPECT_GT(reported, 100) << "the scan shows solutions, not only failures";
}

// Close below pc the bisection of F_TS_P probes temperatures where the saturation solve fails (it
// converges up to 32.5804 K and again on 32.6169-32.7134 K). A failed probe counts as too hot, so the
// search goes on below it: 1.175 MPa and 1.19 MPa find their saturation temperatures. Where no probe
// of the search converges near the answer (1.17894-1.18586 MPa, and from 1.19945 MPa to just below pc)
// F_TS_P fails as a whole, with status -1 and result 0, instead of answering with an undefined
// pressure.
TEST(Saturation, TemperatureSearchCloseBelowTheCriticalPressure) {
  struct Case {
    double p, T;  // T = 0: no convergence
  };
  const Case cases[] = {
      {1.17e6, 32.52305}, {1.175e6, 32.55511}, {1.178e6, 32.57437}, {1.186e6, 32.62127},
      {1.19e6, 32.64902}, {1.199e6, 32.71039}, {1.1795e6, 0.0},     {1.18e6, 0.0},
      {1.185e6, 0.0},     {1.2e6, 0.0},        {1.25e6, 0.0},       {1.29e6, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "p = " << c.p << " Pa");
    int status = 7;
    double vL = 0, vV = 0;
    const double T = F_TS_P(status, c.p, vL, vV);
    if (c.T == 0.0) {
      EXPECT_EQ(status, -1);
      EXPECT_EQ(T, 0.0);
      continue;
    }
    ASSERT_EQ(status, 0);
    EXPECT_TRUE(Within(T, c.T, 0.0, 0.000005));
    double vL2 = 0, vV2 = 0;
    const double ps = F_PS_T(status, T, vL2, vV2);
    ASSERT_EQ(status, 0);
    EXPECT_LT(std::fabs(ps / c.p - 1.0), 1.0e-8);
    EXPECT_EQ(vL, vL2);
    EXPECT_EQ(vV, vV2);
  }
}

// Both continuations of the four bisection steps end on the stopping test |ps/p - 1| < 1.0e-8: the
// secant iteration below 0.9 pc and the bisection from 0.9 pc (1.16676 MPa) on. The volumes returned
// are those of the saturation solve at the returned temperature.
TEST(Saturation, TemperatureSearchStopsOnTheRelativePressureTest) {
  for (double p : {7360.0, 1.0e5, 1.1e6, 1.16e6, 1.167e6, 1.17e6}) {
    SCOPED_TRACE(::testing::Message() << "p = " << p << " Pa");
    int status = 7;
    double vL = 0, vV = 0;
    const double T = F_TS_P(status, p, vL, vV);
    ASSERT_EQ(status, 0);
    double vL2 = 0, vV2 = 0;
    const double ps = F_PS_T(status, T, vL2, vV2);
    ASSERT_EQ(status, 0);
    EXPECT_LT(std::fabs(ps / p - 1.0), 1.0e-8);
    EXPECT_EQ(vL, vL2);
    EXPECT_EQ(vV, vV2);
  }
}

}  // namespace
}  // namespace hyprop
