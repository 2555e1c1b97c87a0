#include "hyprop/inverse_solvers.h"

#include <cmath>

#include "hyprop/constants.h"
#include "hyprop/pt_properties.h"
#include "hyprop/saturation.h"

namespace hyprop {

namespace {
constexpr int kMaxIter = 100;
}  // namespace

// ---------------------------------------------------------------------------------------------
// Inverse solvers of (p, s) and (p, h)

namespace {

using PtProperty = double (*)(int&, double, double);

double relative_error(double calc, double target) {
  return target == 0.0 ? std::fabs(calc - target) : std::fabs((calc - target) / target);
}

// Saturation temperature of a pressure up to pc, with the saturated volumes, for the inverse solvers;
// 0 above pc and where the saturation search fails (close below pc). There the solvers search the
// whole temperature range as above pc: the saturation line cannot split the range, and a state in
// the gap between the phases simply finds no temperature.
double saturation_temperature(double p, double& vL, double& vV) {
  if (p > F_PCRIT()) return 0.0;
  int status = 0;
  const double Ts = F_TS_P(status, p, vL, vV);
  return status == 0 ? Ts : 0.0;
}

// Temperature at which prop(p, T) equals target on [Tlow, Thigh]: five bisection steps, then Newton
// with a forward difference of 1.0e-4 K (at most 100 steps), and if that fails bisection on the
// interval left by the first five steps (at most 100 steps). Returns false without convergence.
// A value whose own density solve failed (status -1) is not defined and never counts as converged:
// below the triple point such a value can match the target by chance.
bool solve_temperature(PtProperty prop, double p, double target, double Tlow, double Thigh, double& T) {
  int st = 0;
  int st2 = 0;
  double calc = 0.0;
  for (int i = 0; i < 5; ++i) {
    T = (Tlow + Thigh) / 2.0;
    calc = prop(st, p, T);
    if (target < calc) {
      Thigh = T;
    } else {
      Tlow = T;
    }
  }
  for (int it = 1; it <= kMaxIter; ++it) {
    if (st == 0 && relative_error(calc, target) < 1.0e-8) return true;
    const double calc2 = prop(st2, p, T + 1.0e-4);
    T -= (calc - target) / ((calc2 - calc) / 1.0e-4);
    calc = prop(st, p, T);
  }
  for (int it = 1; it <= kMaxIter; ++it) {
    T = (Tlow + Thigh) / 2.0;
    calc = prop(st, p, T);
    if (st == 0 && relative_error(calc, target) < 1.0e-8) return true;
    if (calc > target) {
      Thigh = T;
    } else {
      Tlow = T;
    }
  }
  return false;
}

}  // namespace

double F_H_PS(int& status, double p, double s, double& T, double& u, double& v) {
  double Tlow = F_TMIN();
  double Thigh = F_TMAX();
  double vL = 0.0, vV = 0.0;
  const double Ts = saturation_temperature(p, vL, vV);
  if (Ts > 0.0) {
    double hL = 0.0, hV = 0.0, sL = 0.0, sV = 0.0;
    S_HS_P(status, p, hL, hV);
    S_SS_P(status, p, sL, sV);
    if (s >= sV) {
      Tlow = Ts;
    } else if (s > sL) {
      const double x = (s - sL) / (sV - sL);
      T = Ts;
      v = (1.0 - x) * vL + x * vV;
      u = (1.0 - x) * (hL - p * vL) + x * (hV - p * vV);
      status = 0;
      return (1.0 - x) * hL + x * hV;
    } else {
      Thigh = Ts;
    }
  }
  if (!solve_temperature(F_S_PT, p, s, Tlow, Thigh, T)) {
    status = -1;
    return 0.0;
  }
  const double h = F_H_PT(status, p, T);
  v = F_V_PT(status, p, T);
  u = F_U_PT(status, p, T);
  status = 0;
  return h;
}

double F_S_PH(int& status, double p, double h, double& T) {
  double Tlow = F_TMIN();
  double Thigh = F_TMAX();
  double vL = 0.0, vV = 0.0;
  const double Ts = saturation_temperature(p, vL, vV);
  if (Ts > 0.0) {
    double hL = 0.0, hV = 0.0, sL = 0.0, sV = 0.0;
    S_HS_P(status, p, hL, hV);
    S_SS_P(status, p, sL, sV);
    if (h >= hV) {
      Tlow = Ts;
    } else if (h > hL) {
      // Two-phase: the status is whatever the saturation routines left.
      const double x = (h - hL) / (hV - hL);
      T = Ts;
      return (1.0 - x) * sL + x * sV;
    } else {
      Thigh = Ts;
    }
  }
  if (!solve_temperature(F_H_PT, p, h, Tlow, Thigh, T)) {
    status = -1;
    return 0.0;
  }
  const double s = F_S_PT(status, p, T);
  status = 0;
  return s;
}

double F_T_PV(int& status, double p, double v) {
  double Tlow = F_TMIN() - 1.0;
  double Thigh = F_TMAX() + 1.0;
  double vL = 0.0, vV = 0.0;
  const double Ts = saturation_temperature(p, vL, vV);
  if (Ts > 0.0) {
    if (v >= vV) {
      Tlow = Ts;
    } else if (v > vL) {
      status = 0;
      return Ts;
    } else {
      Thigh = Ts;
    }
  }
  double T = 0.0;
  int st = 0;
  for (int it = 1; it <= kMaxIter; ++it) {
    T = (Tlow + Thigh) / 2.0;
    const double vcalc = F_V_PT(st, p, T);
    // An undefined volume (failed density solve) never counts as converged.
    if (st == 0 && std::fabs((vcalc - v) / v) < 1.0e-7) {
      status = 0;
      return T;
    }
    if (v < vcalc) {
      Thigh = T;
    } else {
      Tlow = T;
    }
  }
  status = -1;
  return T;
}

}  // namespace hyprop
