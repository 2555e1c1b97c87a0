// The correctly rounded functions against MPFR: bit for bit on random arguments over the ranges the
// property library and the simulators use, on wider ranges, on arguments next to the rounding
// boundaries and the overflow and underflow thresholds, on exact and midpoint powers, and on the
// special values of C99 Annex F. Also the multiprecision slow path on its own, since random
// arguments almost never reach it.
#include <gtest/gtest.h>
#include <mpfr.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "crmath/crmath.h"
#include "crmath/double_double.h"
#include "crmath/exp_core.h"

namespace {

using tavrin::cr::detail::bits;
using tavrin::cr::detail::from_bits;

// MPFR with the exponent range and subnormals of IEEE double, rounding to nearest.
class Reference {
 public:
  Reference() {
    mpfr_set_emin(-1073);
    mpfr_set_emax(1024);
    mpfr_init2(x_, 53);
    mpfr_init2(y_, 53);
    mpfr_init2(r_, 53);
  }
  ~Reference() {
    mpfr_clear(x_);
    mpfr_clear(y_);
    mpfr_clear(r_);
  }
  Reference(const Reference&) = delete;
  Reference& operator=(const Reference&) = delete;

  double exp(double x) { return unary(x, mpfr_exp); }
  double log(double x) { return unary(x, mpfr_log); }
  double cbrt(double x) { return unary(x, mpfr_cbrt); }
  double pow(double x, double y) {
    mpfr_set_d(x_, x, MPFR_RNDN);
    mpfr_set_d(y_, y, MPFR_RNDN);
    const int t = mpfr_pow(r_, x_, y_, MPFR_RNDN);
    return finish(t);
  }

 private:
  double unary(double x, int (*f)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t)) {
    mpfr_set_d(x_, x, MPFR_RNDN);
    const int t = f(r_, x_, MPFR_RNDN);
    return finish(t);
  }
  double finish(int t) {
    mpfr_subnormalize(r_, t, MPFR_RNDN);
    return mpfr_get_d(r_, MPFR_RNDN);
  }
  mpfr_t x_, y_, r_;
};

// Equal bits, or both NaN.
bool same(double a, double b) {
  return bits(a) == bits(b) || (a != a && b != b);
}

std::string hex(double v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%a", v);
  return buf;
}

// Counts disagreements, reporting the first few.
class Tally {
 public:
  explicit Tally(const char* name) : name_(name) {}
  void check(double got, double want, double x, double y = 0.0) {
    ++count_;
    if (same(got, want)) return;
    if (++failures_ <= 10)
      ADD_FAILURE() << name_ << "(" << hex(x) << (y != 0.0 ? ", " + hex(y) : std::string())
                    << ") = " << hex(got) << ", correctly rounded " << hex(want);
  }
  ~Tally() {
    EXPECT_EQ(failures_, 0) << name_ << ": " << failures_ << " of " << count_ << " arguments wrong";
  }
  Tally(const Tally&) = delete;
  Tally& operator=(const Tally&) = delete;

 private:
  const char* name_;
  long count_ = 0;
  long failures_ = 0;
};

// Unoptimised builds (the sanitizer build) check a tenth of the random arguments: they look for
// memory and undefined-behaviour faults, the optimised build checks the numbers in full.
#ifdef CRMATH_TEST_FULL
constexpr int kDivisor = 1;
#else
constexpr int kDivisor = 10;
#endif
constexpr int scaled(int n) {
  return n / kDivisor;
}

std::mt19937_64& rng() {
  static std::mt19937_64 g(20261214);
  return g;
}
double uniform(double a, double b) {
  return std::uniform_real_distribution<double>(a, b)(rng());
}
// Log-uniform in [a, b], a > 0 (in base-2 logarithms, so that b / a may exceed the doubles).
double log_uniform(double a, double b) {
  const double u = std::uniform_real_distribution<double>(0.0, 1.0)(rng());
  return std::exp2(std::log2(a) + (std::log2(b) - std::log2(a)) * u);
}
// A random finite double of either sign, uniform over the bit patterns.
double any_finite() {
  for (;;) {
    const double v = from_bits(rng()());
    if (std::isfinite(v)) return v;
  }
}

TEST(CrMath, ExpMatchesMpfr) {
  Reference ref;
  Tally t("exp");
  auto run = [&](double x) { t.check(tavrin::cr::exp(x), ref.exp(x), x); };
  // Helmholtz and transport arguments: exp(tau), exp(-a tau), exp(-delta^n), exp(-(...)^2),
  // exp(E/T), exp(127.2 rg): within +-200.
  for (int i = 0; i < scaled(400000); ++i) run(uniform(-200.0, 200.0));
  for (int i = 0; i < scaled(200000); ++i) run(uniform(-745.2, 709.8));
  for (int i = 0; i < scaled(200000); ++i) run((i % 2 ? -1.0 : 1.0) * log_uniform(0x1p-64, 1.0));
  for (int i = 0; i < scaled(100000); ++i) run(uniform(-746.0, -707.0));  // subnormal results
  for (int i = 0; i < scaled(100000); ++i) run(any_finite());
}

TEST(CrMath, LogMatchesMpfr) {
  Reference ref;
  Tally t("log");
  auto run = [&](double x) { t.check(tavrin::cr::log(x), ref.log(x), x); };
  // Temperatures, densities, reduced densities and temperatures, radius ratios.
  for (int i = 0; i < scaled(400000); ++i) run(log_uniform(1e-12, 1e6));
  for (int i = 0; i < scaled(200000); ++i) run(1.0 + uniform(-1e-3, 1e-3));
  for (int i = 0; i < scaled(200000); ++i) run(uniform(0.5, 2.0));
  for (int i = 0; i < scaled(200000); ++i) run(std::fabs(any_finite()));
}

TEST(CrMath, CbrtMatchesMpfr) {
  Reference ref;
  Tally t("cbrt");
  auto run = [&](double x) { t.check(tavrin::cr::cbrt(x), ref.cbrt(x), x); };
  // 1 - T/Tc of the saturation curves, and beyond.
  for (int i = 0; i < scaled(400000); ++i) run(uniform(-1.0, 1.0));
  for (int i = 0; i < scaled(300000); ++i) run(log_uniform(1e-300, 1e300));
  for (int i = 0; i < scaled(300000); ++i) run(any_finite());
  // Exact cube roots: a^3 for integers a < 2^17, scaled.
  for (int a = 1; a < 1 << 17; a += 7) {
    const double c = static_cast<double>(a) * a * a;
    run(c);
    run(-c * 0x1p-300);
  }
}

TEST(CrMath, PowMatchesMpfr) {
  Reference ref;
  Tally t("pow");
  auto run = [&](double x, double y) { t.check(tavrin::cr::pow(x, y), ref.pow(x, y), x, y); };
  // The exponents of the code with their bases: Reynolds, Prandtl, Rayleigh and Nusselt numbers in
  // the heat-transfer and friction correlations, reduced temperatures in the Helmholtz equation and
  // the melting line, mesh growth factors.
  const double exponents[] = {0.8,  0.6,  -1.96,     0.84,       -0.237,  -0.17, 0.4,  1.75,  0.67,
                              4.0,  0.25, 0.352,     0.0612,     2.71,    2.53,  4.85, 1.09,  -0.9388,
                              1.71, 1.53, 3.85,      0.09,       -1.9388, 0.71,  2.85, -0.91, 1.5,
                              0.36, 6.0,  1.0 / 1.5, 1.0 / 1.75, 0.5,     3.0,   7.0};
  for (int i = 0; i < scaled(300000); ++i) {
    const double y = exponents[i % (sizeof exponents / sizeof exponents[0])];
    run(log_uniform(1e-3, 1e14), y);
  }
  for (int i = 0; i < scaled(300000); ++i) run(log_uniform(1e-3, 1e8), uniform(-3.0, 3.0));
  // Mesh growth: g^n with g in (1, 2], n up to 200; 2^(1/n).
  for (int i = 0; i < scaled(100000); ++i) run(uniform(1.0, 2.0), static_cast<double>(i % 200));
  for (int n = 2; n < 400; ++n) run(2.0, 1.0 / n);
  // Near 1 with large exponents, integer exponents, and anything.
  for (int i = 0; i < scaled(100000); ++i) run(uniform(0.99, 1.01), uniform(-5e4, 5e4));
  for (int i = 0; i < scaled(100000); ++i)
    run(uniform(0.0, 4.0), static_cast<double>(static_cast<int>(uniform(-60, 60))));
  for (int i = 0; i < scaled(100000); ++i) run(std::fabs(any_finite()), uniform(-2.0, 2.0));
  for (int i = 0; i < scaled(50000); ++i) run(log_uniform(1e-10, 1e10), uniform(-2000.0, 2000.0));
  for (int i = 0; i < scaled(50000); ++i)
    run(-log_uniform(1e-3, 1e3), static_cast<double>(static_cast<int>(uniform(-30, 30))));
}

// pow_pair gives what pow gives, for both exponents: the line-loss pair of the fill simulator over
// Reynolds numbers, random pairs, and special values.
TEST(CrMath, PowPairMatchesMpfr) {
  Reference ref;
  Tally t("pow_pair");
  auto run = [&](double x, double a, double b) {
    double xa, xb;
    tavrin::cr::pow_pair(x, a, b, xa, xb);
    t.check(xa, ref.pow(x, a), x, a);
    t.check(xb, ref.pow(x, b), x, b);
  };
  for (int i = 0; i < scaled(200000); ++i) run(log_uniform(1.0, 1e8), -0.237, -0.17);
  for (int i = 0; i < scaled(100000); ++i)
    run(log_uniform(1e-5, 1e5), uniform(-30.0, 30.0), uniform(-3.0, 3.0));
  const double inf = std::numeric_limits<double>::infinity();
  for (double x : {0.0, -0.0, 1.0, -1.0, -2.0, inf, -inf, 2.0, 0.5})
    for (double a : {0.0, 1.0, 2.0, -1.0, 0.5, 3.0, -0.5, inf, 1e300}) run(x, a, -0.17);
}

TEST(CrMath, BoundariesAndSpecialValues) {
  Reference ref;
  Tally te("exp"), tl("log"), tp("pow"), tc("cbrt");
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double dmin = std::numeric_limits<double>::denorm_min();
  const double specials[] = {0.0,
                             -0.0,
                             1.0,
                             -1.0,
                             0.5,
                             -0.5,
                             2.0,
                             -2.0,
                             3.0,
                             -3.0,
                             1.5,
                             -1.5,
                             inf,
                             -inf,
                             nan,
                             dmin,
                             -dmin,
                             0x1p-1022,
                             std::numeric_limits<double>::max(),
                             -0.25,
                             0.25,
                             1e300,
                             1e-300,
                             1.0 + 0x1p-52,
                             1.0 - 0x1p-53};
  for (double x : specials) {
    te.check(tavrin::cr::exp(x), ref.exp(x), x);
    tl.check(tavrin::cr::log(x), ref.log(x), x);
    tc.check(tavrin::cr::cbrt(x), ref.cbrt(x), x);
    for (double y : specials) tp.check(tavrin::cr::pow(x, y), ref.pow(x, y), x, y);
  }
  // Next to the thresholds of overflow and of underflow to zero and subnormal, and near 0 where the
  // result is 1 or its neighbours.
  const double edges[] = {709.782712893384,
                          -745.1332191019411,
                          -745.1332191019412,
                          -708.3964185322641,
                          -708.39641853226408,
                          0x1p-53,
                          -0x1p-53,
                          0x1p-54,
                          -0x1p-54,
                          0x1p-52,
                          -0x1p-52};
  for (double e : edges) {
    double x = e;
    for (int i = 0; i < 200; ++i) x = std::nextafter(x, -inf);
    for (int i = 0; i < 400; ++i, x = std::nextafter(x, inf)) te.check(tavrin::cr::exp(x), ref.exp(x), x);
  }
  // log next to 1 and next to the powers of two.
  for (double e : {1.0, 2.0, 0.5, 0x1p-1022, 0x1p1023}) {
    double x = e;
    for (int i = 0; i < 300; ++i) x = std::nextafter(x, 0.0);
    for (int i = 0; i < 600; ++i, x = std::nextafter(x, inf)) tl.check(tavrin::cr::log(x), ref.log(x), x);
  }
  // pow at the edges of overflow and underflow.
  for (int i = 0; i < scaled(20000); ++i) {
    const double x = uniform(1.5, 2.5);
    const double l = std::log(x);
    const double y_over = 1024.0 * 0.6931471805599453 / l * (1.0 + uniform(-1e-12, 1e-12));
    tp.check(tavrin::cr::pow(x, y_over), ref.pow(x, y_over), x, y_over);
    const double y = -1074.5 * 0.6931471805599453 / l * (1.0 + uniform(-2e-3, 2e-3));
    tp.check(tavrin::cr::pow(x, y), ref.pow(x, y), x, y);
  }
}

TEST(CrMath, ExactAndMidpointPowers) {
  Reference ref;
  Tally t("pow");
  auto run = [&](double x, double y) { t.check(tavrin::cr::pow(x, y), ref.pow(x, y), x, y); };
  // Integer powers whose result has 54 significant bits: exactly a midpoint of two doubles, so ties
  // to even decide. a^3 for 18-bit odd a, a^4 for 14-bit odd a; scaled by powers of two; the
  // same through x^(3/2) and x^(3/4) of squares and fourth powers, and x^(5/2).
  for (std::uint64_t a = (1U << 17) + 1; a < (1U << 18); a += 26) {
    const double c = static_cast<double>(a);
    run(c, 3.0);
    run(c * 0x1p-40, 3.0);
    run(c * c, 1.5);
    run(-c * 0x1p-20, 3.0);
  }
  for (std::uint64_t a = (1U << 13) + 1; a < (1U << 14); a += 6) {
    const double c = static_cast<double>(a);
    run(c, 4.0);
    run(c * c, 2.0);
    run(c * 0x1p-700, 4.0);
  }
  for (std::uint64_t a = 3; a < 1 << 11; a += 2) run(static_cast<double>(a * a), 2.5);
  // Exact results: powers of two and of ten, roots of perfect powers, subnormal powers of two.
  for (int k = -1074; k <= 1023; k += 7) run(2.0, k);
  for (int k = 0; k <= 22; ++k) run(10.0, k);
  for (int k = 1; k < 40; ++k) {
    run(std::ldexp(1.0, 3 * k), 1.0 / 3.0);
    run(static_cast<double>(k) * k * k * k, 0.25);
    run(0.5, -k);
  }
  // A midpoint result in the subnormal range: (3 2^-538)^2 = 9 2^-1076 = 2.25 2^-1073.
  run(3.0 * 0x1p-538, 2.0);
  run(3.0 * 0x1p-359, 3.0);
}

TEST(CrMath, SlowPathMatchesMpfr) {
  using namespace tavrin::cr::detail;
  Reference ref;
  Tally te("slow exp"), tl("slow log"), tp("slow pow");
  for (int i = 0; i < scaled(3000); ++i) {
    const double x = i % 3 ? uniform(-745.2, 709.8) : uniform(-1.0, 1.0);
    int k;
    const MP s = mp_exp(mp_from_double(x), k);
    te.check(mp_round_any(s, k), ref.exp(x), x);
  }
  for (int i = 0; i < scaled(2000); ++i) {
    const double x = i % 2 ? std::fabs(any_finite()) : uniform(0.5, 2.0);
    if (x == 0.0 || x == 1.0) continue;
    const MP v = mp_log(x);
    const bool neg = mp_is_neg(v);
    const double r = mp_round_any(neg ? mp_neg(v) : v, 0);
    tl.check(neg ? -r : r, ref.log(x), x);
  }
  for (int i = 0; i < scaled(2000); ++i) {
    const double x = log_uniform(1e-5, 1e5);
    const double y = uniform(-50.0, 50.0);
    int k;
    const MP s = mp_exp(mp_mul(mp_log(x), mp_from_double(y)), k);
    tp.check(mp_round_any(s, k), ref.pow(x, y), x, y);
  }
}

// The largest relative (or absolute) error of a double-double approximation hi + lo of a function
// over arguments, as a power of two, measured with MPFR at 300 bits.
class ErrorMeter {
 public:
  ErrorMeter() {
    mpfr_inits2(300, exact_, approx_, diff_, static_cast<mpfr_ptr>(nullptr));
    mpfr_init2(arg_, 53);
    mpfr_init2(arg2_, 53);
  }
  ~ErrorMeter() { mpfr_clears(exact_, approx_, diff_, arg_, arg2_, static_cast<mpfr_ptr>(nullptr)); }
  ErrorMeter(const ErrorMeter&) = delete;
  ErrorMeter& operator=(const ErrorMeter&) = delete;

  // log2 of |(hi + lo) - f(x)| / |f(x)| (f(x, y) = x^y when y is given).
  double error(int (*f)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t), double x, tavrin::cr::detail::DD v,
               int scale = 0) {
    mpfr_set_d(arg_, x, MPFR_RNDN);
    f(exact_, arg_, MPFR_RNDN);
    return finish(v, scale);
  }
  // log2 of |(hi + lo) - f(x)|.
  double abs_error(int (*f)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t), double x, tavrin::cr::detail::DD v) {
    mpfr_set_d(arg_, x, MPFR_RNDN);
    f(exact_, arg_, MPFR_RNDN);
    mpfr_set_d(approx_, v.hi, MPFR_RNDN);
    mpfr_add_d(approx_, approx_, v.lo, MPFR_RNDN);
    mpfr_sub(diff_, approx_, exact_, MPFR_RNDN);
    if (mpfr_zero_p(diff_)) return -1000.0;
    long e;
    const double m = mpfr_get_d_2exp(&e, diff_, MPFR_RNDN);
    return static_cast<double>(e) + std::log2(std::fabs(m));
  }
  double pow_error(double x, double y, tavrin::cr::detail::DD v, int scale) {
    mpfr_set_d(arg_, x, MPFR_RNDN);
    mpfr_set_d(arg2_, y, MPFR_RNDN);
    mpfr_pow(exact_, arg_, arg2_, MPFR_RNDN);
    return finish(v, scale);
  }

 private:
  double finish(tavrin::cr::detail::DD v, int scale) {
    mpfr_set_d(approx_, v.hi, MPFR_RNDN);
    mpfr_add_d(approx_, approx_, v.lo, MPFR_RNDN);
    mpfr_mul_2si(approx_, approx_, scale, MPFR_RNDN);
    mpfr_sub(diff_, approx_, exact_, MPFR_RNDN);
    mpfr_div(diff_, diff_, exact_, MPFR_RNDN);
    if (mpfr_zero_p(diff_)) return -1000.0;
    long e;
    const double m = mpfr_get_d_2exp(&e, diff_, MPFR_RNDN);
    return static_cast<double>(e) + std::log2(std::fabs(m));
  }
  mpfr_t exact_, approx_, diff_, arg_, arg2_;
};

// Each kernel's measured error stays below the bound its rounding test assumes, with room to spare:
// the fast kernels are the ones nearly every call ends with, the accurate ones decide the rest.
TEST(CrMath, KernelErrorsWithinTheirBounds) {
  using namespace tavrin::cr::detail;
  ErrorMeter meter;
  double exp_fast_worst = -1000, exp_accurate_worst = -1000, log_fast_worst = -1000,
         log_accurate_worst = -1000;
  double pow_fast_worst = -1000;     // relative to 2^-66 + |y| 2^-66, the rounding test's eps
  double log_for_pow_worst = -1000;  // absolute
  for (int i = 0; i < scaled(100000); ++i) {
    const double x = i % 2 ? uniform(-700.0, 700.0) : uniform(-1.0, 1.0);
    const ExpArg fast = exp_reduce_fast(DD{x, 0.0});
    const ExpArg a = exp_reduce(DD{x, 0.0});
    exp_fast_worst = std::max(exp_fast_worst, meter.error(mpfr_exp, x, exp_fast(fast), fast.scale));
    exp_accurate_worst = std::max(exp_accurate_worst, meter.error(mpfr_exp, x, exp_accurate(a), a.scale));
    const double l = i % 3 == 0 ? 1.0 + uniform(-0.3, 0.3) : log_uniform(1e-300, 1e300);
    if (l == 1.0) continue;
    log_fast_worst = std::max(log_fast_worst, meter.error(mpfr_log, l, log_fast(l)));
    log_accurate_worst = std::max(log_accurate_worst, meter.error(mpfr_log, l, log_accurate(l)));
    log_for_pow_worst = std::max(log_for_pow_worst, meter.abs_error(mpfr_log, l, log_for_pow(l)));
  }
  for (int i = 0; i < scaled(50000); ++i) {
    const double x = log_uniform(1e-5, 1e8);
    const double y = i % 2 ? uniform(-3.0, 3.0) : uniform(-40.0, 40.0);
    const DD l = log_for_pow(x);
    DD yl = two_prod(l.hi, y);
    yl.lo += l.lo * y;
    if (yl.hi > 700.0 || yl.hi < -700.0) continue;
    const ExpArg a = exp_reduce_fast(yl);
    const double err = meter.pow_error(x, y, exp_fast(a), a.scale);
    pow_fast_worst = std::max(pow_fast_worst, err - std::log2(0x1p-66 + std::fabs(y) * 0x1p-66));
  }
  EXPECT_LT(exp_fast_worst, -70.0);
  EXPECT_LT(exp_accurate_worst, -100.0);
  EXPECT_LT(log_fast_worst, -70.0);
  EXPECT_LT(log_accurate_worst, -100.0);
  EXPECT_LT(log_for_pow_worst, -70.0);
  EXPECT_LT(pow_fast_worst, -3.0);
  std::printf(
      "largest errors (log2): exp fast %.1f, accurate %.1f; log fast %.1f, accurate %.1f; "
      "log for pow %.1f absolute; pow fast %.1f below its eps\n",
      exp_fast_worst, exp_accurate_worst, log_fast_worst, log_accurate_worst, log_for_pow_worst,
      -pow_fast_worst);
}

}  // namespace
