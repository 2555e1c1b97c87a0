// exp, correctly rounded.
//
// Method: x = k ln2/128 + r with k integer and |r| <= ln2/256 (ln2/128 in three parts, the first
// with 35 bits so that k times it is exact; x - k * part0 is exact by Sterbenz). Then
// exp(x) = 2^(k div 128) * 2^((k mod 128)/128) * exp(r), the middle factor from a double-double
// table, exp(r) from its Taylor series to degree 10 (truncation below 2^-119): the terms from r^6
// on in double, the rest by Horner's rule in double-double. The low part of r enters as
// exp(r_hi) * (1 + r_lo) (error below 2^-124).
// Error bound: below 2^-100 relative (reduction 2^-118, series and Horner steps 7 * 2^-104, table
// 2^-106, last product 2^-103). Ziv's test rounds with eps = 2^-90; when the double-double value
// lies within that of a rounding boundary, or the result is subnormal, the 352-bit slow path
// decides.
#include "crmath/crmath.h"
#include "crmath/exp_core.h"
#include "crmath/tables.h"

namespace tavrin::cr {

namespace detail {

DD exp_core(DD x, int& scale) {
  constexpr double kInvLn2By128 = 0x1.71547652b82fep+7;  // 128 / ln2 (rounding is harmless)
  constexpr double kShifter = 0x1.8p52;
  const double kf = (x.hi * kInvLn2By128 + kShifter) - kShifter;  // nearest integer, even on ties
  const int k = static_cast<int>(kf);
  const double r0 = x.hi - kf * kExpLn2By128[0];  // both steps exact
  const DD p = two_prod(kf, kExpLn2By128[1]);
  DD r = two_sum(r0, -p.hi);
  r.lo += (x.lo - p.lo) - kf * kExpLn2By128[2];
  r = fast_two_sum(r.hi, r.lo);

  const double h = r.hi;
  double q = 1.0 / 3628800.0;  // 1/10!
  q = q * h + 1.0 / 362880.0;
  q = q * h + 1.0 / 40320.0;
  q = q * h + 1.0 / 5040.0;
  q = q * h + 1.0 / 720.0;
  DD a = add_fast(DD{q * h, 0.0}, kInverseFactorial[5]);
  for (int n = 4; n >= 0; --n) a = add_fast(mul(a, h), kInverseFactorial[n]);
  a = add_fast(a, DD{a.hi * r.lo, 0.0});

  const int j = k & 127;
  scale = (k - j) / 128;
  return mul(kExp2Table[j], a);
}

MP mp_exp_of_double(double x, int& k) {
  return mp_exp(mp_from_double(x), k);
}

}  // namespace detail

double exp(double x) {
  using namespace detail;
  const std::uint64_t ax = bits(x) & 0x7fffffffffffffffULL;
  if (ax >= 0x7ff0000000000000ULL) {  // infinity or NaN
    if (ax > 0x7ff0000000000000ULL) return x + x;
    return (bits(x) >> 63) != 0 ? 0.0 : x;
  }
  if (ax < 0x3c30000000000000ULL) return 1.0 + x;  // |x| < 2^-60: 1 is nearest, x + 1 rounds to it
  if (x > 709.79) return pow2(1023) * 2.0;         // exp(x) > 2^1024 (1 + 2^-53): overflow
  if (x < -746.0) return 0.0;                      // exp(x) < 2^-1075: rounds to zero
  int scale;
  const DD r = exp_core(DD{x, 0.0}, scale);
  if (scale > -1021) {
    double out;
    if (round_test(r, 0x1p-90, out)) {
      // Exact scaling (a normal result) or overflow to infinity after rounding, as IEEE defines it.
      return scale > 1023 ? out * pow2(scale - 1) * 2.0 : out * pow2(scale);
    }
  }
  // Slow path: exp(x) = s * 2^k with s within 2^-340 relative.
  int k;
  const MP s = mp_exp_of_double(x, k);
  return mp_round_any(s, k);
}

}  // namespace tavrin::cr
