/*
 * Evaluates the reduced Helmholtz energy of normal hydrogen and the dimensionless properties built
 * from its derivatives. The ideal-gas part is closed-form in tau and delta. Every residual
 * derivative goes through phi_r, which picks between the fourteen-term sum and the virial form on
 * each call. A property needing several derivatives evaluates the chosen form once per derivative,
 * and all of those calls take the same branch because the choice depends only on tau and delta.
 * X_of and Y_of combine the residual derivatives, and the public combinations build on them with
 * no shared or cached state.
 */
#include "hyprop/HELMHOLTZ.h"

#include <array>
#include <cmath>

#include "hyprop/CONSTANTS.h"

namespace hyprop {

namespace {

// Ideal-gas part: AI(0..7), ANI(3..7) (ANI = characteristic temperature / Tc).
constexpr std::array<double, 8> AI = {
    -5.58976710819106, -273.837599217168, 1.5, 1.616, -0.4117, -0.792, 0.758, 1.217};
// Only entries 3..7 are read, by the loops of the ideal-gas routines; the leading zeros keep ANI
// indexed like AI.
constexpr std::array<double, 8> ANI = {
    0.0, 0.0, 0.0, 16.0205159149193, 22.6580178005732, 60.009051138935, 74.9434303816564, 206.93920651682};

// Residual part, terms 1..14 stored at index 0..13. Exponents d and p are integer-valued.
constexpr std::array<double, 14> BI = {-6.93643,  0.01,     2.1101,     4.52059,  0.732564,
                                       -1.34086,  0.130985, -0.777414,  0.351944, -0.0211716,
                                       0.0226312, 0.032187, -0.0231752, 0.0557346};
// Terms 0..6 are plain powers, 7..8 carry exp(-delta^p) with p from EI, and 9..13 carry a Gaussian
// factor in delta and tau built from ETAI, EPSI, BETAI and GAMMAI; each group is a separate branch
// of phi_r_sum.
constexpr std::array<double, 14> TI = {0.6844, 1.0,   0.989, 0.489, 0.803, 1.1444, 1.409,
                                       1.754,  1.311, 4.187, 5.646, 0.791, 7.249,  2.986};
constexpr std::array<double, 14> DI = {1, 4, 1, 1, 2, 2, 3, 1, 3, 2, 1, 3, 1, 1};
constexpr std::array<double, 14> EI = {0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0};
constexpr std::array<double, 14> ETAI = {0, 0, 0, 0, 0, 0, 0, 0, 0, 1.685, 0.489, 0.103, 2.506, 1.607};
constexpr std::array<double, 14> EPSI = {0, 0, 0, 0, 0, 0, 0, 0, 0, 1.506, 0.156, 1.736, 0.67, 1.662};
constexpr std::array<double, 14> BETAI = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0.171, 0.2245, 0.1304, 0.2785, 0.3967};
constexpr std::array<double, 14> GAMMAI = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0.7164, 1.3444, 1.4517, 0.7204, 1.5445};

// delta^n for a small integer-valued exponent n (may be negative), by multiplication.
double int_pow(double x, double n) {
  // The cast truncates toward zero, so n must already be whole. Negative exponents arise in
  // phi_r_sum as d - 1 or d - 2 when d is 1; e.g. int_pow(2.0, -1.0) gives k = 1, r = 2 and
  // returns 0.5.
  int k = static_cast<int>(n);
  const bool negative = k < 0;
  if (negative) k = -k;
  double r = 1.0;
  for (int i = 0; i < k; ++i) r *= x;
  return negative ? 1.0 / r : r;
}

// Critical density in mol/dm3: r*delta is the density in the unit of the virial coefficients.
constexpr double kR = F__RHOCRIT() * 0.001;

// Both comparisons are strict, so at tau exactly 1, i.e. T = Tc, every density takes the virial
// form.
bool use_full_sum(double tau, double delta) {
  return tau > 1.0 && delta > 1.0;
}

}  // namespace

void S__VIRIAL(double tau, double& B, double& C, double& D) {
  // At tau = 1: B = 0.0161777 - 0.279434 + 0.129501 + 0.0628764 = -0.070879 dm3/mol, and C =
  // 0.000288234 + 0.00203867 - 0.000779969 = 0.001546935 dm6/mol2.
  B = 0.0161777 - 0.102798 * std::exp(tau) + 0.129501 * std::pow(tau, 0.0612) +
      0.0628764 * std::pow(tau, 2.71);
  C = 0.000288234 + 0.00203867 * std::pow(tau, 2.53) - 0.000779969 * std::pow(tau, 4.85);
  D = 7.16809e-05 * std::pow(tau, 1.09);
}

void S__VIRIAL_T(double tau, double& B, double& C, double& D) {
  // Term-by-term tau-derivatives of S__VIRIAL: the constant terms drop, and exp(tau) is its own
  // derivative, so its coefficient stays -0.102798 here and in the second derivatives.
  B = -0.102798 * std::exp(tau) + 0.129501 * 0.0612 * std::pow(tau, 0.0612 - 1.0) +
      0.0628764 * 2.71 * std::pow(tau, 2.71 - 1.0);
  C = 0.00203867 * 2.53 * std::pow(tau, 2.53 - 1.0) - 0.000779969 * 4.85 * std::pow(tau, 4.85 - 1.0);
  D = 7.16809e-05 * 1.09 * std::pow(tau, 1.09 - 1.0);
}

void S__VIRIAL_TT(double tau, double& B, double& C, double& D) {
  B = -0.102798 * std::exp(tau) + 0.129501 * 0.0612 * (0.0612 - 1.0) * std::pow(tau, 0.0612 - 2.0) +
      0.0628764 * 2.71 * (2.71 - 1.0) * std::pow(tau, 2.71 - 2.0);
  C = 0.00203867 * 2.53 * (2.53 - 1.0) * std::pow(tau, 2.53 - 2.0) -
      0.000779969 * 4.85 * (4.85 - 1.0) * std::pow(tau, 4.85 - 2.0);
  D = 7.16809e-05 * 1.09 * (1.09 - 1.0) * std::pow(tau, 1.09 - 2.0);
}

double phi_r_sum(ResidualTerm term, double tau, double delta) {
  double sum = 0.0;
  for (int i = 0; i < 14; ++i) {
    const auto k = static_cast<std::size_t>(i);
    const double n = BI[k], t = TI[k], d = DI[k];
    // tt is tau^t undifferentiated and is reused by every term kind that needs it; the
    // tau-derivative kinds lower the exponent themselves.
    const double tt = std::pow(tau, t);
    const double dd = int_pow(delta, d);
    if (i < 7) {
      switch (term) {
        case ResidualTerm::phi:
          sum += n * dd * tt;
          break;
        case ResidualTerm::d:
          sum += n * d * int_pow(delta, d - 1) * tt;
          break;
        case ResidualTerm::t:
          sum += n * t * dd * std::pow(tau, t - 1);
          break;
        case ResidualTerm::dd:
          sum += n * d * (d - 1) * int_pow(delta, d - 2) * tt;
          break;
        case ResidualTerm::tt:
          sum += n * t * (t - 1) * dd * std::pow(tau, t - 2);
          break;
        case ResidualTerm::dt:
          sum += n * d * t * int_pow(delta, d - 1) * std::pow(tau, t - 1);
          break;
      }
    } else if (i < 9) {
      // EI is 1 for both exponential terms, so dp is delta and E is exp(-delta).
      const double p = EI[k];
      const double dp = int_pow(delta, p);
      const double E = std::exp(-dp);
      switch (term) {
        case ResidualTerm::phi:
          sum += n * dd * tt * E;
          break;
        case ResidualTerm::d:
          // The product rule on delta^d exp(-delta^p) gives the factor (d - p delta^p)
          // delta^(d-1).
          sum += n * E * (d - p * dp) * int_pow(delta, d - 1) * tt;
          break;
        case ResidualTerm::t:
          sum += n * t * E * dd * std::pow(tau, t - 1);
          break;
        case ResidualTerm::dd:
          sum += n * E * (d * d - d - p * dp * (2 * d + p - 1 - p * dp)) * int_pow(delta, d - 2) * tt;
          break;
        case ResidualTerm::tt:
          sum += n * t * (t - 1) * E * dd * std::pow(tau, t - 2);
          break;
        case ResidualTerm::dt:
          sum += n * t * (d - p * dp) * E * int_pow(delta, d - 1) * std::pow(tau, t - 1);
          break;
      }
    } else {
      const double eta = ETAI[k], eps = EPSI[k], beta = BETAI[k], gam = GAMMAI[k];
      // Di and Ti are the delta- and tau-derivatives of the logarithm of dd * tt * E. Each first
      // derivative is therefore the term times Di or Ti. E has no delta-tau cross term, so the
      // mixed derivative is the term times Di * Ti.
      const double E = std::exp(-eta * (delta - eps) * (delta - eps) - beta * (tau - gam) * (tau - gam));
      const double Di = d / delta - 2 * eta * (delta - eps);
      const double Ti = t / tau - 2 * beta * (tau - gam);
      switch (term) {
        case ResidualTerm::phi:
          sum += n * dd * tt * E;
          break;
        case ResidualTerm::d:
          sum += n * dd * tt * E * Di;
          break;
        case ResidualTerm::t:
          sum += n * dd * tt * E * Ti;
          break;
        case ResidualTerm::dd:
          sum += n * tt * E *
                 (4 * eta * eta * dd * (delta - eps) * (delta - eps) - 2 * eta * dd -
                  4 * d * eta * int_pow(delta, d - 1) * (delta - eps) + d * (d - 1) * int_pow(delta, d - 2));
          break;
        case ResidualTerm::tt:
          // The tau-derivative of Ti is -t/tau^2 - 2 beta, which is added to Ti^2 for the second
          // derivative.
          sum += n * dd * tt * E * (Ti * Ti - t / (tau * tau) - 2 * beta);
          break;
        case ResidualTerm::dt:
          sum += n * dd * tt * E * Ti * Di;
          break;
      }
    }
  }
  return sum;
}

double phi_r_virial(ResidualTerm term, double tau, double delta) {
  double B = 0.0, C = 0.0, D = 0.0;
  // rd is the density in mol/dm3, the unit of B, C and D; e.g. delta = 0.5 gives rd = 7.754.
  const double rd = kR * delta;
  switch (term) {
    case ResidualTerm::phi:
      S__VIRIAL(tau, B, C, D);
      // phir = B x + C x^2/2 + D x^3/3 with x = rd, and the d case is its delta-derivative.
      // Because phir is linear in B, C and D, the t, tt and dt cases reuse the same polynomials
      // with the tau-derivatives of the coefficients.
      return B * rd + C * rd * rd / 2 + D * rd * rd * rd / 3;
    case ResidualTerm::d:
      S__VIRIAL(tau, B, C, D);
      return B * kR + C * kR * kR * delta + D * kR * kR * kR * delta * delta;
    case ResidualTerm::dd:
      S__VIRIAL(tau, B, C, D);
      return C * kR * kR + 2 * D * kR * kR * kR * delta;
    case ResidualTerm::t:
      S__VIRIAL_T(tau, B, C, D);
      return B * rd + C * rd * rd / 2 + D * rd * rd * rd / 3;
    case ResidualTerm::tt:
      S__VIRIAL_TT(tau, B, C, D);
      return B * rd + C * rd * rd / 2 + D * rd * rd * rd / 3;
    case ResidualTerm::dt:
      S__VIRIAL_T(tau, B, C, D);
      return B * kR + C * kR * kR * delta + D * kR * kR * kR * delta * delta;
  }
  // Reached only for a value outside the six enumerators.
  return 0.0;
}

namespace {
double phi_r(ResidualTerm term, double tau, double delta) {
  return use_full_sum(tau, delta) ? phi_r_sum(term, tau, delta) : phi_r_virial(term, tau, delta);
}
}  // namespace

double F__PHI_0(double tau, double delta) {
  double sum = std::log(delta) + AI[0] + AI[1] * tau + AI[2] * std::log(tau);
  // Each log(exp(a tau) - 1) term needs a tau > 0. At tau = 1 with ANI[3] = 16.02, the term is
  // log(exp(16.02) - 1), which is about 16.02, so such terms grow nearly linearly in tau.
  for (std::size_t k = 3; k <= 7; ++k) sum += AI[k] * std::log(std::exp(ANI[k] * tau) - 1.0);
  return sum;
}
double F__PHI_0_D(double /*tau*/, double delta) {
  return 1.0 / delta;
}
double F__PHI_0_DD(double /*tau*/, double delta) {
  return -1.0 / (delta * delta);
}
double F__PHI_0_TD(double /*tau*/, double /*delta*/) {
  return 0.0;
}
double F__PHI_0_T(double tau, double /*delta*/) {
  double sum = AI[1] + AI[2] / tau;
  // The derivative of log(exp(a tau) - 1) is written as a / (1 - exp(-a tau)), so no exp(a tau) is
  // formed at large tau.
  for (std::size_t k = 3; k <= 7; ++k) sum += AI[k] * ANI[k] / (1.0 - std::exp(-ANI[k] * tau));
  return sum;
}
double F__PHI_0_TT(double tau, double /*delta*/) {
  double sum = -AI[2] / (tau * tau);
  for (std::size_t k = 3; k <= 7; ++k) {
    const double e = std::exp(-ANI[k] * tau);
    // The second derivative of the same terms is -a^2 e / (1 - e)^2 with e = exp(-a tau).
    sum -= AI[k] * ANI[k] * ANI[k] * e / ((1.0 - e) * (1.0 - e));
  }
  return sum;
}

double F__PHI(double tau, double delta) {
  return F__PHI_0(tau, delta) + F__PHI_R(tau, delta);
}
double F__PHI_R(double tau, double delta) {
  return phi_r(ResidualTerm::phi, tau, delta);
}
double f__phi_r_d(double tau, double delta) {
  return phi_r(ResidualTerm::d, tau, delta);
}
double F__PHI_R_T(double tau, double delta) {
  return phi_r(ResidualTerm::t, tau, delta);
}
double F__PHI_R_DD(double tau, double delta) {
  return phi_r(ResidualTerm::dd, tau, delta);
}
double F__PHI_R_TT(double tau, double delta) {
  return phi_r(ResidualTerm::tt, tau, delta);
}
double f__phi_r_td(double tau, double delta) {
  return phi_r(ResidualTerm::dt, tau, delta);
}

namespace {
double X_of(double tau, double delta) {
  // X scales (dp/dT) at constant density by rho R, and Y scales (dp/drho) at constant temperature
  // by R T; the cp, w, throttling and expansion combinations below are built from these two.
  return 1.0 + delta * f__phi_r_d(tau, delta) - delta * tau * f__phi_r_td(tau, delta);
}
double Y_of(double tau, double delta) {
  return 1.0 + 2.0 * delta * f__phi_r_d(tau, delta) + delta * delta * F__PHI_R_DD(tau, delta);
}
}  // namespace

double F__Z(double tau, double delta) {
  return 1.0 + delta * f__phi_r_d(tau, delta);
}
double f__h(double tau, double delta) {
  // h/(RT) = tau phi_t + Z, with Z = 1 + delta phir_d as in F__Z.
  return tau * (F__PHI_0_T(tau, delta) + F__PHI_R_T(tau, delta)) + 1.0 + delta * f__phi_r_d(tau, delta);
}
double f__s(double tau, double delta) {
  return tau * (F__PHI_0_T(tau, delta) + F__PHI_R_T(tau, delta)) - F__PHI_0(tau, delta) -
         F__PHI_R(tau, delta);
}
double f__cv(double tau, double delta) {
  return -tau * tau * (F__PHI_0_TT(tau, delta) + F__PHI_R_TT(tau, delta));
}
double F__CP(double tau, double delta) {
  const double X = X_of(tau, delta);
  // cp/R = cv/R + X^2/Y, so the sign and size of cp follow Y where the pressure barely rises with
  // density.
  return f__cv(tau, delta) + X * X / Y_of(tau, delta);
}
double F__W(double tau, double delta) {
  const double X = X_of(tau, delta);
  // w^2 M/(RT) = Y + X^2/(cv/R); a negative value here is what makes the speed-of-sound routines
  // of the property layer fail.
  return Y_of(tau, delta) + X * X / f__cv(tau, delta);
}
double F__MU(double tau, double delta) {
  return -(f__phi_r_d(tau, delta) + delta * F__PHI_R_DD(tau, delta) + tau * f__phi_r_td(tau, delta)) /
         Y_of(tau, delta);
}
double F__BP(double tau, double delta) {
  return X_of(tau, delta) / Y_of(tau, delta);
}
double F__BT(double tau, double delta) {
  return 1.0 / Y_of(tau, delta);
}
double F__KP(double tau, double delta) {
  // cp/cv times Y over Z, where the last factor recomputes F__Z.
  return F__CP(tau, delta) / f__cv(tau, delta) * Y_of(tau, delta) / (1.0 + delta * f__phi_r_d(tau, delta));
}
double F__BV(double tau, double delta) {
  return X_of(tau, delta) / (1.0 + delta * f__phi_r_d(tau, delta));
}

}  // namespace hyprop
