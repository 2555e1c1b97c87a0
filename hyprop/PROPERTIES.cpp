#include "hyprop/PROPERTIES.h"

#include <cmath>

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

double GET__M(double tau, double delta) {
  return delta * (1.0 + delta * f__phi_r_d(tau, delta));
}
double GET__N(double tau, double delta) {
  return delta * f__phi_r_d(tau, delta) + F__PHI_R(tau, delta) + std::log(delta);
}
double GET__M_D(double tau, double delta) {
  return 1.0 + 2.0 * delta * f__phi_r_d(tau, delta) + delta * delta * F__PHI_R_DD(tau, delta);
}
double GET__N_D(double tau, double delta) {
  return delta * F__PHI_R_DD(tau, delta) + 2.0 * f__phi_r_d(tau, delta) + 1.0 / delta;
}

// Equal pressure (J) and equal Gibbs energy (K) of the two phases, solved by Newton's method on the
// two reduced densities from the correlation start values.
double F__PS_T(int& status, double T, double& vL, double& vV) {
  const double tau = f__tau(T);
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
    const double dJ = GET__M(tau, dV) - GET__M(tau, dL);
    const double dK = GET__N(tau, dV) - GET__N(tau, dL);
    if (std::fabs(dJ) + std::fabs(dK) < 1.0e-8) {
      converged = true;
      break;
    }
    const double JdL = GET__M_D(tau, dL), JdV = GET__M_D(tau, dV);
    const double KdL = GET__N_D(tau, dL), KdV = GET__N_D(tau, dV);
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
  return (1.0 + dL * f__phi_r_d(tau, dL)) * R * T * rhoL;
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

// Bisection on v: above Tc over [VMIN, VMAX]; below Tc on the liquid side [0, vL] when p exceeds the
// saturation pressure, otherwise on the vapour side [vV, VMAX]. The saturation status is not examined.
double F__V_PT(int& status, double p, double T) {
  double vlow = F__VMIN();
  double vhigh = F__VMAX();
  if (T < F__TCRIT()) {
    double vL = 0.0, vV = 0.0;
    const double ps = F__PS_T(status, T, vL, vV);
    if (p > ps) {
      vlow = 0.0;
      vhigh = vL;
    } else {
      vlow = vV;
      vhigh = F__VMAX();
    }
  }
  const double tau = f__tau(T);
  double v = 0.0;
  for (int it = 1; it <= kMaxIter; ++it) {
    v = (vlow + vhigh) / 2.0;
    const double pcalc = R * T * (1.0 / v) * F__Z(tau, f__delta(v));
    if (std::fabs(pcalc / p - 1.0) < 1.0e-8) {
      status = 0;
      return v;
    }
    if (pcalc >= p) {
      vlow = v;
    } else {
      vhigh = v;
    }
  }
  status = -1;
  return v;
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
  const double v = F__V_PT(status, p, T);
  return R * T * f__h(f__tau(T), f__delta(v));
}
double F__U_PT(int& status, double p, double T) {
  const double v = F__V_PT(status, p, T);
  return R * T * f__h(f__tau(T), f__delta(v)) - p * v;
}
double F__S_PT(int& status, double p, double T) {
  const double v = F__V_PT(status, p, T);
  return R * f__s(f__tau(T), f__delta(v));
}
double F__CV_PT(int& status, double p, double T) {
  const double v = F__V_PT(status, p, T);
  return R * f__cv(f__tau(T), f__delta(v));
}
double F__CP_PT(int& status, double p, double T) {
  const double v = F__V_PT(status, p, T);
  return R * F__CP(f__tau(T), f__delta(v));
}
double F__W_PT(int& status, double p, double T) {
  const double v = F__V_PT(status, p, T);
  return std::sqrt(F__W(f__tau(T), f__delta(v)) * R * T / F__MW() * 1000.0);
}
double F__JT_PT(int& status, double p, double T) {
  const double v = F__V_PT(status, p, T);
  const double cp = F__CP_PT(status, p, T);
  return F__MU(f__tau(T), f__delta(v)) / (F__RHOCRIT() * cp);
}
double F__BP_PT(int& status, double p, double T) {
  const double v = F__V_PT(status, p, T);
  return F__BP(f__tau(T), f__delta(v)) / T;
}
double F__BT_PT(int& status, double p, double T) {
  const double v = F__V_PT(status, p, T);
  const double rho = 1.0 / v;
  return F__BT(f__tau(T), f__delta(v)) / (R * T * rho);
}
double F__BS_PT(int& status, double p, double T) {
  const double v = F__V_PT(status, p, T);
  const double w = F__W_PT(status, p, T);
  return v / (F__MW() * 0.001 * w * w);
}
double F__KP_PT(int& status, double p, double T) {
  const double v = F__V_PT(status, p, T);
  return F__KP(f__tau(T), f__delta(v));
}
double F__BV_PT(int& status, double p, double T) {
  const double v = F__V_PT(status, p, T);
  return F__BV(f__tau(T), f__delta(v)) / T;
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
