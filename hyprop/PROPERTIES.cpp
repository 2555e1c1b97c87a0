#include "hyprop/PROPERTIES.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "crmath/crmath.h"
#include "hyprop/CONSTANTS.h"
#include "hyprop/CORRELATIONS.h"
#include "hyprop/HELMHOLTZ.h"
#include "hyprop/TOOLBOX.h"

namespace hyprop {

namespace {
constexpr double R = f__gascon();
constexpr int kMaxIter = 100;
}  // namespace

// ---------------------------------------------------------------------------------------------
// Saturation line

namespace {

// The two conditions of phase equilibrium at one density: J = delta (1 + delta phir_d), proportional
// to the pressure, and K = delta phir_d + phir + ln delta, to the Gibbs energy, with their
// delta-derivatives.
double reduced_pressure(EosPoint& e) {
  const double delta = e.delta();
  return delta * (1.0 + delta * e.phi_r(ResidualTerm::d));
}
double gibbs_term(EosPoint& e) {
  const double delta = e.delta();
  return delta * e.phi_r(ResidualTerm::d) + e.phi_r(ResidualTerm::phi) + tavrin::cr::log(delta);
}
double reduced_pressure_d(EosPoint& e) {
  const double delta = e.delta();
  return 1.0 + 2.0 * delta * e.phi_r(ResidualTerm::d) + delta * delta * e.phi_r(ResidualTerm::dd);
}
double gibbs_term_d(EosPoint& e) {
  const double delta = e.delta();
  return delta * e.phi_r(ResidualTerm::dd) + 2.0 * e.phi_r(ResidualTerm::d) + 1.0 / delta;
}

template <double (*condition)(EosPoint&)>
double at(double tau, double delta) {
  TauTerms terms(tau);
  EosPoint e(terms, delta);
  return condition(e);
}

// F__PS_T with the temperature terms of T (terms.tau() = f__tau(T)).
// Equal pressure (J) and equal Gibbs energy (K) of the two phases, solved by Newton's method on the
// two reduced densities from the correlation start values.
double saturation_pressure(int& status, double T, TauTerms& terms, double& vL, double& vV) {
  double p0 = 0.0;
  S__PSAT_INIT(T, p0, vL, vV);
  if (T == F__TCRIT()) {
    status = 0;
    vL = 1.0 / F__RHOCRIT();
    vV = 1.0 / F__RHOCRIT();
    return p0;
  }
  double dL = f__delta(vL);
  double dV = f__delta(vV);
  bool converged = false;
  for (int it = 1; it <= kMaxIter; ++it) {
    EosPoint liquid(terms, dL);
    EosPoint vapour(terms, dV);
    const double dJ = reduced_pressure(vapour) - reduced_pressure(liquid);
    const double dK = gibbs_term(vapour) - gibbs_term(liquid);
    if (std::fabs(dJ) + std::fabs(dK) < 1.0e-8) {
      converged = true;
      break;
    }
    const double JdL = reduced_pressure_d(liquid), JdV = reduced_pressure_d(vapour);
    const double KdL = gibbs_term_d(liquid), KdV = gibbs_term_d(vapour);
    const double det = JdV * KdL - JdL * KdV;
    double corrL = (JdV * dK - KdV * dJ) / det;
    double corrV = (JdL * dK - KdL * dJ) / det;
    // Below the triple point the full step overshoots; take half steps there.
    if (T < 13.957) {
      corrL *= 0.5;
      corrV *= 0.5;
    }
    dL += corrL;
    dV += corrV;
  }
  // Two equal densities satisfy equal pressure and equal Gibbs energy trivially: one state, not two
  // phases. Between about 32.58 K and Tc, where the liquid (full sum) and vapour (virial form) branches
  // of the residual part do not meet, the iteration can run both densities together (or past each
  // other) and pass its test that way. Real solutions of this equation of state have a liquid at least
  // twice as dense as the vapour, collapsed ones agree to about 1e-8, so one part in a million tells
  // them apart; a collapsed result is no convergence.
  if (converged && !(dL - dV > 1.0e-6 * dL)) converged = false;
  if (!converged) {
    // vL, vV keep the start values; the correlation pressure stands in for the undefined result.
    status = -1;
    return p0;
  }
  const double rhoL = dL * F__RHOCRIT();
  const double rhoV = dV * F__RHOCRIT();
  vL = 1.0 / rhoL;
  vV = 1.0 / rhoV;
  status = 0;
  EosPoint liquid(terms, dL);
  return (1.0 + dL * liquid.phi_r(ResidualTerm::d)) * R * T * rhoL;
}

}  // namespace

double GET__M(double tau, double delta) {
  return at<reduced_pressure>(tau, delta);
}
double GET__N(double tau, double delta) {
  return at<gibbs_term>(tau, delta);
}
double GET__M_D(double tau, double delta) {
  return at<reduced_pressure_d>(tau, delta);
}
double GET__N_D(double tau, double delta) {
  return at<gibbs_term_d>(tau, delta);
}

double F__PS_T(int& status, double T, double& vL, double& vV) {
  TauTerms terms(f__tau(T));
  return saturation_pressure(status, T, terms, vL, vV);
}

// Saturation temperature: four bisection steps on [Ttrip, Tc], then bisection near the critical
// point (p >= 0.9 pc) or a forward-difference Newton iteration below it. The saturation solve fails
// only close below Tc (in bands above about 32.58 K), so a bisection probe that fails lies on the hot
// side of any temperature where it converges: it lowers the upper bound and the search goes on. In
// the Newton iteration a failed solve has no pressure to step from and ends the search.
double F__TS_P(int& status, double p, double& vL, double& vV) {
  if (p == F__PCRIT()) {
    status = 0;
    vL = 1.0 / F__RHOCRIT();
    vV = 1.0 / F__RHOCRIT();
    return F__TCRIT();
  }
  auto fail = [&status]() {
    status = -1;
    return 0.0;
  };
  double Tlow = F__TTRIP();
  double Thigh = F__TCRIT();
  double Tmid = 0.0;
  double ps = 0.0;
  for (int i = 0; i < 4; ++i) {
    Tmid = (Tlow + Thigh) / 2.0;
    ps = F__PS_T(status, Tmid, vL, vV);
    if (status != 0 || p <= ps) {
      Thigh = Tmid;
    } else {
      Tlow = Tmid;
    }
  }
  if (p >= 0.9 * F__PCRIT()) {
    for (int it = 1; it <= kMaxIter; ++it) {
      Tmid = (Tlow + Thigh) / 2.0;
      ps = F__PS_T(status, Tmid, vL, vV);
      if (status != 0) {
        Thigh = Tmid;
        continue;
      }
      if (std::fabs(ps / p - 1.0) < 1.0e-8) {
        status = 0;
        return Tmid;
      }
      if (ps >= p) {
        Thigh = Tmid;
      } else {
        Tlow = Tmid;
      }
    }
    return fail();
  }
  if (status != 0) return fail();
  double T = Tmid;
  for (int it = 1; it <= kMaxIter; ++it) {
    if (std::fabs(ps / p - 1.0) < 1.0e-8) {
      status = 0;
      return T;
    }
    double vL2 = 0.0, vV2 = 0.0;
    const double ps2 = F__PS_T(status, T + 0.001, vL2, vV2);
    if (status != 0) return fail();
    T += (p - ps) / ((ps2 - ps) / 0.001);
    ps = F__PS_T(status, T, vL, vV);
    if (status != 0) return fail();
  }
  return fail();
}

int I__PHASE_TV(double T, double v) {
  if (T >= F__TCRIT()) return 4;
  int status = 0;
  double vL = 0.0, vV = 0.0;
  F__PS_T(status, T, vL, vV);
  if (v <= vL) return 1;
  if (v >= vV) return 3;
  return 2;
}

int I__PHASE_PT(double p, double T) {
  if (T >= F__TCRIT()) return 4;
  int status = 0;
  double vL = 0.0, vV = 0.0;
  const double ps = F__PS_T(status, T, vL, vV);
  if (p > ps) return 1;
  if (p == ps) return 2;
  return 3;
}

// ---------------------------------------------------------------------------------------------
// Saturated-state properties: one saturation solve, then the combination at (tau, deltaL) and
// (tau, deltaV).

namespace {

template <typename F>
void saturated_T(int& status, double T, double& yL, double& yV, F f) {
  double vL = 0.0, vV = 0.0;
  F__PS_T(status, T, vL, vV);
  const double tau = f__tau(T);
  yL = f(T, tau, f__delta(vL), vL);
  yV = f(T, tau, f__delta(vV), vV);
}

template <typename F>
void saturated_P(int& status, double p, double& yL, double& yV, F f) {
  double vL = 0.0, vV = 0.0;
  const double T = F__TS_P(status, p, vL, vV);
  const double tau = f__tau(T);
  yL = f(T, tau, f__delta(vL), vL);
  yV = f(T, tau, f__delta(vV), vV);
}

double sat_v(double, double, double, double v) {
  return v;
}
double sat_h(double T, double tau, double delta, double) {
  return R * T * f__h(tau, delta);
}
double sat_s(double, double tau, double delta, double) {
  return R * f__s(tau, delta);
}
double sat_cv(double, double tau, double delta, double) {
  return R * f__cv(tau, delta);
}
double sat_cp(double, double tau, double delta, double) {
  return R * F__CP(tau, delta);
}
double sat_w(double T, double tau, double delta, double) {
  return std::sqrt(F__W(tau, delta) * R * T / F__MW() * 1000.0);
}
double sat_kp(double, double tau, double delta, double) {
  return F__KP(tau, delta);
}

}  // namespace

void S__VS_T(int& status, double T, double& vL, double& vV) {
  saturated_T(status, T, vL, vV, sat_v);
}
void S__VS_P(int& status, double p, double& vL, double& vV) {
  saturated_P(status, p, vL, vV, sat_v);
}
void S__HS_T(int& status, double T, double& hL, double& hV) {
  saturated_T(status, T, hL, hV, sat_h);
}
void S__HS_P(int& status, double p, double& hL, double& hV) {
  saturated_P(status, p, hL, hV, sat_h);
}
void S__SS_T(int& status, double T, double& sL, double& sV) {
  saturated_T(status, T, sL, sV, sat_s);
}
void S__SS_P(int& status, double p, double& sL, double& sV) {
  saturated_P(status, p, sL, sV, sat_s);
}
void S__CVS_T(int& status, double T, double& cvL, double& cvV) {
  saturated_T(status, T, cvL, cvV, sat_cv);
}
void S__CVS_P(int& status, double p, double& cvL, double& cvV) {
  saturated_P(status, p, cvL, cvV, sat_cv);
}
void S__CPS_T(int& status, double T, double& cpL, double& cpV) {
  saturated_T(status, T, cpL, cpV, sat_cp);
}
void S__CPS_P(int& status, double p, double& cpL, double& cpV) {
  saturated_P(status, p, cpL, cpV, sat_cp);
}
void S__WS_T(int& status, double T, double& wL, double& wV) {
  saturated_T(status, T, wL, wV, sat_w);
}
void S__WS_P(int& status, double p, double& wL, double& wV) {
  saturated_P(status, p, wL, wV, sat_w);
}
void S__KPS_T(int& status, double T, double& kL, double& kV) {
  saturated_T(status, T, kL, kV, sat_kp);
}
void S__KPS_P(int& status, double p, double& kL, double& kV) {
  saturated_P(status, p, kL, kV, sat_kp);
}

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
  const double kR = F__RHOCRIT() * 0.001;
  const double q = p / (R * T) * 0.001;  // x Z(x) at the root
  if (!(q > 0.0) || !std::isfinite(q)) return known;
  // Every midpoint lies in (vlow, vhigh]: in the virial form if tau <= 1 or delta(vlow) <= 1.
  double x_max = std::numeric_limits<double>::infinity();
  if (vlow > 0.0) {
    if (terms.tau() > 1.0 && f__delta(vlow) > 1.0) return known;
    x_max = kR * f__delta(vlow);
  } else if (terms.tau() > 1.0) {
    return known;
  }
  const auto [B, C, D] = terms.virial();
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

// F__V_PT with the temperature terms of T (terms.tau() = f__tau(T)).
// Bisection on v: above Tc over [VMIN, VMAX]; below Tc on the liquid side [0, vL] when p exceeds the
// saturation pressure, otherwise on the vapour side [vV, VMAX]. The saturation status is not examined.
double volume(int& status, double p, double T, TauTerms& terms) {
  double vlow = F__VMIN();
  double vhigh = F__VMAX();
  if (T < F__TCRIT()) {
    double vL = 0.0, vV = 0.0;
    const double ps = saturation_pressure(status, T, terms, vL, vV);
    if (p > ps) {
      vlow = 0.0;
      vhigh = vL;
    } else {
      vlow = vV;
      vhigh = F__VMAX();
    }
  }
  const KnownSteps known = known_steps(terms, T, p, vlow);
  double v = 0.0;
  for (int it = 1; it <= kMaxIter; ++it) {
    v = (vlow + vhigh) / 2.0;
    // pcalc >= p: the root lies at a larger volume.
    bool dense = v < known.dense_below;
    if (!dense && !(v > known.dilute_above)) {
      EosPoint point(terms, f__delta(v));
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
  TauTerms terms(f__tau(T));
  const double v = volume(status, p, T, terms);
  EosPoint point(terms, f__delta(v));
  return f(point, v);
}

}  // namespace

double F__V_PT(int& status, double p, double T) {
  TauTerms terms(f__tau(T));
  return volume(status, p, T, terms);
}

double F__P_TV(int& status, double T, double v) {
  if (I__PHASE_TV(T, v) == 2) {
    double vL = 0.0, vV = 0.0;
    return F__PS_T(status, T, vL, vV);
  }
  status = 0;
  return R * T * (1.0 / v) * F__Z(f__tau(T), f__delta(v));
}

// ---------------------------------------------------------------------------------------------
// Properties of (p, T)

double F__H_PT(int& status, double p, double T) {
  return at_pt(status, p, T, [T](EosPoint& e, double) { return R * T * e.h(); });
}
double F__U_PT(int& status, double p, double T) {
  return at_pt(status, p, T, [p, T](EosPoint& e, double v) { return R * T * e.h() - p * v; });
}
double F__S_PT(int& status, double p, double T) {
  return at_pt(status, p, T, [](EosPoint& e, double) { return R * e.s(); });
}
double F__CV_PT(int& status, double p, double T) {
  return at_pt(status, p, T, [](EosPoint& e, double) { return R * e.cv(); });
}
double F__CP_PT(int& status, double p, double T) {
  return at_pt(status, p, T, [](EosPoint& e, double) { return R * e.cp(); });
}
// The speed of sound is the root of w^2 = F__W R T / M. In the dense fluid at 200-370 MPa and 55-68 K
// the equation of state gives F__W < 0 (its pressure falls as the density rises there, a state it
// cannot stand for): there is no speed of sound, and the routine fails with status -1.
double F__W_PT(int& status, double p, double T) {
  return at_pt(status, p, T, [&status, T](EosPoint& e, double) {
    const double w2 = e.w() * R * T / F__MW() * 1000.0;
    if (!(w2 > 0.0)) {
      status = -1;
      return 0.0;
    }
    return std::sqrt(w2);
  });
}
// Defined as mu / (rho_c cp) with cp from F__CP_PT, the same state solved again: the same density.
double F__JT_PT(int& status, double p, double T) {
  return at_pt(status, p, T, [](EosPoint& e, double) {
    const double cp = R * e.cp();
    return e.mu() / (F__RHOCRIT() * cp);
  });
}
double F__BP_PT(int& status, double p, double T) {
  return at_pt(status, p, T, [T](EosPoint& e, double) { return e.bp() / T; });
}
double F__BT_PT(int& status, double p, double T) {
  return at_pt(status, p, T, [T](EosPoint& e, double v) {
    const double rho = 1.0 / v;
    return e.bt() / (R * T * rho);
  });
}
// Defined as v / (M w^2) with w from F__W_PT, the same state solved again: the same density.
// Fails with status -1 where F__W_PT does.
double F__BS_PT(int& status, double p, double T) {
  return at_pt(status, p, T, [&status, T](EosPoint& e, double v) {
    const double w2 = e.w() * R * T / F__MW() * 1000.0;
    if (!(w2 > 0.0)) {
      status = -1;
      return 0.0;
    }
    const double w = std::sqrt(w2);
    return v / (F__MW() * 0.001 * w * w);
  });
}
double F__KP_PT(int& status, double p, double T) {
  return at_pt(status, p, T, [](EosPoint& e, double) { return e.kp(); });
}
double F__BV_PT(int& status, double p, double T) {
  return at_pt(status, p, T, [T](EosPoint& e, double) { return e.bv() / T; });
}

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
  if (p > F__PCRIT()) return 0.0;
  int status = 0;
  const double Ts = F__TS_P(status, p, vL, vV);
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

double F__H_PS(int& status, double p, double s, double& T, double& u, double& v) {
  double Tlow = F__TMIN();
  double Thigh = F__TMAX();
  double vL = 0.0, vV = 0.0;
  const double Ts = saturation_temperature(p, vL, vV);
  if (Ts > 0.0) {
    double hL = 0.0, hV = 0.0, sL = 0.0, sV = 0.0;
    S__HS_P(status, p, hL, hV);
    S__SS_P(status, p, sL, sV);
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
  if (!solve_temperature(F__S_PT, p, s, Tlow, Thigh, T)) {
    status = -1;
    return 0.0;
  }
  const double h = F__H_PT(status, p, T);
  v = F__V_PT(status, p, T);
  u = F__U_PT(status, p, T);
  status = 0;
  return h;
}

double F__S_PH(int& status, double p, double h, double& T) {
  double Tlow = F__TMIN();
  double Thigh = F__TMAX();
  double vL = 0.0, vV = 0.0;
  const double Ts = saturation_temperature(p, vL, vV);
  if (Ts > 0.0) {
    double hL = 0.0, hV = 0.0, sL = 0.0, sV = 0.0;
    S__HS_P(status, p, hL, hV);
    S__SS_P(status, p, sL, sV);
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
  if (!solve_temperature(F__H_PT, p, h, Tlow, Thigh, T)) {
    status = -1;
    return 0.0;
  }
  const double s = F__S_PT(status, p, T);
  status = 0;
  return s;
}

double F__T_PV(int& status, double p, double v) {
  double Tlow = F__TMIN() - 1.0;
  double Thigh = F__TMAX() + 1.0;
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
    const double vcalc = F__V_PT(st, p, T);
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
