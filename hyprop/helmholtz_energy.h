// Reduced Helmholtz energy phi(tau, delta) = a/(RT) = phi0 + phir of normal hydrogen and the
// dimensionless property combinations built from it. tau = Tc/T, delta = rho/rho_c. No routine checks
// its arguments; tau and delta must be positive.
//
// The residual part phir uses the full fourteen-term sum only where tau > 1 and delta > 1 (both
// strictly); everywhere else it uses a three-term virial form with coefficients B, C, D in
// dm3/mol, dm6/mol2, dm9/mol3. The two forms do not join continuously and nothing blends them.
#pragma once

#include <array>
#include <optional>

namespace hyprop {

// Virial coefficients B, C, D of the virial form and their first and second tau-derivatives.
void S_VIRIAL(double tau, double& B, double& C, double& D);
void S_VIRIAL_T(double tau, double& B, double& C, double& D);
void S_VIRIAL_TT(double tau, double& B, double& C, double& D);

// phi0 + phir.
double F_PHI(double tau, double delta);
// Ideal-gas part and its derivatives.
double F_PHI_0(double tau, double delta);
double F_PHI_0_D(double tau, double delta);   // 1/delta
double F_PHI_0_DD(double tau, double delta);  // -1/delta^2
double F_PHI_0_TD(double tau, double delta);  // 0
double F_PHI_0_T(double tau, double delta);
double F_PHI_0_TT(double tau, double delta);
// Residual part and its derivatives (branch selection as above).
double F_PHI_R(double tau, double delta);
double f_phi_r_d(double tau, double delta);
double F_PHI_R_T(double tau, double delta);
double F_PHI_R_DD(double tau, double delta);
double F_PHI_R_TT(double tau, double delta);
double f_phi_r_td(double tau, double delta);

// Property combinations, with X = 1 + delta phir_d - delta tau phir_dt and
// Y = 1 + 2 delta phir_d + delta^2 phir_dd.
double F_Z(double tau, double delta);   // compressibility factor p/(rho R T)
double f_h(double tau, double delta);   // h/(RT)
double f_s(double tau, double delta);   // s/R
double f_cv(double tau, double delta);  // cv/R
double F_CP(double tau, double delta);  // cp/R
double F_W(double tau, double delta);   // w^2 M/(RT)
double F_MU(double tau,
            double delta);  // isothermal throttling term, -(phir_d + delta phir_dd + tau phir_dt)/Y
double F_BP(double tau, double delta);  // isobaric expansion coefficient times T
double F_BT(double tau, double delta);  // isothermal compressibility times rho R T
double F_KP(double tau, double delta);  // isentropic exponent
double F_BV(double tau, double delta);  // isochoric pressure coefficient times T

// The two forms of the residual part, evaluated without the branch selection (diagnostics and tests).
enum class ResidualTerm { phi, d, t, dd, tt, dt };
double phi_r_sum(ResidualTerm term, double tau, double delta);
double phi_r_virial(ResidualTerm term, double tau, double delta);

// ---------------------------------------------------------------------------------------------
// Evaluation at one temperature and several densities.
//
// The solvers evaluate the equation of state many times at one temperature: the density solver at
// every bisection step, the saturation solver at two densities per Newton step, and a property at the
// density they find. TauTerms holds what depends on tau alone (the virial coefficients, the powers
// tau^t_i of the full sum, the ideal-gas derivatives), EosPoint what depends on tau and delta (the
// residual derivatives and their combinations); each part is evaluated on first use. They evaluate the
// same expressions in the same order as the routines above, which are built on them, so a value is the
// same to the last bit whichever way it is obtained.

struct VirialCoefficients {
  double B, C, D;  // dm3/mol, dm6/mol2, dm9/mol3, or their tau-derivatives
};

class TauTerms {
 public:
  explicit TauTerms(double tau) : tau_(tau) {}
  double tau() const { return tau_; }
  // B, C, D and their first and second tau-derivatives (S_VIRIAL, S_VIRIAL_T, S_VIRIAL_TT).
  const VirialCoefficients& virial();
  const VirialCoefficients& virial_t();
  const VirialCoefficients& virial_tt();
  // phi0_tau and phi0_tautau (F_PHI_0_T, F_PHI_0_TT).
  double phi0_t();
  double phi0_tt();
  // tau^t_i, tau^(t_i - 1) and tau^(t_i - 2) of the terms of the full sum (the last two for the
  // polynomial and exponential terms 1..9 only).
  const std::array<double, 14>& pow_t();
  const std::array<double, 14>& pow_t1();
  const std::array<double, 14>& pow_t2();

 private:
  double exp_tau();                        // e^tau, in all three virial sets
  const std::array<double, 8>& exp_ani();  // e^(-ANI(k) tau), in phi0_tau and phi0_tautau
  double tau_;
  std::optional<double> exp_tau_;
  std::optional<VirialCoefficients> virial_, virial_t_, virial_tt_;
  std::optional<std::array<double, 8>> exp_ani_;
  std::optional<double> phi0_t_, phi0_tt_;
  std::optional<std::array<double, 14>> pow_t_, pow_t1_, pow_t2_;
};

// The equation of state at (tau, delta), tau from its TauTerms (which must outlive it).
class EosPoint {
 public:
  EosPoint(TauTerms& terms, double delta);
  double tau() const { return terms_.tau(); }
  double delta() const { return delta_; }
  // The residual part and its derivatives, in the form chosen by the branch selection.
  double phi_r(ResidualTerm term);
  // The combinations of the routines above: F_Z, f_h, f_s, f_cv, F_CP, F_W, F_MU, F_BP, F_BT,
  // F_KP, F_BV, and u/(RT) = tau (phi0_t + phir_t).
  double z();
  double h();
  double s();
  double cv();
  double cp();
  double w();
  double mu();
  double bp();
  double bt();
  double kp();
  double bv();
  double u();

 private:
  double x_term();  // X = 1 + delta phir_d - delta tau phir_dt
  double y_term();  // Y = 1 + 2 delta phir_d + delta^2 phir_dd
  double sum_term(ResidualTerm term);
  double virial_term(ResidualTerm term);
  TauTerms& terms_;
  double delta_;
  bool full_sum_;
  std::array<std::optional<double>, 6> phi_r_;
  std::optional<std::array<double, 14>> exp_;  // exponential factors of the terms 8..14 of the full sum
};

}  // namespace hyprop
