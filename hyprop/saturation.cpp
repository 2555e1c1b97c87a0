#include "hyprop/saturation.h"

#include <cmath>

#include "crmath/crmath.h"
#include "hyprop/constants.h"
#include "hyprop/explicit_correlations.h"
#include "hyprop/helmholtz_energy.h"
#include "hyprop/units_and_messages.h"

namespace hyprop {

namespace {
constexpr double R = f_gascon();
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

}  // namespace

// F_PS_T with the temperature terms of T (terms.tau() = f_tau(T)).
// Equal pressure (J) and equal Gibbs energy (K) of the two phases, solved by Newton's method on the
// two reduced densities from the correlation start values.
double saturation_pressure(int& status, double T, TauTerms& terms, double& vL, double& vV) {
  double p0 = 0.0;
  S_PSAT_INIT(T, p0, vL, vV);
  if (T == F_TCRIT()) {
    status = 0;
    vL = 1.0 / F_RHOCRIT();
    vV = 1.0 / F_RHOCRIT();
    return p0;
  }
  double dL = f_delta(vL);
  double dV = f_delta(vV);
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
  const double rhoL = dL * F_RHOCRIT();
  const double rhoV = dV * F_RHOCRIT();
  vL = 1.0 / rhoL;
  vV = 1.0 / rhoV;
  status = 0;
  EosPoint liquid(terms, dL);
  return (1.0 + dL * liquid.phi_r(ResidualTerm::d)) * R * T * rhoL;
}

double GET_M(double tau, double delta) {
  return at<reduced_pressure>(tau, delta);
}
double GET_N(double tau, double delta) {
  return at<gibbs_term>(tau, delta);
}
double GET_M_D(double tau, double delta) {
  return at<reduced_pressure_d>(tau, delta);
}
double GET_N_D(double tau, double delta) {
  return at<gibbs_term_d>(tau, delta);
}

double F_PS_T(int& status, double T, double& vL, double& vV) {
  TauTerms terms(f_tau(T));
  return saturation_pressure(status, T, terms, vL, vV);
}

// Saturation temperature: four bisection steps on [Ttrip, Tc], then bisection near the critical
// point (p >= 0.9 pc) or a forward-difference Newton iteration below it. The saturation solve fails
// only close below Tc (in bands above about 32.58 K), so a bisection probe that fails lies on the hot
// side of any temperature where it converges: it lowers the upper bound and the search goes on. In
// the Newton iteration a failed solve has no pressure to step from and ends the search.
double F_TS_P(int& status, double p, double& vL, double& vV) {
  if (p == F_PCRIT()) {
    status = 0;
    vL = 1.0 / F_RHOCRIT();
    vV = 1.0 / F_RHOCRIT();
    return F_TCRIT();
  }
  auto fail = [&status]() {
    status = -1;
    return 0.0;
  };
  double Tlow = F_TTRIP();
  double Thigh = F_TCRIT();
  double Tmid = 0.0;
  double ps = 0.0;
  for (int i = 0; i < 4; ++i) {
    Tmid = (Tlow + Thigh) / 2.0;
    ps = F_PS_T(status, Tmid, vL, vV);
    if (status != 0 || p <= ps) {
      Thigh = Tmid;
    } else {
      Tlow = Tmid;
    }
  }
  if (p >= 0.9 * F_PCRIT()) {
    for (int it = 1; it <= kMaxIter; ++it) {
      Tmid = (Tlow + Thigh) / 2.0;
      ps = F_PS_T(status, Tmid, vL, vV);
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
    const double ps2 = F_PS_T(status, T + 0.001, vL2, vV2);
    if (status != 0) return fail();
    T += (p - ps) / ((ps2 - ps) / 0.001);
    ps = F_PS_T(status, T, vL, vV);
    if (status != 0) return fail();
  }
  return fail();
}

int I_PHASE_TV(double T, double v) {
  if (T >= F_TCRIT()) return 4;
  int status = 0;
  double vL = 0.0, vV = 0.0;
  F_PS_T(status, T, vL, vV);
  if (v <= vL) return 1;
  if (v >= vV) return 3;
  return 2;
}

int I_PHASE_PT(double p, double T) {
  if (T >= F_TCRIT()) return 4;
  int status = 0;
  double vL = 0.0, vV = 0.0;
  const double ps = F_PS_T(status, T, vL, vV);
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
  F_PS_T(status, T, vL, vV);
  const double tau = f_tau(T);
  yL = f(T, tau, f_delta(vL), vL);
  yV = f(T, tau, f_delta(vV), vV);
}

template <typename F>
void saturated_P(int& status, double p, double& yL, double& yV, F f) {
  double vL = 0.0, vV = 0.0;
  const double T = F_TS_P(status, p, vL, vV);
  const double tau = f_tau(T);
  yL = f(T, tau, f_delta(vL), vL);
  yV = f(T, tau, f_delta(vV), vV);
}

double sat_v(double, double, double, double v) {
  return v;
}
double sat_h(double T, double tau, double delta, double) {
  return R * T * f_h(tau, delta);
}
double sat_s(double, double tau, double delta, double) {
  return R * f_s(tau, delta);
}
double sat_cv(double, double tau, double delta, double) {
  return R * f_cv(tau, delta);
}
double sat_cp(double, double tau, double delta, double) {
  return R * F_CP(tau, delta);
}
double sat_w(double T, double tau, double delta, double) {
  return std::sqrt(F_W(tau, delta) * R * T / F_MW() * 1000.0);
}
double sat_kp(double, double tau, double delta, double) {
  return F_KP(tau, delta);
}

}  // namespace

void S_VS_T(int& status, double T, double& vL, double& vV) {
  saturated_T(status, T, vL, vV, sat_v);
}
void S_VS_P(int& status, double p, double& vL, double& vV) {
  saturated_P(status, p, vL, vV, sat_v);
}
void S_HS_T(int& status, double T, double& hL, double& hV) {
  saturated_T(status, T, hL, hV, sat_h);
}
void S_HS_P(int& status, double p, double& hL, double& hV) {
  saturated_P(status, p, hL, hV, sat_h);
}
void S_SS_T(int& status, double T, double& sL, double& sV) {
  saturated_T(status, T, sL, sV, sat_s);
}
void S_SS_P(int& status, double p, double& sL, double& sV) {
  saturated_P(status, p, sL, sV, sat_s);
}
void S_CVS_T(int& status, double T, double& cvL, double& cvV) {
  saturated_T(status, T, cvL, cvV, sat_cv);
}
void S_CVS_P(int& status, double p, double& cvL, double& cvV) {
  saturated_P(status, p, cvL, cvV, sat_cv);
}
void S_CPS_T(int& status, double T, double& cpL, double& cpV) {
  saturated_T(status, T, cpL, cpV, sat_cp);
}
void S_CPS_P(int& status, double p, double& cpL, double& cpV) {
  saturated_P(status, p, cpL, cpV, sat_cp);
}
void S_WS_T(int& status, double T, double& wL, double& wV) {
  saturated_T(status, T, wL, wV, sat_w);
}
void S_WS_P(int& status, double p, double& wL, double& wV) {
  saturated_P(status, p, wL, wV, sat_w);
}
void S_KPS_T(int& status, double T, double& kL, double& kV) {
  saturated_T(status, T, kL, kV, sat_kp);
}
void S_KPS_P(int& status, double p, double& kL, double& kV) {
  saturated_P(status, p, kL, kV, sat_kp);
}

}  // namespace hyprop
