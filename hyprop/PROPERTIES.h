// Saturation line, phase tests, saturated-state properties, the density solver, properties of
// pressure and temperature and the inverse solvers (p,s), (p,h), (p,v). Internal units: K, Pa,
// m3/mol, J/mol, J/(mol K).
//
// Status convention: every routine with a `status` argument sets it to 0 on success and -1 when its
// iteration did not converge; routines pass their status on to the routines they call, so the last
// call decides its final value. A result reported with status -1 is not defined and must not be used.
#pragma once

namespace hyprop {

// Helpers of the saturation solver (tau, delta reduced variables).
double GET__M(double tau, double delta);    // J = delta (1 + delta phir_d) = p/(rho_c R T)
double GET__N(double tau, double delta);    // K = delta phir_d + phir + ln delta
double GET__M_D(double tau, double delta);  // dJ/ddelta
double GET__N_D(double tau, double delta);  // dK/ddelta

// Saturation pressure (Pa) at T (13.957 K <= T <= Tc), with the saturated liquid and vapour molar
// volumes vL, vV (m3/mol). Newton iteration on equal pressure and Gibbs energy, at most 100 steps.
// On failure vL, vV keep the correlation start values and the correlation pressure is returned.
// An iteration that ends with the two densities run together (one state, not two phases) has failed.
double F__PS_T(int& status, double T, double& vL, double& vV);
// Saturation temperature (K) at p (0 < p <= pc), with vL, vV at that temperature. A failed saturation
// solve in the bisection counts as too hot; one in the Newton iteration (below 0.9 pc) ends the search.
// On failure status is -1 and the result is 0.
double F__TS_P(int& status, double p, double& vL, double& vV);

// Phase codes: 1 liquid, 2 two-phase, 3 vapour, 4 T >= Tc.
int I__PHASE_TV(double T, double v);
int I__PHASE_PT(double p, double T);

// Saturated liquid (first output) and vapour (second output) properties at temperature T (_T) or
// pressure p (_P).
void S__VS_T(int& status, double T, double& vL, double& vV);  // m3/mol
void S__VS_P(int& status, double p, double& vL, double& vV);
void S__HS_T(int& status, double T, double& hL, double& hV);  // J/mol
void S__HS_P(int& status, double p, double& hL, double& hV);
void S__SS_T(int& status, double T, double& sL, double& sV);  // J/(mol K)
void S__SS_P(int& status, double p, double& sL, double& sV);
void S__CVS_T(int& status, double T, double& cvL, double& cvV);  // J/(mol K)
void S__CVS_P(int& status, double p, double& cvL, double& cvV);
void S__CPS_T(int& status, double T, double& cpL, double& cpV);  // J/(mol K)
void S__CPS_P(int& status, double p, double& cpL, double& cpV);
void S__WS_T(int& status, double T, double& wL, double& wV);  // m/s
void S__WS_P(int& status, double p, double& wL, double& wV);
void S__KPS_T(int& status, double T, double& kL, double& kV);  // 1
void S__KPS_P(int& status, double p, double& kL, double& kV);

// Molar volume (m3/mol) at (p, T) by bisection on v, at most 100 steps.
double F__V_PT(int& status, double p, double T);
// Pressure (Pa) at (T, v); the saturation pressure inside the two-phase region.
double F__P_TV(int& status, double T, double v);

// Properties of (p, T); each solves the density first.
double F__H_PT(int& status, double p, double T);   // enthalpy, J/mol
double F__U_PT(int& status, double p, double T);   // internal energy, J/mol
double F__S_PT(int& status, double p, double T);   // entropy, J/(mol K)
double F__CV_PT(int& status, double p, double T);  // isochoric heat capacity, J/(mol K)
double F__CP_PT(int& status, double p, double T);  // isobaric heat capacity, J/(mol K)
double F__W_PT(int& status, double p, double T);   // speed of sound, m/s
double F__JT_PT(int& status, double p, double T);  // Joule-Thomson coefficient, K/Pa
double F__BP_PT(int& status, double p, double T);  // isobaric expansion coefficient, 1/K
double F__BT_PT(int& status, double p, double T);  // isothermal compressibility, 1/Pa
double F__BS_PT(int& status, double p, double T);  // isentropic compressibility, 1/Pa
double F__KP_PT(int& status, double p, double T);  // isentropic exponent, 1
double F__BV_PT(int& status, double p, double T);  // isochoric pressure coefficient, 1/K

// Inverse solvers. Up to pc the saturation temperature splits the temperature range into liquid and
// vapour sides and a state between the saturated values is two-phase; where the saturation search
// fails (pressures close below pc) the whole range is searched, as above pc.
// Enthalpy (J/mol) of the state (p, s), with its temperature T, internal energy u and volume v.
double F__H_PS(int& status, double p, double s, double& T, double& u, double& v);
// Entropy (J/(mol K)) of the state (p, h), with its temperature T.
double F__S_PH(int& status, double p, double h, double& T);
// Temperature (K) of the state (p, v).
double F__T_PV(int& status, double p, double v);

}  // namespace hyprop
