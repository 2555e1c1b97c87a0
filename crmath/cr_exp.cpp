// exp, correctly rounded.
//
// Method: x = k ln2/256 + r with k integer and |r| <= 2^-9.5 (ln2/256 in three parts, the first
// with 34 bits so that k times it is exact; x - k * part0 is exact by Sterbenz). Then
// exp(x) = 2^(k div 256) * 2^((k mod 256)/256) * exp(r), the middle factor from a double-double
// table of 256 entries.
// Fast kernel (exp_core.h): exp(r) to degree 6 mostly in double, relative error below 2^-70; Ziv's
// test with eps = 2^-66. Accurate kernel: Taylor series to degree 10, Horner's rule in
// double-double, relative error below 2^-100; eps = 2^-90. When that too lies within eps of a rounding
// boundary, or the result is subnormal, the 352-bit slow path decides. exp x is a double exactly only for x =
// 0.
#include "crmath/crmath.h"
#include "crmath/exp_core.h"

namespace tavrin::cr {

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
  const ExpArg a = exp_reduce_fast(DD{x, 0.0});
  if (a.scale > -1021) {
    // Scaling by 2^scale is exact for a normal result, and overflows to infinity after rounding, as
    // IEEE defines it.
    double out;
    if (round_test(exp_fast(a), 0x1p-66, out) ||
        round_test(exp_accurate(exp_reduce(DD{x, 0.0})), 0x1p-90, out))
      return a.scale > 1023 ? out * pow2(a.scale - 1) * 2.0 : out * pow2(a.scale);
  }
  // Slow path: exp(x) = s * 2^k with s within 2^-340 relative.
  int k;
  const MP s = mp_exp(mp_from_double(x), k);
  return mp_round_any(s, k);
}

}  // namespace tavrin::cr
