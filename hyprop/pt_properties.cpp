#include "hyprop/pt_properties.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "hyprop/constants.h"
#include "hyprop/helmholtz_energy.h"
#include "hyprop/saturation.h"
#include "hyprop/units_and_messages.h"

namespace hyprop {

namespace {
constexpr double R = f_gascon();
constexpr int kMaxIter = 100;
}  // namespace

// ---------------------------------------------------------------------------------------------
// Density and pressure

namespace {

// Steps of the density bisection whose outcome is known before the equation of state is evaluated.
//
// Where the whole interval lies in the virial form of the residual part (above Tc, or on the vapour
// side) and the pressure there rises with the density, a bisection step at a midpoint well away from
// the root has a pressure that differs from p by far more than the stopping test allows, above p on
// the dense side of the root and below it on the other: the step moves the bound toward the root and
// the iteration goes on, whatever the exact value. Such steps are taken from the midpoint's side of
// the root, found beforehand by Newton's method; every midpoint near the root is evaluated as always.
// The midpoints, the stopping test and the result are those of the plain bisection.
// Without them (the defaults) every midpoint is evaluated.
struct KnownSteps {
  double dense_below = 0.0;  // a midpoint below this volume has a pressure well above p
  double dilute_above = std::numeric_limits<double>::infinity();  // one above it, well below p
};

// With x = r delta the density in mol/dm3, the virial form gives p = 1000 R T x Z(x),
// Z = 1 + B x + C x^2 + D x^3, and dp/drho = R T g(x), g = 1 + 2 B x + 3 C x^2 + 4 D x^3.
KnownSteps known_steps(TauTerms& terms, double T, double p, double vlow) {
  KnownSteps known;
  const double kR = F_RHOCRIT() * 0.001;
  const double q = p / (R * T) * 0.001;  // x Z(x) at the root
  if (!(q > 0.0) || !std::isfinite(q)) return known;
  // Every midpoint lies in (vlow, vhigh]: in the virial form if tau <= 1 or delta(vlow) <= 1.
  double x_max = std::numeric_limits<double>::infinity();
  if (vlow > 0.0) {
    if (terms.tau() > 1.0 && f_delta(vlow) > 1.0) return known;
    x_max = kR * f_delta(vlow);
  } else if (terms.tau() > 1.0) {
    return known;
  }
  // Plain copies rather than structured bindings: the lambdas below capture them.
  const VirialCoefficients& virial = terms.virial();
  const double B = virial.B;
  const double C = virial.C;
  const double D = virial.D;
  if (!(D > 0.0)) return known;
  auto g = [&](double x) { return 1.0 + x * (2.0 * B + x * (3.0 * C + x * 4.0 * D)); };
  auto F = [&](double x) { return x * (1.0 + x * (B + x * (C + x * D))) - q; };
  // The least slope over [0, x_max]: at the ends or where g' = 2 B + 6 C x + 12 D x^2 vanishes.
  double g_min = 1.0;
  if (std::isfinite(x_max)) g_min = std::min(g_min, g(x_max));
  const double disc = 36.0 * C * C - 96.0 * B * D;
  if (disc >= 0.0) {
    for (const double sign : {-1.0, 1.0}) {
      const double x = (-6.0 * C + sign * std::sqrt(disc)) / (24.0 * D);
      if (x > 0.0 && x < x_max) g_min = std::min(g_min, g(x));
    }
  }
  if (!(g_min > 1.0e-3)) return known;
  // The root x* of F by Newton's method, kept inside a bracket. It must lie in [0, x_max].
  double lo = 0.0;
  double hi = x_max;
  if (std::isfinite(hi)) {
    if (F(hi) < 0.0) return known;
  } else {
    hi = q;
    for (int i = 0; F(hi) < 0.0; ++i) {
      if (i == 200) return known;
      hi *= 2.0;
    }
  }
  double x = std::min(q, hi);
  bool converged = false;
  for (int it = 0; it < 100 && !converged; ++it) {
    const double f = F(x);
    if (f < 0.0) {
      lo = x;
    } else {
      hi = x;
    }
    const double step = f / g(x);
    converged = std::fabs(step) <= 1.0e-13 * x;
    x -= step;
    if (!converged && !(x > lo && x < hi)) x = 0.5 * (lo + hi);
  }
  if (!converged || !(x > 0.0)) return known;
  // |p(v) - p| >= R T g_min |1/v - 1/v*|, so outside [v*/(1 + eta), v*/(1 - eta)] the pressure
  // differs from p by more than 2e-8 p: twice the stopping test, far beyond the rounding of an
  // evaluation (some 1e-15) and the error of x* (1e-13); a tenth of the slope bound is kept to spare.
  const double v_root = 1.0 / (1000.0 * x);
  const double eta = 2.0e-8 * (q / x) / (0.9 * g_min);
  if (!(eta < 0.25)) return known;
  known.dense_below = v_root / (1.0 + eta);
  known.dilute_above = v_root / (1.0 - eta);
  return known;
}

// F_V_PT with the temperature terms of T (terms.tau() = f_tau(T)).
// Bisection on v: above Tc over [VMIN, VMAX]; below Tc on the liquid side [0, vL] when p exceeds the
// saturation pressure, otherwise on the vapour side [vV, VMAX]. The saturation status is not examined.
double volume(int& status, double p, double T, TauTerms& terms) {
  double vlow = F_VMIN();
  double vhigh = F_VMAX();
  if (T < F_TCRIT()) {
    double vL = 0.0, vV = 0.0;
    const double ps = saturation_pressure(status, T, terms, vL, vV);
    if (p > ps) {
      vlow = 0.0;
      vhigh = vL;
    } else {
      vlow = vV;
      vhigh = F_VMAX();
    }
  }
  const KnownSteps known = known_steps(terms, T, p, vlow);
  double v = 0.0;
  for (int it = 1; it <= kMaxIter; ++it) {
    v = (vlow + vhigh) / 2.0;
    // pcalc >= p: the root lies at a larger volume.
    bool dense = v < known.dense_below;
    if (!dense && !(v > known.dilute_above)) {
      EosPoint point(terms, f_delta(v));
      const double pcalc = R * T * (1.0 / v) * point.z();
      if (std::fabs(pcalc / p - 1.0) < 1.0e-8) {
        status = 0;
        return v;
      }
      dense = pcalc >= p;
    }
    vlow = dense ? v : vlow;
    vhigh = dense ? vhigh : v;
  }
  status = -1;
  return v;
}

// A property of (p, T): the density solve, then f(point, v) at the density found, on the same
// temperature terms.
template <class F>
double at_pt(int& status, double p, double T, F f) {
  TauTerms terms(f_tau(T));
  const double v = volume(status, p, T, terms);
  EosPoint point(terms, f_delta(v));
  return f(point, v);
}

}  // namespace

double F_V_PT(int& status, double p, double T) {
  TauTerms terms(f_tau(T));
  return volume(status, p, T, terms);
}

double F_P_TV(int& status, double T, double v) {
  if (I_PHASE_TV(T, v) == 2) {
    double vL = 0.0, vV = 0.0;
    return F_PS_T(status, T, vL, vV);
  }
  status = 0;
  return R * T * (1.0 / v) * F_Z(f_tau(T), f_delta(v));
}

// ---------------------------------------------------------------------------------------------
// Properties of (p, T)

double F_H_PT(int& status, double p, double T) {
  return at_pt(status, p, T, [T](EosPoint& e, double) { return R * T * e.h(); });
}
double F_U_PT(int& status, double p, double T) {
  return at_pt(status, p, T, [p, T](EosPoint& e, double v) { return R * T * e.h() - p * v; });
}
double F_S_PT(int& status, double p, double T) {
  return at_pt(status, p, T, [](EosPoint& e, double) { return R * e.s(); });
}
double F_CV_PT(int& status, double p, double T) {
  return at_pt(status, p, T, [](EosPoint& e, double) { return R * e.cv(); });
}
double F_CP_PT(int& status, double p, double T) {
  return at_pt(status, p, T, [](EosPoint& e, double) { return R * e.cp(); });
}
// The speed of sound is the root of w^2 = F_W R T / M. In the dense fluid at 200-370 MPa and 55-68 K
// the equation of state gives F_W < 0 (its pressure falls as the density rises there, a state it
// cannot stand for): there is no speed of sound, and the routine fails with status -1.
double F_W_PT(int& status, double p, double T) {
  return at_pt(status, p, T, [&status, T](EosPoint& e, double) {
    const double w2 = e.w() * R * T / F_MW() * 1000.0;
    if (!(w2 > 0.0)) {
      status = -1;
      return 0.0;
    }
    return std::sqrt(w2);
  });
}
// Defined as mu / (rho_c cp) with cp from F_CP_PT, the same state solved again: the same density.
double F_JT_PT(int& status, double p, double T) {
  return at_pt(status, p, T, [](EosPoint& e, double) {
    const double cp = R * e.cp();
    return e.mu() / (F_RHOCRIT() * cp);
  });
}
double F_BP_PT(int& status, double p, double T) {
  return at_pt(status, p, T, [T](EosPoint& e, double) { return e.bp() / T; });
}
double F_BT_PT(int& status, double p, double T) {
  return at_pt(status, p, T, [T](EosPoint& e, double v) {
    const double rho = 1.0 / v;
    return e.bt() / (R * T * rho);
  });
}
// Defined as v / (M w^2) with w from F_W_PT, the same state solved again: the same density.
// Fails with status -1 where F_W_PT does.
double F_BS_PT(int& status, double p, double T) {
  return at_pt(status, p, T, [&status, T](EosPoint& e, double v) {
    const double w2 = e.w() * R * T / F_MW() * 1000.0;
    if (!(w2 > 0.0)) {
      status = -1;
      return 0.0;
    }
    const double w = std::sqrt(w2);
    return v / (F_MW() * 0.001 * w * w);
  });
}
double F_KP_PT(int& status, double p, double T) {
  return at_pt(status, p, T, [](EosPoint& e, double) { return e.kp(); });
}
double F_BV_PT(int& status, double p, double T) {
  return at_pt(status, p, T, [T](EosPoint& e, double) { return e.bv() / T; });
}

}  // namespace hyprop
