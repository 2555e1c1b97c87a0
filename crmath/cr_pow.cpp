// pow, correctly rounded.
//
// Method: x^y = exp(y log x). log x as a double-double, times y as a double-double (2^-104), then
// exp of the double-double argument Y (its low part entering the reduction); the absolute error of
// Y becomes relative error of the result. First with the fast kernels of exp_core.h (log 2^-70
// absolute, exp 2^-70: in all below 2^-69.9 + |y| 2^-69.9, Ziv's test with eps = 2^-66 +
// |y| 2^-66), then with
// the accurate ones (log and exp 2^-100: below 2^-100 + |Y| 2^-99.8, eps = 2^-90 + |Y| 2^-95;
// |Y| <= 746 where the result is neither zero nor infinite). Otherwise the 352-bit slow path
// decides: log x to 2^-330, times y (|y| < 2^64 there), exp to 2^-340, so relative 2^-264.
// Results that are exactly a midpoint of two doubles (x^2 with a 27-bit mantissa, x^(1/2) of such a
// square, ...) stay ambiguous at any precision; they are recognised exactly: with x = a 2^p, y =
// M 2^s (a, M odd) and the candidate midpoint b 2^t (b odd), x^y is it exactly when
// a^(M 2^s) = b and p y = t, and since b < 2^54 the powers involved are small (a >= 3 forces
// M 2^s <= 34, and a 2^-s-th root of a 53-bit integer needs 2^-s <= 33), so a short big-integer
// product settles it; ties then go to even. y = 1, 2, -1, 1/2 are single IEEE operations.
// Special values follow C99 Annex F.9.4.4.
#include <cmath>

#include "crmath/crmath.h"
#include "crmath/exp_core.h"

namespace tavrin::cr {

namespace detail {

namespace {

// 0: y not an integer, 1: odd integer, 2: even integer (y finite).
int integer_kind(double y) {
  const std::uint64_t b = bits(y) & 0x7fffffffffffffffULL;
  const int e = static_cast<int>(b >> 52) - 1075;  // y = mantissa * 2^e
  if (b == 0) return 2;
  if (e >= 1) return 2;
  if (e < -52) return 0;
  const std::uint64_t mant = (b & 0xfffffffffffffULL) | (std::uint64_t{1} << 52);
  const std::uint64_t frac_mask = (std::uint64_t{1} << -e) - 1;
  if ((mant & frac_mask) != 0) return 0;
  return ((mant >> -e) & 1U) != 0 ? 1 : 2;
}

// Non-negative big integers of up to 64 limbs of 32 bits, least significant first.
struct Big {
  std::uint32_t w[64];
  int n;
};

Big big_from(std::uint64_t v) {
  Big r{};
  r.w[0] = static_cast<std::uint32_t>(v);
  r.w[1] = static_cast<std::uint32_t>(v >> 32);
  r.n = r.w[1] != 0 ? 2 : 1;
  return r;
}

// r = a * b; false when the product could exceed the 64 limbs.
bool big_mul(const Big& a, const Big& b, Big& r) {
  Big out{};
  out.n = a.n + b.n;
  if (out.n > 64) return false;
  for (int i = 0; i < a.n; ++i) {
    std::uint64_t c = 0;
    for (int j = 0; j < b.n; ++j) {
      const std::uint64_t t = std::uint64_t{a.w[i]} * b.w[j] + out.w[i + j] + c;
      out.w[i + j] = static_cast<std::uint32_t>(t);
      c = t >> 32;
    }
    out.w[i + b.n] = static_cast<std::uint32_t>(c);
  }
  while (out.n > 1 && out.w[out.n - 1] == 0) --out.n;
  r = out;
  return true;
}

bool big_equal(const Big& a, const Big& b) {
  if (a.n != b.n) return false;
  for (int i = 0; i < a.n; ++i)
    if (a.w[i] != b.w[i]) return false;
  return true;
}

// v = odd * 2^shift for a positive finite double, or for a positive integer value.
void odd_part(double v, std::uint64_t& odd, int& shift) {
  const std::uint64_t b = bits(v);
  const int be = static_cast<int>(b >> 52);
  odd = b & 0xfffffffffffffULL;
  shift = be == 0 ? -1074 : be - 1075;
  if (be != 0) odd |= std::uint64_t{1} << 52;
  while ((odd & 1U) == 0) {
    odd >>= 1;
    ++shift;
  }
}

// Whether x^y == b * 2^t exactly (x > 0 finite, y finite nonzero, b odd).
bool is_exact_power(double x, double y, std::uint64_t b, int t) {
  std::uint64_t a, m_abs;
  int p, s;
  odd_part(x, a, p);
  odd_part(y < 0 ? -y : y, m_abs, s);  // |y| = m_abs * 2^s
  // Exponent: p y == t, computed exactly (|p| < 1200, so p y is a double-double exactly).
  const DD py = two_prod(static_cast<double>(p), y);
  if (py.lo != 0.0 || py.hi != static_cast<double>(t)) return false;
  if (a == 1) return b == 1;
  if (y < 0 || b == 1) return false;  // a^(negative) is not an integer > 1; a > 1 gives b > 1
  // a^(m 2^s) == b: for s >= 0 raise a to m 2^s (at most 34), for s < 0 compare a^m with b^(2^-s).
  std::uint64_t power = m_abs;  // the power of a, and of b (1 or 2^-s), on each side
  std::uint64_t b_power = 1;
  if (s >= 0) {
    if (s > 5 || m_abs > 34 || (m_abs << s) > 34) return false;
    power = m_abs << s;
  } else {
    if (s < -5 || m_abs > 34) return false;
    b_power = std::uint64_t{1} << -s;
  }
  Big lhs = big_from(1);
  Big rhs = big_from(1);
  const Big big_a = big_from(a);
  const Big big_b = big_from(b);
  for (std::uint64_t i = 0; i < power; ++i)
    if (!big_mul(lhs, big_a, lhs)) return false;
  for (std::uint64_t i = 0; i < b_power; ++i)
    if (!big_mul(rhs, big_b, rhs)) return false;
  return big_equal(lhs, rhs);
}

// x^y from the fast kernels, given l = log_for_pow(x): false when the rounding test cannot decide or
// the result is subnormal (the accurate kernels and the slow path then take over). Y = y l within
// |y| 2^-70 (log) + 2^-95 (the low part's product and sum) of y log x, and left unnormalised
// (|Y.lo| <= 2^-52 |Y.hi|, which the reduction of exp_reduce_fast allows); exp_fast within 2^-70:
// the result within 2^-69.9 + |y| 2^-69.9 relative, the rounding test's eps 2^-66 + |y| 2^-66.
inline bool pow_from_log(DD l, double y, double& out) {
  DD yl = two_prod(l.hi, y);
  yl.lo += l.lo * y;
  if (yl.hi > 709.79) {  // beyond 2^1024 (1 + 2^-53): overflow
    out = pow2(1023) * 2.0;
    return true;
  }
  if (yl.hi < -746.0) {  // below 2^-1075: rounds to zero
    out = 0.0;
    return true;
  }
  const ExpArg a = exp_reduce_fast(yl);
  if (a.scale <= -1021) return false;
  if (!round_test(exp_fast(a), 0x1p-66 + fabs_(y) * 0x1p-66, out)) return false;
  out = a.scale > 1023 ? out * pow2(a.scale - 1) * 2.0 : out * pow2(a.scale);
  return true;
}

// x^y with the accurate kernels, then the slow path (x > 0 finite, |y| <= 2^64).
[[gnu::noinline]] double pow_accurate(double x, double y) {
  {
    const DD l = log_accurate(x);
    DD yl = two_prod(l.hi, y);
    yl.lo += l.lo * y;
    yl = fast_two_sum(yl.hi, yl.lo);
    if (yl.hi > 709.79) return pow2(1023) * 2.0;
    if (yl.hi < -746.0) return 0.0;
    const ExpArg a = exp_reduce(yl);
    double out;
    if (a.scale > -1021 && round_test(exp_accurate(a), 0x1p-90 + fabs_(yl.hi) * 0x1p-95, out))
      return a.scale > 1023 ? out * pow2(a.scale - 1) * 2.0 : out * pow2(a.scale);
  }
  // Slow path.
  const MP arg = mp_mul(mp_log(x), mp_from_double(y));
  int k;
  const MP s = mp_exp(arg, k);
  double out;
  if (mp_round(s, mp_shift(mp_ulps(1), 88), k, out)) return out;
  // Ambiguous at 2^-264: the exact value may be the midpoint between the two candidates.
  const double lo_d = mp_round_any(mp_sub(s, mp_shift(mp_ulps(1), 88)), k);
  std::uint64_t a_mant;
  int a_exp;
  const std::uint64_t ab = bits(lo_d);
  const int abe = static_cast<int>(ab >> 52);
  a_mant = ab & 0xfffffffffffffULL;
  if (abe != 0) a_mant |= std::uint64_t{1} << 52;
  a_exp = abe == 0 ? -1074 : abe - 1075;     // lo_d = a_mant 2^a_exp
  const std::uint64_t mid = 2 * a_mant + 1;  // midpoint = mid 2^(a_exp - 1)
  if (is_exact_power(x, y, mid, a_exp - 1)) {
    // round_bits wants the value as m 2^(e - 63) with m's top bit anywhere: m = mid.
    return round_bits(mid, false, a_exp - 1 + 63);
  }
  return out;
}

// |log x| >= 2^-54 for x != 1, so |y| > 2^64 makes |y log x| > 746: no finite nonzero result (and
// the exact products need |y| < 2^995).
inline bool huge_exponent(double x, double y, double& out) {
  if (fabs_(y) <= 0x1p64) return false;
  out = (x > 1.0) == (y > 0.0) ? pow2(1023) * 2.0 : 0.0;
  return true;
}

// x^y for x > 0 finite, x != 1, y finite and nonzero.
inline double pow_positive(double x, double y) {
  double out;
  if (huge_exponent(x, y, out)) return out;
  if (pow_from_log(log_for_pow(x), y, out)) return out;
  return pow_accurate(x, y);
}

}  // namespace

}  // namespace detail

double pow(double x, double y) {
  using namespace detail;
  const double inf = pow2(1023) * 2.0;
  // The common case first: x positive and finite, y finite, neither of them special.
  if (x > 0.0 && x < inf && x != 1.0 && fabs_(y) < inf && y != 0.0) {
    if (y == 1.0) return x;
    if (y == 2.0) return x * x;
    if (y == -1.0) return 1.0 / x;
    if (y == 0.5) return std::sqrt(x);
    return pow_positive(x, y);
  }
  if (y == 0.0) return 1.0;
  if (x == 1.0) return 1.0;
  if (x != x || y != y) return x + y;
  const double ax = fabs_(x);
  const double ay = fabs_(y);
  if (ay == inf) {
    if (ax == 1.0) return 1.0;
    return (ax < 1.0) == (y < 0.0) ? inf : 0.0;
  }
  const int kind = integer_kind(y);
  if (x == 0.0) {
    if (y < 0.0) return kind == 1 ? 1.0 / x : inf;
    return kind == 1 ? x : 0.0;
  }
  if (ax == inf) {
    if (x > 0.0) return y < 0.0 ? 0.0 : inf;
    if (y < 0.0) return kind == 1 ? -0.0 : 0.0;
    return kind == 1 ? -inf : inf;
  }
  bool negate = false;
  if (x < 0.0) {
    if (kind == 0) return (x - x) / (x - x);  // NaN
    negate = kind == 1;
  }
  double r;
  if (ax == 1.0) {
    r = 1.0;  // (-1)^integer
  } else if (y == 1.0) {
    r = ax;
  } else if (y == 2.0) {
    r = ax * ax;
  } else if (y == -1.0) {
    r = 1.0 / ax;
  } else if (y == 0.5) {
    r = std::sqrt(ax);
  } else {
    r = pow_positive(ax, y);
  }
  return negate ? -r : r;
}

void pow_pair(double x, double a, double b, double& xa, double& xb) {
  using namespace detail;
  const double inf = pow2(1023) * 2.0;
  if (x > 0.0 && x < inf && x != 1.0 && fabs_(a) < inf && fabs_(b) < inf && a != 0.0 && b != 0.0) {
    double out;
    const bool small = fabs_(a) <= 0x1p64 && fabs_(b) <= 0x1p64;
    if (small) {
      const DD l = log_for_pow(x);
      xa = pow_from_log(l, a, out) ? out : pow_accurate(x, a);
      xb = pow_from_log(l, b, out) ? out : pow_accurate(x, b);
      return;
    }
  }
  xa = pow(x, a);
  xb = pow(x, b);
}

}  // namespace tavrin::cr
