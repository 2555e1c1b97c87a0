// The multiprecision slow path of the correctly rounded functions: fixed point with 352 fraction
// bits. It runs only when the double-double result lies too close to a rounding boundary to decide
// (about once in 2^35 calls); then it computes far beyond the hardest known cases of exp and log in
// double precision (which need about 2^-160 relative) and rounds.
#include "crmath/double_double.h"

namespace tavrin::cr::detail {

namespace {

using u32 = std::uint32_t;
using u64 = std::uint64_t;

MP mp_abs(const MP& a) {
  return mp_is_neg(a) ? mp_neg(a) : a;
}

// Index of the highest set bit over the limbs, as the power of two of its weight, or a very small
// number for zero.
int top_bit(const MP& a, int& limb, int& bit) {
  for (int i = 0; i < kLimbs; ++i) {
    if (a.w[i] != 0) {
      int b = 31;
      while (((a.w[i] >> b) & 1U) == 0) --b;
      limb = i;
      bit = b;
      return 32 * (kIntLimbs - 1 - i) + b;
    }
  }
  limb = -1;
  bit = 0;
  return -100000;
}

// The 64 bits of a (non-negative) starting at its highest set bit, and whether any bit below them
// is set.
u64 top64(const MP& a, int limb, int bit, bool& sticky) {
  // Bit position counted from the least significant bit of the last limb.
  const int pos = 32 * (kLimbs - 1 - limb) + bit;
  u64 m = 0;
  for (int k = 0; k < 64; ++k) {
    const int p = pos - k;
    m <<= 1;
    if (p >= 0) m |= (a.w[kLimbs - 1 - p / 32] >> (p % 32)) & 1U;
  }
  sticky = false;
  for (int p = pos - 64; p >= 0 && !sticky; --p) sticky = ((a.w[kLimbs - 1 - p / 32] >> (p % 32)) & 1U) != 0;
  return m;
}

}  // namespace

MP mp_from_int(std::int64_t n) {
  MP r{};
  const u64 u = n < 0 ? static_cast<u64>(0) - static_cast<u64>(n) : static_cast<u64>(n);
  r.w[kIntLimbs - 1] = static_cast<u32>(u);
  r.w[kIntLimbs - 2] = static_cast<u32>(u >> 32);
  return n < 0 ? mp_neg(r) : r;
}

MP mp_from_double(double x) {
  MP r{};
  const u64 b = bits(x);
  const int be = static_cast<int>((b >> 52) & 0x7ff);
  u64 m = b & 0xfffffffffffffULL;
  int e;  // x = m * 2^e
  if (be == 0) {
    e = -1074;
  } else {
    m |= u64{1} << 52;
    e = be - 1075;
  }
  // Place bit j of m at weight 2^(e + j).
  for (int j = 0; j < 53; ++j) {
    if (((m >> j) & 1U) == 0) continue;
    const int w = e + j;  // weight exponent
    const int p = w + kFracBits;
    if (p < 0 || p >= 32 * kLimbs) continue;
    r.w[kLimbs - 1 - p / 32] |= u32{1} << (p % 32);
  }
  return (b >> 63) != 0 ? mp_neg(r) : r;
}

MP mp_add(const MP& a, const MP& b) {
  MP r;
  u64 c = 0;
  for (int i = kLimbs - 1; i >= 0; --i) {
    const u64 s = u64{a.w[i]} + b.w[i] + c;
    r.w[i] = static_cast<u32>(s);
    c = s >> 32;
  }
  return r;
}

MP mp_neg(const MP& a) {
  MP r;
  u64 c = 1;
  for (int i = kLimbs - 1; i >= 0; --i) {
    const u64 s = u64{static_cast<u32>(~a.w[i])} + c;
    r.w[i] = static_cast<u32>(s);
    c = s >> 32;
  }
  return r;
}

MP mp_sub(const MP& a, const MP& b) {
  return mp_add(a, mp_neg(b));
}

bool mp_is_neg(const MP& a) {
  return (a.w[0] >> 31) != 0;
}

MP mp_mul(const MP& a, const MP& b) {
  const bool neg = mp_is_neg(a) != mp_is_neg(b);
  const MP x = mp_abs(a);
  const MP y = mp_abs(b);
  // Full product, least significant limb first.
  u32 prod[2 * kLimbs] = {};
  for (int i = 0; i < kLimbs; ++i) {
    const u64 xi = x.w[kLimbs - 1 - i];
    if (xi == 0) continue;
    u64 c = 0;
    for (int j = 0; j < kLimbs; ++j) {
      const u64 t = xi * y.w[kLimbs - 1 - j] + prod[i + j] + c;
      prod[i + j] = static_cast<u32>(t);
      c = t >> 32;
    }
    for (int k = i + kLimbs; c != 0 && k < 2 * kLimbs; ++k) {
      const u64 t = u64{prod[k]} + c;
      prod[k] = static_cast<u32>(t);
      c = t >> 32;
    }
  }
  // Drop the kFracBits lowest bits (a whole number of limbs).
  const int drop = kLimbs - kIntLimbs;
  MP r;
  for (int i = 0; i < kLimbs; ++i) r.w[kLimbs - 1 - i] = prod[drop + i];
  return neg ? mp_neg(r) : r;
}

MP mp_mul_int(const MP& a, std::int64_t n) {
  return mp_mul(a, mp_from_int(n));
}

MP mp_div_small(const MP& a, u32 d) {
  const bool neg = mp_is_neg(a);
  const MP x = mp_abs(a);
  MP r;
  u64 rem = 0;
  for (int i = 0; i < kLimbs; ++i) {
    const u64 cur = (rem << 32) | x.w[i];
    r.w[i] = static_cast<u32>(cur / d);
    rem = cur % d;
  }
  return neg ? mp_neg(r) : r;
}

MP mp_shift(const MP& a, int k) {
  MP r = a;
  const bool neg = mp_is_neg(a);
  for (; k > 0; --k) {
    u32 c = 0;
    for (int i = kLimbs - 1; i >= 0; --i) {
      const u32 nc = r.w[i] >> 31;
      r.w[i] = (r.w[i] << 1) | c;
      c = nc;
    }
  }
  for (; k < 0; ++k) {
    u32 c = neg ? 1U : 0U;  // arithmetic shift
    for (int i = 0; i < kLimbs; ++i) {
      const u32 nc = r.w[i] & 1U;
      r.w[i] = (r.w[i] >> 1) | (c << 31);
      c = nc;
    }
  }
  return r;
}

MP mp_ulps(u32 n) {
  MP r{};
  r.w[kLimbs - 1] = n;
  return r;
}

double mp_to_double(const MP& a) {
  const bool neg = mp_is_neg(a);
  const MP x = mp_abs(a);
  double s = 0.0;
  // The three leading nonzero limbs are plenty for an estimate.
  int used = 0;
  for (int i = 0; i < kLimbs && used < 3; ++i) {
    if (x.w[i] == 0 && used == 0) continue;
    s += static_cast<double>(x.w[i]) * pow2(32 * (kIntLimbs - 1 - i));
    ++used;
  }
  return neg ? -s : s;
}

double round_bits(u64 m, bool sticky, int e) {
  while ((m >> 63) == 0) {
    m <<= 1;
    --e;
  }
  if (e > 1023) return pow2(1023) * 2.0;  // overflow: +inf
  // Significant bits available at this binade: 53, fewer for subnormal results.
  const int p = e >= -1022 ? 53 : e + 1075;
  if (p <= 0) {
    // Below 2^-1074: the nearest of 0 and 2^-1074 (a tie, exactly 2^-1075, goes to 0).
    if (p == 0 && (m > (u64{1} << 63) || (m == (u64{1} << 63) && sticky))) return pow2(-1074);
    return 0.0;
  }
  const int shift = 64 - p;
  u64 keep = m >> shift;
  const u64 rem = m & ((u64{1} << shift) - 1);
  const u64 half = u64{1} << (shift - 1);
  if (rem > half || (rem == half && (sticky || (keep & 1U) != 0))) ++keep;
  // keep * 2^(e - p + 1), exact unless it overflows (then +inf, as it must).
  const int sc = e - p + 1;
  const double k = static_cast<double>(keep);
  if (sc > 1023) return k * pow2(1023) * pow2(sc - 1023);
  return k * pow2(sc);
}

double mp_round_any(const MP& v, int scale) {
  int limb, bit;
  const int top = top_bit(v, limb, bit);
  if (limb < 0) return 0.0;
  bool sticky;
  const u64 m = top64(v, limb, bit, sticky);
  return round_bits(m, sticky, top + scale);
}

bool mp_round(const MP& v, const MP& err, int scale, double& out) {
  const double a = mp_round_any(mp_sub(v, err), scale);
  const double b = mp_round_any(mp_add(v, err), scale);
  out = b;
  return a == b;
}

MP mp_exp(const MP& a, int& k) {
  // a = k ln2 + r with |r| <= 0.35 (plus a little), then exp(r) by its Taylor series: every term
  // r^n / n! is truncated once by the product and once by the division, so after the ~70 terms the
  // absolute error stays below 2^-343, relative to exp(r) >= 0.7.
  const double ad = mp_to_double(a);
  const double kd = ad * 1.4426950408889634;
  k = static_cast<int>(kd < 0 ? kd - 0.5 : kd + 0.5);
  const MP r = mp_sub(a, mp_mul_int(kMpLn2, k));
  MP sum = mp_from_int(1);
  MP term = sum;
  for (u32 n = 1; n < 200; ++n) {
    term = mp_div_small(mp_mul(term, r), n);
    sum = mp_add(sum, term);
    // Stop once |term| < 2^-340: the rest of the series is smaller still.
    const MP t = mp_abs(term);
    bool small = t.w[kLimbs - 1] < (u32{1} << 12);
    for (int i = 0; i < kLimbs - 1 && small; ++i) small = t.w[i] == 0;
    if (small) break;
  }
  return sum;
}

}  // namespace tavrin::cr::detail
