/*
 * Evaluates a dimensionless Helmholtz free energy, split into an ideal-gas part and a residual
 * part, in reduced temperature tau and reduced density delta, along with the derivatives and
 * property combinations built from them. TauTerms holds quantities that depend on tau alone and
 * fills each one lazily in a std::optional on first request. EosPoint keeps a reference to one
 * TauTerms plus one delta; at construction it picks either the 14-term sum or a three-coefficient
 * virial form, and it caches each residual derivative it computes. The EosPoint property methods
 * combine those cached derivatives. The free functions at the end each build a fresh TauTerms and
 * EosPoint, so no cache outlives a call.
 */
#include "hyprop/helmholtz_energy.h"

#include <array>
#include <cmath>

#include "crmath/crmath.h"
#include "hyprop/constants.h"

namespace hyprop {

namespace {

// Ideal-gas part: AI(0..7), ANI(3..7) (ANI = characteristic temperature / Tc).
constexpr std::array<double, 8> AI = {
    -5.58976710819106, -273.837599217168, 1.5, 1.616, -0.4117, -0.792, 0.758, 1.217};
// Index 0..2 are placeholders, because every loop over ANI runs k = 3..7.
constexpr std::array<double, 8> ANI = {
    0.0, 0.0, 0.0, 16.0205159149193, 22.6580178005732, 60.009051138935, 74.9434303816564, 206.93920651682};

// Residual part, terms 1..14 stored at index 0..13. Exponents d and p are integer-valued.
constexpr std::array<double, 14> BI = {-6.93643,  0.01,     2.1101,     4.52059,  0.732564,
                                       -1.34086,  0.130985, -0.777414,  0.351944, -0.0211716,
                                       0.0226312, 0.032187, -0.0231752, 0.0557346};
// The tau exponents are fractional, so they go through pow and are cached per temperature in
// TauTerms.
constexpr std::array<double, 14> TI = {0.6844, 1.0,   0.989, 0.489, 0.803, 1.1444, 1.409,
                                       1.754,  1.311, 4.187, 5.646, 0.791, 7.249,  2.986};
// The delta exponents are whole numbers and go through int_pow; for example d = 1 gives
// int_pow(delta, d - 2) = 1/delta.
constexpr std::array<double, 14> DI = {1, 4, 1, 1, 2, 2, 3, 1, 3, 2, 1, 3, 1, 1};
// Only entries 7 and 8 are read, in the second group of full_sum, where they give the factor
// exp(-delta). ETAI, EPSI, BETAI and GAMMAI are read only at index 9..13.
constexpr std::array<double, 14> EI = {0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0};
constexpr std::array<double, 14> ETAI = {0, 0, 0, 0, 0, 0, 0, 0, 0, 1.685, 0.489, 0.103, 2.506, 1.607};
constexpr std::array<double, 14> EPSI = {0, 0, 0, 0, 0, 0, 0, 0, 0, 1.506, 0.156, 1.736, 0.67, 1.662};
constexpr std::array<double, 14> BETAI = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0.171, 0.2245, 0.1304, 0.2785, 0.3967};
constexpr std::array<double, 14> GAMMAI = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0.7164, 1.3444, 1.4517, 0.7204, 1.5445};

// delta^n for a small integer-valued exponent n (may be negative), by multiplication.
double int_pow(double x, double n) {
  // The cast truncates toward zero, so only whole-number exponents give the right power. Negative
  // exponents invert, e.g. int_pow(2.0, -1.0) = 0.5, and n = 0 returns 1.
  int k = static_cast<int>(n);
  const bool negative = k < 0;
  if (negative) k = -k;
  double r = 1.0;
  for (int i = 0; i < k; ++i) r *= x;
  return negative ? 1.0 / r : r;
}

// Critical density in mol/dm3: r*delta is the density in the unit of the virial coefficients.
constexpr double kR = F_RHOCRIT() * 0.001;

// Both bounds are strict. At tau = 1.2, delta = 0.8, or at exactly delta = 1, the virial form is
// chosen.
bool use_full_sum(double tau, double delta) {
  return tau > 1.0 && delta > 1.0;
}

// The virial coefficients and their tau-derivatives, with e^tau given.
VirialCoefficients virial_coefficients(double tau, double e_tau) {
  // e^tau comes from the caller, so TauTerms computes it once and shares it with both derivative
  // sets.
  VirialCoefficients v{};
  v.B = 0.0161777 - 0.102798 * e_tau + 0.129501 * tavrin::cr::pow(tau, 0.0612) +
        0.0628764 * tavrin::cr::pow(tau, 2.71);
  v.C = 0.000288234 + 0.00203867 * tavrin::cr::pow(tau, 2.53) - 0.000779969 * tavrin::cr::pow(tau, 4.85);
  v.D = 7.16809e-05 * tavrin::cr::pow(tau, 1.09);
  return v;
}

VirialCoefficients virial_coefficients_t(double tau, double e_tau) {
  VirialCoefficients v{};
  // This is the termwise first tau-derivative. Constants vanish, the e^tau term keeps its form,
  // and 0.129501 tau^0.0612 becomes 0.129501 * 0.0612 * tau^-0.9388.
  v.B = -0.102798 * e_tau + 0.129501 * 0.0612 * tavrin::cr::pow(tau, 0.0612 - 1.0) +
        0.0628764 * 2.71 * tavrin::cr::pow(tau, 2.71 - 1.0);
  v.C = 0.00203867 * 2.53 * tavrin::cr::pow(tau, 2.53 - 1.0) -
        0.000779969 * 4.85 * tavrin::cr::pow(tau, 4.85 - 1.0);
  v.D = 7.16809e-05 * 1.09 * tavrin::cr::pow(tau, 1.09 - 1.0);
  return v;
}

VirialCoefficients virial_coefficients_tt(double tau, double e_tau) {
  VirialCoefficients v{};
  v.B = -0.102798 * e_tau + 0.129501 * 0.0612 * (0.0612 - 1.0) * tavrin::cr::pow(tau, 0.0612 - 2.0) +
        0.0628764 * 2.71 * (2.71 - 1.0) * tavrin::cr::pow(tau, 2.71 - 2.0);
  v.C = 0.00203867 * 2.53 * (2.53 - 1.0) * tavrin::cr::pow(tau, 2.53 - 2.0) -
        0.000779969 * 4.85 * (4.85 - 1.0) * tavrin::cr::pow(tau, 4.85 - 2.0);
  v.D = 7.16809e-05 * 1.09 * (1.09 - 1.0) * tavrin::cr::pow(tau, 1.09 - 2.0);
  return v;
}

// Terms 8..14 of the full sum carry an exponential factor of delta (and, for 10..14, of tau).
using SumExponentials = std::array<double, 14>;

// The cache is filled on the first call only and is not keyed by tau or delta, so one cache must
// serve one state. EosPoint gives each point its own cache, and phi_r_sum uses a fresh one.
// Entries 0..6 stay zero and are never read.
const SumExponentials& sum_exponentials(std::optional<SumExponentials>& cache, double tau, double delta) {
  if (!cache) {
    SumExponentials E{};
    for (std::size_t k = 7; k < 9; ++k) E[k] = tavrin::cr::exp(-int_pow(delta, EI[k]));
    for (std::size_t k = 9; k < 14; ++k) {
      const double eta = ETAI[k], eps = EPSI[k], beta = BETAI[k], gam = GAMMAI[k];
      // This is a Gaussian factor, largest at delta = eps, tau = gam.
      E[k] = tavrin::cr::exp(-eta * (delta - eps) * (delta - eps) - beta * (tau - gam) * (tau - gam));
    }
    cache = E;
  }
  return *cache;
}

// The full sum: three groups of terms, each derivative the exact analytic one.
double full_sum(ResidualTerm term, TauTerms& terms, double delta, std::optional<SumExponentials>& exp_cache) {
  const double tau = terms.tau();
  const std::array<double, 14>& pow_t = terms.pow_t();
  const std::array<double, 14>* pow_t1 = nullptr;
  const std::array<double, 14>* pow_t2 = nullptr;
  // The first- and second-derivative tau powers are fetched only for the terms that read them. The
  // pointers stay null otherwise, and the other cases never dereference them.
  if (term == ResidualTerm::t || term == ResidualTerm::dt) pow_t1 = &terms.pow_t1();
  if (term == ResidualTerm::tt) pow_t2 = &terms.pow_t2();
  const SumExponentials& Es = sum_exponentials(exp_cache, tau, delta);
  double sum = 0.0;
  for (std::size_t k = 0; k < 14; ++k) {
    const double n = BI[k], t = TI[k], d = DI[k];
    const double tt = pow_t[k];
    const double dd = int_pow(delta, d);
    if (k < 7) {
      switch (term) {
        case ResidualTerm::phi:
          sum += n * dd * tt;
          break;
        case ResidualTerm::d:
          sum += n * d * int_pow(delta, d - 1) * tt;
          break;
        case ResidualTerm::t:
          sum += n * t * dd * (*pow_t1)[k];
          break;
        case ResidualTerm::dd:
          sum += n * d * (d - 1) * int_pow(delta, d - 2) * tt;
          break;
        case ResidualTerm::tt:
          sum += n * t * (t - 1) * dd * (*pow_t2)[k];
          break;
        case ResidualTerm::dt:
          sum += n * d * t * int_pow(delta, d - 1) * (*pow_t1)[k];
          break;
      }
    } else if (k < 9) {
      // Terms 8 and 9 carry E = exp(-delta^p). By the product rule, delta-derivatives pick up (d -
      // p delta^p) delta^(d-1); with p = 1 the first derivative is E (d - delta) delta^(d-1).
      const double p = EI[k];
      const double dp = int_pow(delta, p);
      const double E = Es[k];
      switch (term) {
        case ResidualTerm::phi:
          sum += n * dd * tt * E;
          break;
        case ResidualTerm::d:
          sum += n * E * (d - p * dp) * int_pow(delta, d - 1) * tt;
          break;
        case ResidualTerm::t:
          sum += n * t * E * dd * (*pow_t1)[k];
          break;
        case ResidualTerm::dd:
          // This is the second delta-derivative of delta^d exp(-delta^p), collected over
          // delta^(d-2). Tau-derivatives leave E alone because E does not depend on tau.
          sum += n * E * (d * d - d - p * dp * (2 * d + p - 1 - p * dp)) * int_pow(delta, d - 2) * tt;
          break;
        case ResidualTerm::tt:
          sum += n * t * (t - 1) * E * dd * (*pow_t2)[k];
          break;
        case ResidualTerm::dt:
          sum += n * t * (d - p * dp) * E * int_pow(delta, d - 1) * (*pow_t1)[k];
          break;
      }
    } else {
      const double eta = ETAI[k], eps = EPSI[k], beta = BETAI[k], gam = GAMMAI[k];
      const double E = Es[k];
      // Di and Ti are the logarithmic derivatives of the term in delta and in tau. Each first
      // derivative is the term times Di or Ti, and since the term factors into a delta part and a
      // tau part, the mixed derivative is the term times Di times Ti.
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
          // d/dtau of Ti is -t/tau^2 - 2 beta, so the second derivative is the term times Ti^2
          // plus that.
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

// The virial form: B r delta + C (r delta)^2 / 2 + D (r delta)^3 / 3 and its derivatives.
double virial_form(ResidualTerm term, TauTerms& terms, double delta) {
  // rd is the density in the coefficients' unit. Each delta-derivative brings a factor kR, so the
  // d case is B kR + C kR^2 delta + D kR^3 delta^2.
  const double rd = kR * delta;
  switch (term) {
    case ResidualTerm::phi: {
      const auto [B, C, D] = terms.virial();
      return B * rd + C * rd * rd / 2 + D * rd * rd * rd / 3;
    }
    case ResidualTerm::d: {
      const auto [B, C, D] = terms.virial();
      return B * kR + C * kR * kR * delta + D * kR * kR * kR * delta * delta;
    }
    case ResidualTerm::dd: {
      const auto [B, C, D] = terms.virial();
      return C * kR * kR + 2 * D * kR * kR * kR * delta;
    }
    // The tau-derivatives keep the same delta polynomial and swap in the tau-derivatives of B, C
    // and D. The dt case is the d form with the first-derivative coefficients.
    case ResidualTerm::t: {
      const auto [B, C, D] = terms.virial_t();
      return B * rd + C * rd * rd / 2 + D * rd * rd * rd / 3;
    }
    case ResidualTerm::tt: {
      const auto [B, C, D] = terms.virial_tt();
      return B * rd + C * rd * rd / 2 + D * rd * rd * rd / 3;
    }
    case ResidualTerm::dt: {
      const auto [B, C, D] = terms.virial_t();
      return B * kR + C * kR * kR * delta + D * kR * kR * kR * delta * delta;
    }
  }
  return 0.0;
}

// The enumerator's underlying value indexes EosPoint's phi_r_ cache, one slot per residual term.
std::size_t index_of(ResidualTerm term) {
  return static_cast<std::size_t>(term);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Terms of one temperature

double TauTerms::exp_tau() {
  // This is shared by virial, virial_t and virial_tt, so e^tau is evaluated at most once per
  // TauTerms.
  if (!exp_tau_) exp_tau_ = tavrin::cr::exp(tau_);
  return *exp_tau_;
}

const VirialCoefficients& TauTerms::virial() {
  if (!virial_) virial_ = virial_coefficients(tau_, exp_tau());
  return *virial_;
}
const VirialCoefficients& TauTerms::virial_t() {
  if (!virial_t_) virial_t_ = virial_coefficients_t(tau_, exp_tau());
  return *virial_t_;
}
const VirialCoefficients& TauTerms::virial_tt() {
  if (!virial_tt_) virial_tt_ = virial_coefficients_tt(tau_, exp_tau());
  return *virial_tt_;
}

const std::array<double, 8>& TauTerms::exp_ani() {
  if (!exp_ani_) {
    std::array<double, 8> e{};
    // exp(-ANI tau) stays between 0 and 1 for positive tau, and both ideal-gas derivatives reuse
    // it.
    for (std::size_t k = 3; k <= 7; ++k) e[k] = tavrin::cr::exp(-ANI[k] * tau_);
    exp_ani_ = e;
  }
  return *exp_ani_;
}

double TauTerms::phi0_t() {
  if (!phi0_t_) {
    const std::array<double, 8>& e = exp_ani();
    // This is the tau-derivative of F_PHI_0. AI ANI e^(ANI tau)/(e^(ANI tau) - 1) is rewritten as
    // AI ANI/(1 - e^(-ANI tau)) so the cached exponentials can be used.
    double sum = AI[1] + AI[2] / tau_;
    for (std::size_t k = 3; k <= 7; ++k) sum += AI[k] * ANI[k] / (1.0 - e[k]);
    phi0_t_ = sum;
  }
  return *phi0_t_;
}

double TauTerms::phi0_tt() {
  if (!phi0_tt_) {
    const std::array<double, 8>& e = exp_ani();
    // Differentiating again gives -AI[2]/tau^2, plus -AI ANI^2 e/(1 - e)^2 for each exponential
    // term, where e = exp(-ANI tau).
    double sum = -AI[2] / (tau_ * tau_);
    for (std::size_t k = 3; k <= 7; ++k)
      sum -= AI[k] * ANI[k] * ANI[k] * e[k] / ((1.0 - e[k]) * (1.0 - e[k]));
    phi0_tt_ = sum;
  }
  return *phi0_tt_;
}

const std::array<double, 14>& TauTerms::pow_t() {
  if (!pow_t_) {
    std::array<double, 14> r{};
    for (std::size_t k = 0; k < 14; ++k) r[k] = tavrin::cr::pow(tau_, TI[k]);
    pow_t_ = r;
  }
  return *pow_t_;
}
const std::array<double, 14>& TauTerms::pow_t1() {
  if (!pow_t1_) {
    std::array<double, 14> r{};
    // Only the first nine entries are filled. Terms 10..14 take their tau-derivatives through Ti
    // in full_sum.
    for (std::size_t k = 0; k < 9; ++k) r[k] = tavrin::cr::pow(tau_, TI[k] - 1);
    pow_t1_ = r;
  }
  return *pow_t1_;
}
const std::array<double, 14>& TauTerms::pow_t2() {
  if (!pow_t2_) {
    std::array<double, 14> r{};
    for (std::size_t k = 0; k < 9; ++k) r[k] = tavrin::cr::pow(tau_, TI[k] - 2);
    pow_t2_ = r;
  }
  return *pow_t2_;
}

// ---------------------------------------------------------------------------------------------
// One state (tau, delta)

EosPoint::EosPoint(TauTerms& terms, double delta)
    : terms_(terms), delta_(delta), full_sum_(use_full_sum(terms.tau(), delta)) {}

double EosPoint::phi_r(ResidualTerm term) {
  std::optional<double>& value = phi_r_[index_of(term)];
  // The branch chosen at construction holds for all six terms of this point. Each term is computed
  // once, and the full sum shares exp_ across them.
  if (!value) value = full_sum_ ? full_sum(term, terms_, delta_, exp_) : virial_form(term, terms_, delta_);
  return *value;
}

double EosPoint::x_term() {
  // x_term and y_term feed cp, w, mu, bp, kp and bv. Their phi_r inputs are cached, so repeated
  // calls cost only arithmetic.
  return 1.0 + delta_ * phi_r(ResidualTerm::d) - delta_ * tau() * phi_r(ResidualTerm::dt);
}
double EosPoint::y_term() {
  return 1.0 + 2.0 * delta_ * phi_r(ResidualTerm::d) + delta_ * delta_ * phi_r(ResidualTerm::dd);
}

double EosPoint::z() {
  return 1.0 + delta_ * phi_r(ResidualTerm::d);
}
double EosPoint::h() {
  // This is tau times the total tau-derivative, plus the same expression as z().
  return tau() * (terms_.phi0_t() + phi_r(ResidualTerm::t)) + 1.0 + delta_ * phi_r(ResidualTerm::d);
}
double EosPoint::s() {
  // F_PHI_0 is recomputed here; it is not among the TauTerms caches.
  return tau() * (terms_.phi0_t() + phi_r(ResidualTerm::t)) - F_PHI_0(tau(), delta_) -
         phi_r(ResidualTerm::phi);
}
double EosPoint::cv() {
  return -tau() * tau() * (terms_.phi0_tt() + phi_r(ResidualTerm::tt));
}
double EosPoint::cp() {
  const double X = x_term();
  return cv() + X * X / y_term();
}
double EosPoint::w() {
  // This is Y + X^2/cv, because cv already carries the -tau^2 factor.
  const double X = x_term();
  return y_term() + X * X / cv();
}
double EosPoint::mu() {
  return -(phi_r(ResidualTerm::d) + delta_ * phi_r(ResidualTerm::dd) + tau() * phi_r(ResidualTerm::dt)) /
         y_term();
}
double EosPoint::bp() {
  return x_term() / y_term();
}
double EosPoint::bt() {
  return 1.0 / y_term();
}
double EosPoint::kp() {
  return cp() / cv() * y_term() / (1.0 + delta_ * phi_r(ResidualTerm::d));
}
double EosPoint::bv() {
  return x_term() / (1.0 + delta_ * phi_r(ResidualTerm::d));
}
double EosPoint::u() {
  return tau() * (terms_.phi0_t() + phi_r(ResidualTerm::t));
}

// ---------------------------------------------------------------------------------------------
// The routines of one call, each on its own terms

void S_VIRIAL(double tau, double& B, double& C, double& D) {
  // Each call computes a fresh e^tau without using TauTerms.
  const VirialCoefficients v = virial_coefficients(tau, tavrin::cr::exp(tau));
  B = v.B;
  C = v.C;
  D = v.D;
}

void S_VIRIAL_T(double tau, double& B, double& C, double& D) {
  const VirialCoefficients v = virial_coefficients_t(tau, tavrin::cr::exp(tau));
  B = v.B;
  C = v.C;
  D = v.D;
}

void S_VIRIAL_TT(double tau, double& B, double& C, double& D) {
  const VirialCoefficients v = virial_coefficients_tt(tau, tavrin::cr::exp(tau));
  B = v.B;
  C = v.C;
  D = v.D;
}

// phi_r_sum and phi_r_virial force one form regardless of the tau > 1 and delta > 1 test, so both
// forms can be compared at one state.
double phi_r_sum(ResidualTerm term, double tau, double delta) {
  TauTerms terms(tau);
  std::optional<SumExponentials> exp_cache;
  return full_sum(term, terms, delta, exp_cache);
}

double phi_r_virial(ResidualTerm term, double tau, double delta) {
  TauTerms terms(tau);
  return virial_form(term, terms, delta);
}

double F_PHI_0(double tau, double delta) {
  // delta enters only through log delta. That is why the delta-derivatives below ignore tau and
  // the mixed derivative is 0.
  double sum = tavrin::cr::log(delta) + AI[0] + AI[1] * tau + AI[2] * tavrin::cr::log(tau);
  for (std::size_t k = 3; k <= 7; ++k) sum += AI[k] * tavrin::cr::log(tavrin::cr::exp(ANI[k] * tau) - 1.0);
  return sum;
}
double F_PHI_0_D(double /*tau*/, double delta) {
  return 1.0 / delta;
}
double F_PHI_0_DD(double /*tau*/, double delta) {
  return -1.0 / (delta * delta);
}
double F_PHI_0_TD(double /*tau*/, double /*delta*/) {
  return 0.0;
}
double F_PHI_0_T(double tau, double /*delta*/) {
  return TauTerms(tau).phi0_t();
}
double F_PHI_0_TT(double tau, double /*delta*/) {
  return TauTerms(tau).phi0_tt();
}

namespace {
// One residual derivative or one combination at (tau, delta), on its own terms.
double residual(ResidualTerm term, double tau, double delta) {
  TauTerms terms(tau);
  // Unlike phi_r_sum, this follows EosPoint's choice between the sum and the virial form.
  return EosPoint(terms, delta).phi_r(term);
}
// The member pointer is a template argument, so each property gets its own instantiation that
// builds one TauTerms and one EosPoint per call.
template <double (EosPoint::*combination)()>
double at(double tau, double delta) {
  TauTerms terms(tau);
  EosPoint point(terms, delta);
  return (point.*combination)();
}
}  // namespace

double F_PHI(double tau, double delta) {
  // The two parts are evaluated independently, each with its own tau quantities.
  return F_PHI_0(tau, delta) + F_PHI_R(tau, delta);
}
double F_PHI_R(double tau, double delta) {
  return residual(ResidualTerm::phi, tau, delta);
}
double f_phi_r_d(double tau, double delta) {
  return residual(ResidualTerm::d, tau, delta);
}
double F_PHI_R_T(double tau, double delta) {
  return residual(ResidualTerm::t, tau, delta);
}
double F_PHI_R_DD(double tau, double delta) {
  return residual(ResidualTerm::dd, tau, delta);
}
double F_PHI_R_TT(double tau, double delta) {
  return residual(ResidualTerm::tt, tau, delta);
}
double f_phi_r_td(double tau, double delta) {
  return residual(ResidualTerm::dt, tau, delta);
}

double F_Z(double tau, double delta) {
  return at<&EosPoint::z>(tau, delta);
}
double f_h(double tau, double delta) {
  return at<&EosPoint::h>(tau, delta);
}
double f_s(double tau, double delta) {
  return at<&EosPoint::s>(tau, delta);
}
double f_cv(double tau, double delta) {
  return at<&EosPoint::cv>(tau, delta);
}
double F_CP(double tau, double delta) {
  return at<&EosPoint::cp>(tau, delta);
}
double F_W(double tau, double delta) {
  return at<&EosPoint::w>(tau, delta);
}
double F_MU(double tau, double delta) {
  return at<&EosPoint::mu>(tau, delta);
}
double F_BP(double tau, double delta) {
  return at<&EosPoint::bp>(tau, delta);
}
double F_BT(double tau, double delta) {
  return at<&EosPoint::bt>(tau, delta);
}
double F_KP(double tau, double delta) {
  return at<&EosPoint::kp>(tau, delta);
}
double F_BV(double tau, double delta) {
  return at<&EosPoint::bv>(tau, delta);
}

}  // namespace hyprop
