// Double-double arithmetic without fused multiply-add, and the multiprecision slow path shared by
// the correctly rounded functions (internal to crmath).
//
// A double-double hi + lo holds about 106 bits. Exact products come from Veltkamp splitting (a
// double splits into two halves of 26 bits whose products are exact) and Dekker's product; exact
// sums from Knuth's two-sum. All of it assumes round-to-nearest double arithmetic with no
// contraction and no extended precision.
#pragma once

#include <cstdint>
#include <cstring>

namespace tavrin::cr::detail {

struct DD {
  double hi;
  double lo;
};

inline std::uint64_t bits(double x) {
  std::uint64_t u;
  std::memcpy(&u, &x, sizeof u);
  return u;
}

inline double from_bits(std::uint64_t u) {
  double x;
  std::memcpy(&x, &u, sizeof x);
  return x;
}

inline double fabs_(double x) {
  return from_bits(bits(x) & 0x7fffffffffffffffULL);
}

// 2^e for -1074 <= e <= 1023, exactly.
inline double pow2(int e) {
  if (e >= -1022) return from_bits(static_cast<std::uint64_t>(e + 1023) << 52);
  return from_bits(std::uint64_t{1} << (e + 1074));
}

// s + err == a + b exactly (any magnitudes).
inline DD two_sum(double a, double b) {
  const double s = a + b;
  const double bb = s - a;
  const double err = (a - (s - bb)) + (b - bb);
  return {s, err};
}

// s + err == a + b exactly, for |a| >= |b| or a == 0.
inline DD fast_two_sum(double a, double b) {
  const double s = a + b;
  return {s, b - (s - a)};
}

// hi + lo == a, each with at most 26 significant bits (|a| < 2^995).
inline void split(double a, double& hi, double& lo) {
  const double c = 134217729.0 * a;  // 2^27 + 1
  hi = c - (c - a);
  lo = a - hi;
}

// p + err == a * b exactly (no overflow or underflow of the partial products).
inline DD two_prod(double a, double b) {
  const double p = a * b;
  double ah, al, bh, bl;
  split(a, ah, al);
  split(b, bh, bl);
  const double err = ((ah * bh - p) + ah * bl + al * bh) + al * bl;
  return {p, err};
}

// Double-double times double: relative error below 2^-104.
inline DD mul(DD a, double b) {
  DD p = two_prod(a.hi, b);
  p.lo += a.lo * b;
  return fast_two_sum(p.hi, p.lo);
}

// Double-double times double-double: relative error below 2^-103.
inline DD mul(DD a, DD b) {
  DD p = two_prod(a.hi, b.hi);
  p.lo += a.hi * b.lo + a.lo * b.hi;
  return fast_two_sum(p.hi, p.lo);
}

// Double-double sum: error below 2^-104 of |a| + |b| (the accurate variant).
inline DD add(DD a, DD b) {
  DD s = two_sum(a.hi, b.hi);
  const DD t = two_sum(a.lo, b.lo);
  s.lo += t.hi;
  s = fast_two_sum(s.hi, s.lo);
  s.lo += t.lo;
  return fast_two_sum(s.hi, s.lo);
}

// Double-double sum when no cancellation can occur (same signs, or |b| << |a|): relative error
// below 2^-104.
inline DD add_fast(DD a, DD b) {
  DD s = two_sum(a.hi, b.hi);
  s.lo += a.lo + b.lo;
  return fast_two_sum(s.hi, s.lo);
}

inline DD add(DD a, double b) {
  DD s = two_sum(a.hi, b);
  s.lo += a.lo;
  return fast_two_sum(s.hi, s.lo);
}

// Ziv's rounding test: the double nearest to hi + lo is the double nearest to every value within
// eps * |hi| of it. Returns false when the two ends round differently (the slow path decides).
inline bool round_test(DD r, double eps, double& out) {
  const double e = eps * fabs_(r.hi);
  const double a = r.hi + (r.lo - e);
  const double b = r.hi + (r.lo + e);
  if (a != b) return false;
  out = a;
  return true;
}

// Fixed-point multiprecision number in two's complement: kLimbs 32-bit limbs, most significant
// first, the first kIntLimbs of them the integer part (range +-2^95), then 352 fraction bits.
// Slow but simple, with no 128-bit integer so that it compiles for 32-bit targets as well.
constexpr int kLimbs = 14;
constexpr int kIntLimbs = 3;
constexpr int kFracBits = 32 * (kLimbs - kIntLimbs);

struct MP {
  std::uint32_t w[kLimbs];
};

MP mp_from_double(double x);  // exact for |x| < 2^95 down to 2^-352, finer bits truncated
MP mp_from_int(std::int64_t n);
MP mp_add(const MP& a, const MP& b);
MP mp_sub(const MP& a, const MP& b);
MP mp_neg(const MP& a);
bool mp_is_neg(const MP& a);
MP mp_mul(const MP& a, const MP& b);  // truncation error below 2^-350
MP mp_mul_int(const MP& a, std::int64_t n);
MP mp_div_small(const MP& a, std::uint32_t d);  // truncation error below 2^-351
MP mp_shift(const MP& a, int k);                // times 2^k, |k| small
MP mp_ulps(std::uint32_t n);                    // n * 2^-352
double mp_to_double(const MP& a);               // approximate (truncated)
extern const MP kMpLn2;                         // ln 2 within 2^-352 (tables.cpp)

// exp(a) = s * 2^k with s in [0.7, 1.42], relative error of s below 2^-340 for |a| < 760.
MP mp_exp(const MP& a, int& k);
// log(x) for a positive finite double, absolute error below 2^-330.
MP mp_log(double x);

// The double nearest to v * 2^scale (v > 0), with subnormal results and overflow to infinity, or
// when v - err and v + err round differently, false.
bool mp_round(const MP& v, const MP& err, int scale, double& out);
// The double nearest to v * 2^scale regardless (v > 0).
double mp_round_any(const MP& v, int scale);

// The double nearest to m * 2^(e - 63) (m != 0, taken as 64-bit unsigned with its top bit at any
// position) with `sticky` when nonzero bits follow m, ties to even, subnormal and overflow handled.
double round_bits(std::uint64_t m, bool sticky, int e);

}  // namespace tavrin::cr::detail
