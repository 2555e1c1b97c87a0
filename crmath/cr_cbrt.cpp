// cbrt, correctly rounded.
//
// Method: |x| = 2^(3q) m with m in [1, 8); a chord per octave of m gives cbrt(m) within 1.5 %, four
// Newton steps in double bring it to about 2^-52; one more Newton step in double-double (y^3 from
// Dekker's exact product, the correction (y^3 - m) / (3 y^2) in double) leaves a relative error
// below 2^-100 (quadratic term 2^-102, y^3 and the correction 2^-103 each). Ziv's test rounds with
// eps = 2^-90; otherwise the 352-bit slow path (Newton's iteration for m^(-1/3), which needs no
// division) decides. The cube root of a double is never a midpoint of two doubles (a 54-bit odd
// mantissa cubed has more than 53 bits), and exact cube roots pass the test, so no exact-case check
// is needed.
#include "crmath/crmath.h"
#include "crmath/double_double.h"

namespace tavrin::cr {

double cbrt(double x) {
  using namespace detail;
  std::uint64_t b = bits(x);
  const std::uint64_t sign = b & 0x8000000000000000ULL;
  b ^= sign;
  if (b >= 0x7ff0000000000000ULL || b == 0) return x + x;  // NaN, infinity or zero
  int q_extra = 0;
  if ((b >> 52) == 0) {  // subnormal: times 2^54, cube root times 2^18
    b = bits(from_bits(b) * 0x1p54);
    q_extra = -18;
  }
  const int e = static_cast<int>(b >> 52) - 1023;
  const int q = (e >= 0 ? e : e - 2) / 3;  // floor(e / 3)
  const int r = e - 3 * q;
  const double m = from_bits((b & 0xfffffffffffffULL) | 0x3ff0000000000000ULL) * static_cast<double>(1 << r);

  static constexpr double kBase[3] = {1.0, 2.0, 4.0};
  static constexpr double kRoot[3] = {1.0, 1.2599210498948732, 1.5874010519681994};
  static constexpr double kSlope[3] = {0.2599210498948732, 0.1637400010366631, 0.1031497370079502};
  double y = kRoot[r] + (m - kBase[r]) * kSlope[r];
  for (int i = 0; i < 4; ++i) y = (2.0 * y + m / (y * y)) / 3.0;

  const DD y3 = mul(two_prod(y, y), y);
  const DD res = add(y3, -m);
  const double corr = res.hi / (3.0 * y * y);
  const DD root = two_sum(y, -corr);
  const int scale = q + q_extra;
  double out;
  if (!round_test(root, 0x1p-90, out)) {
    // Slow path: z = m^(-1/3) by z <- z + z (1 - m z^3) / 3 from 1/y (error 2^-52), the error
    // squared (tripled) each step: four steps reach the working precision. Then cbrt(m) = m z^2.
    const MP mm = mp_from_double(m);
    const MP one = mp_from_int(1);
    MP z = mp_from_double(1.0 / root.hi);
    for (int i = 0; i < 5; ++i) {
      const MP z3 = mp_mul(mp_mul(z, z), z);
      z = mp_add(z, mp_div_small(mp_mul(z, mp_sub(one, mp_mul(mm, z3))), 3));
    }
    const MP v = mp_mul(mm, mp_mul(z, z));
    mp_round(v, mp_ulps(1U << 30), scale, out);
    return sign != 0 ? -out : out;
  }
  out *= pow2(scale);
  return sign != 0 ? -out : out;
}

}  // namespace tavrin::cr
