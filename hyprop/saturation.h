// Saturation line, phase tests and saturated-state properties. Internal units: K, Pa, m3/mol, J/mol,
// J/(mol K).
//
// Status convention: every routine with a `status` argument sets it to 0 on success and -1 when its
// iteration did not converge; routines pass their status on to the routines they call, so the last
// call decides its final value. A result reported with status -1 is not defined and must not be used.
#pragma once

#include "hyprop/helmholtz_energy.h"

namespace hyprop {

// Helpers of the saturation solver (tau, delta reduced variables).
double GET_M(double tau, double delta);    // J = delta (1 + delta phir_d) = p/(rho_c R T)
double GET_N(double tau, double delta);    // K = delta phir_d + phir + ln delta
double GET_M_D(double tau, double delta);  // dJ/ddelta
double GET_N_D(double tau, double delta);  // dK/ddelta

// Saturation pressure (Pa) at T (13.957 K <= T <= Tc), with the saturated liquid and vapour molar
// volumes vL, vV (m3/mol). Newton iteration on equal pressure and Gibbs energy, at most 100 steps.
// On failure vL, vV keep the correlation start values and the correlation pressure is returned.
// An iteration that ends with the two densities run together (one state, not two phases) has failed.
double F_PS_T(int& status, double T, double& vL, double& vV);
// Saturation temperature (K) at p (0 < p <= pc), with vL, vV at that temperature. A failed saturation
// solve in the bisection counts as too hot; one in the Newton iteration (below 0.9 pc) ends the search.
// On failure status is -1 and the result is 0.
double F_TS_P(int& status, double p, double& vL, double& vV);

// Phase codes: 1 liquid, 2 two-phase, 3 vapour, 4 T >= Tc.
int I_PHASE_TV(double T, double v);
int I_PHASE_PT(double p, double T);

// Saturated liquid (first output) and vapour (second output) properties at temperature T (_T) or
// pressure p (_P).
void S_VS_T(int& status, double T, double& vL, double& vV);  // m3/mol
void S_VS_P(int& status, double p, double& vL, double& vV);
void S_HS_T(int& status, double T, double& hL, double& hV);  // J/mol
void S_HS_P(int& status, double p, double& hL, double& hV);
void S_SS_T(int& status, double T, double& sL, double& sV);  // J/(mol K)
void S_SS_P(int& status, double p, double& sL, double& sV);
void S_CVS_T(int& status, double T, double& cvL, double& cvV);  // J/(mol K)
void S_CVS_P(int& status, double p, double& cvL, double& cvV);
void S_CPS_T(int& status, double T, double& cpL, double& cpV);  // J/(mol K)
void S_CPS_P(int& status, double p, double& cpL, double& cpV);
void S_WS_T(int& status, double T, double& wL, double& wV);  // m/s
void S_WS_P(int& status, double p, double& wL, double& wV);
void S_KPS_T(int& status, double T, double& kL, double& kV);  // 1
void S_KPS_P(int& status, double p, double& kL, double& kV);

// Saturation pressure (Pa) at T as F_PS_T, on the temperature terms of T (terms.tau() = f_tau(T)),
// for the solvers that evaluate more at the same temperature.
double saturation_pressure(int& status, double T, TauTerms& terms, double& vL, double& vV);

}  // namespace hyprop
