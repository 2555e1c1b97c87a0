// Explicit correlations: saturation pressure and saturated densities (start values of the saturation
// solver only) and the two-branch melting line. Temperatures in K, pressures in Pa, densities in mol/m3.
#pragma once

namespace hyprop {

// Estimated saturation pressure, Pa (pc at T = Tc).
double F__PS(double T);
// Estimated saturated liquid density, mol/m3.
double F__RHOD(double T);
// Estimated saturated vapour density, mol/m3.
double F__RHODD(double T);
// Start values of the saturation solver: p = F__PS(T), vL = 1/F__RHOD(T), vV = 1/F__RHODD(T).
void S__PSAT_INIT(double T, double& p, double& vL, double& vV);
// Melting pressure, Pa: high branch for T > 22 K, low branch otherwise.
double F__PM_T(double T);
// Melting temperature, K: high branch for p > 31676657.717 Pa, low branch otherwise.
double F__TM_P(double p);

}  // namespace hyprop
