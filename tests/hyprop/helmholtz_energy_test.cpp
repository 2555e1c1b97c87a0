/*
 * Checks the Helmholtz-energy routines against independent computations of the same quantities. A
 * helper turns either residual form into a pressure, so the virial and full-sum branches can be
 * compared with known pressures. The branch tests call each public routine and compare it bit for
 * bit with the form it should pick. The derivative tests compare the analytic residual, ideal-part
 * and virial-coefficient derivatives with central differences. The limit tests check that the
 * reduced combinations reach their ideal-gas values as the density goes to zero.
 */
#include "hyprop/helmholtz_energy.h"

#include <gtest/gtest.h>

#include <cmath>

#include "hyprop/constants.h"
#include "hyprop/units_and_messages.h"
#include "tests/hyprop/tolerance.h"

namespace hyprop {
namespace {

using testing_support::Within;

// Pressure from the compressibility factor of one residual form, Pa.
double pressure(bool full_sum, double T, double rho) {
  // Calls the chosen residual form directly, so the result does not depend on the branch a routine
  // would pick at this state.
  const double tau = f_tau(T), delta = rho / F_RHOCRIT();
  const double phir_d =
      full_sum ? phi_r_sum(ResidualTerm::d, tau, delta) : phi_r_virial(ResidualTerm::d, tau, delta);
  // Pressure as rho R T Z, with the compressibility factor Z = 1 + delta times the delta
  // derivative of the residual part.
  return rho * f_gascon() * T * (1.0 + delta * phir_d);
}

TEST(Helmholtz, VirialFormAppliesAt300KAnd70MPa) {
  // tau = 0.110483 < 1: the virial form gives 70.00 MPa, the full sum would give 70.27 MPa.
  const double T = 300.0, rho = 19423.99;
  // A relative tolerance of 0.0 and an absolute tolerance of 5 kPa: the 0.27 MPa gap between the
  // forms is far larger, so each check shows which form was used.
  EXPECT_TRUE(Within(pressure(false, T, rho), 70.00e6, 0.0, 0.005e6));
  EXPECT_TRUE(Within(pressure(true, T, rho), 70.27e6, 0.0, 0.005e6));
  // Exact equality: F_Z at tau below 1 must compute the virial expression itself, not merely come
  // close to it.
  EXPECT_EQ(F_Z(f_tau(T), rho / F_RHOCRIT()),
            1.0 + rho / F_RHOCRIT() * phi_r_virial(ResidualTerm::d, f_tau(T), rho / F_RHOCRIT()));
}

TEST(Helmholtz, BranchSelectionIsStrictInTauAndDelta) {
  struct Case {
    double tau, delta;
    bool full;
  };
  // The expected flags show the rule: the full sum only where tau > 1 and delta > 1, both
  // strictly. A value of exactly 1 in either gives the virial form, and the next double above 1 in
  // both gives the full sum.
  const Case cases[] = {
      {1.0, 1.5, false},
      {1.5, 1.0, false},
      {1.0, 1.0, false},
      {std::nextafter(1.0, 2.0), 1.5, true},
      {1.5, std::nextafter(1.0, 2.0), true},
      {0.110483, 1.252514, false},
      {1.65725, 2.0, true},
      {1.65725, 0.05, false},
  };
  for (const Case& c : cases) {
    const ResidualTerm terms[] = {ResidualTerm::phi, ResidualTerm::d,  ResidualTerm::t,
                                  ResidualTerm::dd,  ResidualTerm::tt, ResidualTerm::dt};
    // Listed in the same order as terms, so index i pairs each routine with its residual term.
    double (*const routines[])(double, double) = {F_PHI_R,    f_phi_r_d,  F_PHI_R_T,
                                                  F_PHI_R_DD, F_PHI_R_TT, f_phi_r_td};
    for (int i = 0; i < 6; ++i) {
      const double want =
          c.full ? phi_r_sum(terms[i], c.tau, c.delta) : phi_r_virial(terms[i], c.tau, c.delta);
      EXPECT_EQ(routines[i](c.tau, c.delta), want)
          << "routine " << i << " tau " << c.tau << " delta " << c.delta;
    }
  }
  // The two forms really differ at a full-sum state, so the comparison above shows the branch.
  EXPECT_GT(std::fabs(phi_r_sum(ResidualTerm::d, 1.5, 1.5) - phi_r_virial(ResidualTerm::d, 1.5, 1.5)),
            1.0e-3);
}

// Analytic derivatives of both residual forms and of the ideal part against central differences.
TEST(Helmholtz, DerivativesMatchCentralDifferences) {
  // With h = 1e-6 the truncation error is near h squared and the rounding error near machine
  // epsilon over h, both well below the 1e-7 tolerances.
  const double h = 1.0e-6;
  for (double tau : {0.1, 0.5, 1.0044, 1.5, 2.3}) {
    for (double delta : {0.05, 0.3, 0.8, 1.23, 2.0, 2.6}) {
      // Both forms are checked at every grid point, including states where no routine would pick
      // that form.
      for (bool full : {true, false}) {
        auto f = [full](ResidualTerm term, double t, double d) {
          return full ? phi_r_sum(term, t, d) : phi_r_virial(term, t, d);
        };
        auto by_delta = [&](ResidualTerm term) {
          return (f(term, tau, delta + h) - f(term, tau, delta - h)) / (2 * h);
        };
        auto by_tau = [&](ResidualTerm term) {
          return (f(term, tau + h, delta) - f(term, tau - h, delta)) / (2 * h);
        };
        const double atol = 1.0e-7;
        SCOPED_TRACE(::testing::Message()
                     << "tau " << tau << " delta " << delta << (full ? " sum" : " virial"));
        EXPECT_TRUE(Within(f(ResidualTerm::d, tau, delta), by_delta(ResidualTerm::phi), 1e-7, atol));
        EXPECT_TRUE(Within(f(ResidualTerm::t, tau, delta), by_tau(ResidualTerm::phi), 1e-7, atol));
        EXPECT_TRUE(Within(f(ResidualTerm::dd, tau, delta), by_delta(ResidualTerm::d), 1e-7, atol));
        EXPECT_TRUE(Within(f(ResidualTerm::tt, tau, delta), by_tau(ResidualTerm::t), 1e-7, atol));
        EXPECT_TRUE(Within(f(ResidualTerm::dt, tau, delta), by_tau(ResidualTerm::d), 1e-7, atol));
      }
      SCOPED_TRACE(::testing::Message() << "ideal part, tau " << tau << " delta " << delta);
      EXPECT_TRUE(Within(F_PHI_0_T(tau, delta), (F_PHI_0(tau + h, delta) - F_PHI_0(tau - h, delta)) / (2 * h),
                         1e-7, 1e-7));
      // A looser absolute tolerance of 1e-6, since this difference is taken of an already
      // differentiated quantity.
      EXPECT_TRUE(Within(F_PHI_0_TT(tau, delta),
                         (F_PHI_0_T(tau + h, delta) - F_PHI_0_T(tau - h, delta)) / (2 * h), 1e-7, 1e-6));
      EXPECT_TRUE(Within(F_PHI_0_D(tau, delta), (F_PHI_0(tau, delta + h) - F_PHI_0(tau, delta - h)) / (2 * h),
                         1e-7, 1e-7));
      // Exact results of 1/delta, -1/delta^2 and 0 mean that the ideal part depends on delta only
      // through ln(delta).
      EXPECT_EQ(F_PHI_0_D(tau, delta), 1.0 / delta);
      EXPECT_EQ(F_PHI_0_DD(tau, delta), -1.0 / (delta * delta));
      EXPECT_EQ(F_PHI_0_TD(tau, delta), 0.0);
      EXPECT_EQ(F_PHI(tau, delta), F_PHI_0(tau, delta) + F_PHI_R(tau, delta));
    }
  }
}

TEST(Helmholtz, VirialCoefficientDerivatives) {
  const double h = 1.0e-6;
  for (double tau : {0.05, 0.3, 1.0, 2.0}) {
    double B, C, D, Bp, Cp, Dp, Bm, Cm, Dm, B1, C1, D1, B2, C2, D2;
    // S_VIRIAL and its derivatives return B, C and D through their reference arguments.
    S_VIRIAL(tau + h, Bp, Cp, Dp);
    S_VIRIAL(tau - h, Bm, Cm, Dm);
    S_VIRIAL_T(tau, B1, C1, D1);
    EXPECT_TRUE(Within(B1, (Bp - Bm) / (2 * h), 1e-7, 1e-9)) << tau;
    EXPECT_TRUE(Within(C1, (Cp - Cm) / (2 * h), 1e-7, 1e-9)) << tau;
    EXPECT_TRUE(Within(D1, (Dp - Dm) / (2 * h), 1e-7, 1e-9)) << tau;
    S_VIRIAL_T(tau + h, Bp, Cp, Dp);
    S_VIRIAL_T(tau - h, Bm, Cm, Dm);
    S_VIRIAL_TT(tau, B2, C2, D2);
    EXPECT_TRUE(Within(B2, (Bp - Bm) / (2 * h), 1e-6, 1e-8)) << tau;
    EXPECT_TRUE(Within(C2, (Cp - Cm) / (2 * h), 1e-6, 1e-8)) << tau;
    EXPECT_TRUE(Within(D2, (Dp - Dm) / (2 * h), 1e-6, 1e-8)) << tau;
    S_VIRIAL(tau, B, C, D);
    // D' = 7.16809e-05 * 1.09 * tau^0.09.
    EXPECT_DOUBLE_EQ(D1, 7.16809e-05 * 1.09 * std::pow(tau, 0.09));
    // D = 7.16809e-05 tau^1.09, whose power-rule derivative is the D' checked just above.
    EXPECT_DOUBLE_EQ(D, 7.16809e-05 * std::pow(tau, 1.09));
  }
}

TEST(Helmholtz, CompressibilityTendsToOneAtZeroDensity) {
  for (double tau : {0.1, 1.0, 2.0}) {
    // Here Z - 1 is delta times a bounded derivative, about 1e-10, well inside the 1e-8 tolerance.
    EXPECT_NEAR(F_Z(tau, 1.0e-10), 1.0, 1.0e-8) << tau;
  }
}

TEST(Helmholtz, IdealGasLimitOfTheCombinations) {
  // At vanishing density: cp - cv = R, w^2 M/(RT) = cp/cv, kappa = cp/cv, beta_p T = 1, beta_T rho R T = 1.
  const double tau = 0.2, delta = 1.0e-12;
  EXPECT_NEAR(F_CP(tau, delta) - f_cv(tau, delta), 1.0, 1e-9);
  EXPECT_NEAR(F_W(tau, delta), F_CP(tau, delta) / f_cv(tau, delta), 1e-9);
  EXPECT_NEAR(F_KP(tau, delta), F_CP(tau, delta) / f_cv(tau, delta), 1e-9);
  EXPECT_NEAR(F_BP(tau, delta), 1.0, 1e-9);
  EXPECT_NEAR(F_BT(tau, delta), 1.0, 1e-9);
  EXPECT_NEAR(F_BV(tau, delta), 1.0, 1e-9);
  // h/(RT) - s/R is the reduced Gibbs energy phi + Z.
  EXPECT_NEAR(f_h(tau, 0.5) - f_s(tau, 0.5), F_PHI(tau, 0.5) + F_Z(tau, 0.5), 1e-12);
}

}  // namespace
}  // namespace hyprop
