// Temperature and pressure from molar internal energy (J/mol) and molar volume (m3/mol).
#pragma once

namespace hyprop {

// u/(RT) = tau (phi0_t + phir_t).
double F_U(double tau, double delta);
// Internal energy (J/mol) at (T, v), evaluated directly (no phase split); status = 0.
double F_U_TV(int& status, double T, double v);
// Isochoric heat capacity (J/(mol K)) at (T, v), evaluated directly; status = 0.
double F_CV_TV(int& status, double T, double v);
// Temperature (K) from (u, v): Newton's method at constant volume, at most 100 steps. A root below the
// lowest temperature of the range (F_TMIN) is no answer: status -1. The last iterate is returned.
double F_T_UV(int& status, double u, double v);
// Pressure (Pa) from (u, v): F_P_TV at the temperature of F_T_UV. When F_T_UV fails, status is -1
// and the result 0; otherwise the status left is that of F_P_TV.
double F_P_UV(int& status, double u, double v);

}  // namespace hyprop
