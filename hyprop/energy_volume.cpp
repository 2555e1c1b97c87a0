#include "hyprop/energy_volume.h"

#include <cmath>

#include "hyprop/constants.h"
#include "hyprop/helmholtz_energy.h"
#include "hyprop/pt_properties.h"
#include "hyprop/saturation.h"
#include "hyprop/units_and_messages.h"

namespace hyprop {

double F_U(double tau, double delta) {
  TauTerms terms(tau);
  return EosPoint(terms, delta).u();
}

double F_U_TV(int& status, double T, double v) {
  status = 0;
  return f_gascon() * T * F_U(f_tau(T), f_delta(v));
}

double F_CV_TV(int& status, double T, double v) {
  status = 0;
  return f_gascon() * f_cv(f_tau(T), f_delta(v));
}

// Newton's method at constant volume, du = cv dT, started from the ideal-gas-like state at 1000 Pa and
// 273.15 K. For dense fluid just above Tc the iteration can overshoot far below the range and settle on
// a spurious root near 1 K, where the formulas still give numbers; a temperature below the lowest of
// the library's range is a failure, not an answer.
// Each step evaluates u and cv at one temperature: F_U_TV and F_CV_TV share its terms.
double F_T_UV(int& status, double u, double v) {
  const double u0 = F_U_PT(status, 1000.0, 273.15);
  const double cv0 = F_CV_PT(status, 1000.0, 273.15);
  double T = 273.15 + (u - u0) / cv0;
  const double delta = f_delta(v);
  for (int it = 1; it <= 100; ++it) {
    TauTerms terms(f_tau(T));
    EosPoint point(terms, delta);
    const double ucalc = f_gascon() * T * point.u();
    if (std::fabs((ucalc - u) / u) < 1.0e-7) {
      status = T >= F_TMIN() ? 0 : -1;
      return T;
    }
    T += (u - ucalc) / (f_gascon() * point.cv());
  }
  status = -1;
  return T;
}

// Without a temperature there is no pressure: a failed temperature solve is the failure of the whole.
double F_P_UV(int& status, double u, double v) {
  const double T = F_T_UV(status, u, v);
  if (status != 0) return 0.0;
  return F_P_TV(status, T, v);
}

}  // namespace hyprop
