/*
 * Explicit saturation and melting correlations of temperature or pressure, used without iteration.
 * F_PS, F_RHOD and F_RHODD give a pressure and two densities along the saturation line.
 * S_PSAT_INIT turns these into the start values of an iterative saturation solve. The melting pair
 * F_PM_T and F_TM_P are inverses branch by branch.
 */
#include "hyprop/explicit_correlations.h"

#include <cmath>

#include "crmath/crmath.h"
#include "hyprop/constants.h"

namespace hyprop {

namespace {

// Repeated multiplication for the small exponents of the tables; n <= 0 gives 1.
double ipow(double x, int n) {
  double r = 1.0;
  for (int i = 0; i < n; ++i) r *= x;
  return r;
}

// Melting line p = (c1 + c2 T^c3) MPa, two branches joined at 22 K.
constexpr double kHighC1 = -26.5289115, kHighC2 = 0.248578596, kHighC3 = 1.764739;
constexpr double kLowC1 = -21.2814844, kLowC2 = 0.125746643, kLowC3 = 1.955;
// The low branch's pressure at 22 K, Pa.
constexpr double kMeltSwitchPressure = 31676657.717;

}  // namespace

double F_PS(double T) {
  constexpr double a[7] = {-4.842926466, 0.6855768383, 0.9889087613, -0.562413394,
                           0.7120325228, -6.168591839, 8.500874089};
  constexpr int n[7] = {2, 3, 4, 5, 6, 24, 25};
  // T > Tc makes the root argument negative, so the result is NaN. At T = Tc, theta = 0 and the
  // result is exactly pc.
  const double theta = std::sqrt(1.0 - T / F_TCRIT());
  double sum = 0.0;
  for (int i = 0; i < 7; ++i) sum += a[i] * ipow(theta, n[i]);
  return F_PCRIT() * tavrin::cr::exp(F_TCRIT() / T * sum);
}

double F_RHOD(double T) {
  constexpr double b[7] = {1.38701439,  -21.17915449, 117.5131474, -141.7405295,
                           47.65207046, -6.276110866, -1.408646142};
  constexpr int m[6] = {1, 7, 9, 10, 12, 18};
  // At T = Tc, theta = 0 and log(T/Tc) = 0, so the result is exactly rho_c; F_RHODD gives rho_c
  // there too.
  const double theta = tavrin::cr::cbrt(1.0 - T / F_TCRIT());
  double sum = 1.0;
  for (int i = 0; i < 6; ++i) sum += b[i] * ipow(theta, m[i]);
  sum += b[6] * tavrin::cr::log(T / F_TCRIT());
  return F_RHOCRIT() * sum;
}

double F_RHODD(double T) {
  constexpr double e[10] = {-0.4811949449, -6.736636891, -1561.816825, -829.4884875, -827.8837888,
                            -176.8191565,  -6685.328516, 19942.05618,  -14812.22583, -1569.8827};
  constexpr int m[9] = {1, 2, 3, 6, 10, 15, 21, 23, 24};
  const double theta = tavrin::cr::cbrt(1.0 - T / F_TCRIT());
  double sum = 0.0;
  for (int i = 0; i < 9; ++i) sum += e[i] * ipow(theta, m[i]);
  sum += e[9] * tavrin::cr::log(T / F_TCRIT());
  return F_RHOCRIT() * tavrin::cr::exp(sum);
}

// Volumes are the reciprocals of the correlation densities.
void S_PSAT_INIT(double T, double& p, double& vL, double& vV) {
  p = F_PS(T);
  vL = 1.0 / F_RHOD(T);
  vV = 1.0 / F_RHODD(T);
}

double F_PM_T(double T) {
  // At exactly 22 K the low branch applies.
  if (T > 22.0) return (kHighC1 + kHighC2 * tavrin::cr::pow(T, kHighC3)) * 1.0e6;
  return (kLowC1 + kLowC2 * tavrin::cr::pow(T, kLowC3)) * 1.0e6;
}

double F_TM_P(double p) {
  // The switch pressure is the low branch at 22 K, so this split matches the 22 K split of F_PM_T.
  if (p > kMeltSwitchPressure) return tavrin::cr::pow((p * 1.0e-6 - kHighC1) / kHighC2, 1.0 / kHighC3);
  return tavrin::cr::pow((p * 1.0e-6 - kLowC1) / kLowC2, 1.0 / kLowC3);
}

}  // namespace hyprop
