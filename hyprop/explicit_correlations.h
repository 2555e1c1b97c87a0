// Explicit correlations: saturation pressure and saturated densities (start values of the saturation
// solver only) and the two-branch melting line. Temperatures in K, pressures in Pa, densities in mol/m3.
#pragma once

namespace hyprop {

// Estimated saturation pressure, Pa (pc at T = Tc).
double F_PS(double T);
// Estimated saturated liquid density, mol/m3.
double F_RHOD(double T);
// Estimated saturated vapour density, mol/m3.
double F_RHODD(double T);
// Start values of the saturation solver: p = F_PS(T), vL = 1/F_RHOD(T), vV = 1/F_RHODD(T).
void S_PSAT_INIT(double T, double& p, double& vL, double& vV);
// Melting pressure, Pa: high branch for T > 22 K, low branch otherwise.
double F_PM_T(double T);
// Melting temperature, K: high branch for p > 31676657.717 Pa, low branch otherwise.
double F_TM_P(double p);

}  // namespace hyprop
