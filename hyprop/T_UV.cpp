#include "hyprop/T_UV.h"

#include <cmath>

#include "hyprop/CONSTANTS.h"
#include "hyprop/HELMHOLTZ.h"
#include "hyprop/PROPERTIES.h"
#include "hyprop/TOOLBOX.h"

namespace hyprop {

double F__U(double tau, double delta) {
  TauTerms terms(tau);
  return EosPoint(terms, delta).u();
}

double F__U_TV(int& status, double T, double v) {
  status = 0;
  return f__gascon() * T * F__U(f__tau(T), f__delta(v));
}

double F__CV_TV(int& status, double T, double v) {
  status = 0;
  return f__gascon() * f__cv(f__tau(T), f__delta(v));
}

// Newton's method at constant volume, du = cv dT, started from the ideal-gas-like state at 1000 Pa and
// 273.15 K. For dense fluid just above Tc the iteration can overshoot far below the range and settle on
// a spurious root near 1 K, where the formulas still give numbers; a temperature below the lowest of
// the library's range is a failure, not an answer.
// Each step evaluates u and cv at one temperature: F__U_TV and F__CV_TV share its terms.
double F__T_UV(int& status, double u, double v) {
  const double u0 = F__U_PT(status, 1000.0, 273.15);
  const double cv0 = F__CV_PT(status, 1000.0, 273.15);
  double T = 273.15 + (u - u0) / cv0;
  const double delta = f__delta(v);
  for (int it = 1; it <= 100; ++it) {
    TauTerms terms(f__tau(T));
    EosPoint point(terms, delta);
    const double ucalc = f__gascon() * T * point.u();
    if (std::fabs((ucalc - u) / u) < 1.0e-7) {
      status = T >= F__TMIN() ? 0 : -1;
      return T;
    }
    T += (u - ucalc) / (f__gascon() * point.cv());
  }
  status = -1;
  return T;
}

// Without a temperature there is no pressure: a failed temperature solve is the failure of the whole.
double F__P_UV(int& status, double u, double v) {
  const double T = F__T_UV(status, u, v);
  if (status != 0) return 0.0;
  return F__P_TV(status, T, v);
}

}  // namespace hyprop
