// Thermal conductivity (W/(m K)) and dynamic viscosity (Pa s) of hydrogen: explicit correlations in
// temperature (K) and molar volume (m3/mol); the (p, T) entry points solve the density first.
#pragma once

namespace hyprop {

// Thermal conductivity at (p, T) of normal hydrogen (para fraction 0.25); status of the density solve.
double F_LAMBDA_PT(int& status, double p, double T);
// Thermal conductivity at (T, v) and para fraction x: dilute gas + excess + local term.
double F_LAMBDA_TVX(double T, double v, double x);
double F_LAMBDA_0_TX(double T, double x);
double F_LAMBDA_EX_TV(double T, double v);
// Local enhancement term, exactly 0 outside 77 K <= T <= 108.35658 K.
double F_LAMBDA_CRIT_TV(double T, double v);

// Viscosity at (p, T); status of the density solve.
double F_MU_PT(int& status, double p, double T);
// Viscosity at (T, v): dilute gas + excess.
double F_MU_TV(double T, double v);
double F_MU_0_T(double T);
double F_MU_EX_TV(double T, double v);

}  // namespace hyprop
