// Reduced Helmholtz energy phi(tau, delta) = a/(RT) = phi0 + phir of normal hydrogen and the
// dimensionless property combinations built from it. tau = Tc/T, delta = rho/rho_c. No routine checks
// its arguments; tau and delta must be positive.
//
// The residual part phir uses the full fourteen-term sum only where tau > 1 and delta > 1 (both
// strictly); everywhere else it uses a three-term virial form with coefficients B, C, D in
// dm3/mol, dm6/mol2, dm9/mol3. The two forms do not join continuously and nothing blends them.
#pragma once

namespace hyprop {

// Virial coefficients B, C, D of the virial form and their first and second tau-derivatives.
void S__VIRIAL(double tau, double& B, double& C, double& D);
void S__VIRIAL_T(double tau, double& B, double& C, double& D);
void S__VIRIAL_TT(double tau, double& B, double& C, double& D);

// phi0 + phir.
double F__PHI(double tau, double delta);
// Ideal-gas part and its derivatives.
double F__PHI_0(double tau, double delta);
double F__PHI_0_D(double tau, double delta);   // 1/delta
double F__PHI_0_DD(double tau, double delta);  // -1/delta^2
double F__PHI_0_TD(double tau, double delta);  // 0
double F__PHI_0_T(double tau, double delta);
double F__PHI_0_TT(double tau, double delta);
// Residual part and its derivatives (branch selection as above).
double F__PHI_R(double tau, double delta);
double f__phi_r_d(double tau, double delta);
double F__PHI_R_T(double tau, double delta);
double F__PHI_R_DD(double tau, double delta);
double F__PHI_R_TT(double tau, double delta);
double f__phi_r_td(double tau, double delta);

// Property combinations, with X = 1 + delta phir_d - delta tau phir_dt and
// Y = 1 + 2 delta phir_d + delta^2 phir_dd.
double F__Z(double tau, double delta);   // compressibility factor p/(rho R T)
double f__h(double tau, double delta);   // h/(RT)
double f__s(double tau, double delta);   // s/R
double f__cv(double tau, double delta);  // cv/R
double F__CP(double tau, double delta);  // cp/R
double F__W(double tau, double delta);   // w^2 M/(RT)
double F__MU(double tau,
             double delta);  // isothermal throttling term, -(phir_d + delta phir_dd + tau phir_dt)/Y
double F__BP(double tau, double delta);  // isobaric expansion coefficient times T
double F__BT(double tau, double delta);  // isothermal compressibility times rho R T
double F__KP(double tau, double delta);  // isentropic exponent
double F__BV(double tau, double delta);  // isochoric pressure coefficient times T

// The two forms of the residual part, evaluated without the branch selection (diagnostics and tests).
enum class ResidualTerm { phi, d, t, dd, tt, dt };
double phi_r_sum(ResidualTerm term, double tau, double delta);
double phi_r_virial(ResidualTerm term, double tau, double delta);

}  // namespace hyprop
