// The density solver and the properties of pressure and temperature. Internal units: K, Pa, m3/mol,
// J/mol, J/(mol K); the status convention of saturation.h.
#pragma once

namespace hyprop {

// Molar volume (m3/mol) at (p, T) by bisection on v, at most 100 steps.
double F_V_PT(int& status, double p, double T);
// Pressure (Pa) at (T, v); the saturation pressure inside the two-phase region.
double F_P_TV(int& status, double T, double v);

// Properties of (p, T); each solves the density first.
double F_H_PT(int& status, double p, double T);   // enthalpy, J/mol
double F_U_PT(int& status, double p, double T);   // internal energy, J/mol
double F_S_PT(int& status, double p, double T);   // entropy, J/(mol K)
double F_CV_PT(int& status, double p, double T);  // isochoric heat capacity, J/(mol K)
double F_CP_PT(int& status, double p, double T);  // isobaric heat capacity, J/(mol K)
double F_W_PT(int& status, double p, double T);   // speed of sound, m/s
double F_JT_PT(int& status, double p, double T);  // Joule-Thomson coefficient, K/Pa
double F_BP_PT(int& status, double p, double T);  // isobaric expansion coefficient, 1/K
double F_BT_PT(int& status, double p, double T);  // isothermal compressibility, 1/Pa
double F_BS_PT(int& status, double p, double T);  // isentropic compressibility, 1/Pa
double F_KP_PT(int& status, double p, double T);  // isentropic exponent, 1
double F_BV_PT(int& status, double p, double T);  // isochoric pressure coefficient, 1/K

}  // namespace hyprop
