// The double-double kernels shared by exp, log and pow (internal to crmath). Each function first
// tries a fast kernel (relative error about 2^-70) with Ziv's rounding test, then an
// accurate one (below 2^-100), then the multiprecision slow path.
#pragma once

#include "crmath/double_double.h"
#include "crmath/tables.h"

namespace tavrin::cr::detail {

// x = k ln2/256 + r: exp(x) = 2^scale * t * exp(r), t = 2^((k mod 256)/256) from a double-double
// table (relative error below 2^-106), |r.hi| <= 2^-9.5 (plus a little). k times the 34-bit first
// part of ln2/256 is exact, and so is the subtraction from x.hi (Sterbenz).
struct ExpArg {
  DD r;
  DD t;
  int scale;
};

inline double exp_reduce_start(double x, int& k, ExpArg& a) {
  constexpr double kInvLn2By256 = 0x1.71547652b82fep+8;  // 256 / ln2 (its rounding is harmless)
  constexpr double kShifter = 0x1.8p52;
  // x 256/ln2 + 1.5 2^52 has the nearest integer k in the low bits of its significand (|k| < 2^31),
  // so the table index comes from the bits while kf = k waits for no conversion.
  const double shifted = x * kInvLn2By256 + kShifter;
  const double kf = shifted - kShifter;
  k = static_cast<std::int32_t>(static_cast<std::uint32_t>(bits(shifted)));
  const int j = k & 255;
  a.t = kExp2Table[j];
  a.scale = (k - j) / 256;
  return kf;
}

// For the fast kernel: r within 2^-77 of x.hi + x.lo - k ln2/256. x.lo (below 2^-42 for |x| < 2^10
// and |x.lo| <= 2^-52 |x.hi|) and k times the second part (below 2^-25.7) are summed in one double
// (two roundings, at most 2^-79.7 and 2^-78.6); its sum with the exact x.hi - k part0 is taken by the
// two-sum, whose low part, with k times the third part added, needs no renormalisation: r.hi is ready one
// addition after the products.
inline ExpArg exp_reduce_fast(DD x) {
  ExpArg a;
  int k;
  const double kf = exp_reduce_start(x.hi, k, a);
  const double r0 = x.hi - kf * kExpLn2By256[0];
  a.r = two_sum(r0, x.lo - kf * kExpLn2By256[1]);
  a.r.lo -= kf * kExpLn2By256[2];
  return a;
}

// For the accurate kernel: r within 2^-100 (the product with the second part exact by Dekker).
inline ExpArg exp_reduce(DD x) {
  ExpArg a;
  int k;
  const double kf = exp_reduce_start(x.hi, k, a);
  const double r0 = x.hi - kf * kExpLn2By256[0];
  const DD p = two_prod(kf, kExpLn2By256[1]);
  a.r = two_sum(r0, -p.hi);
  a.r.lo += (x.lo - p.lo) - kf * kExpLn2By256[2];
  a.r = fast_two_sum(a.r.hi, a.r.lo);
  return a;
}

// exp(x) / 2^scale, relative error below 2^-70, from exp_reduce_fast: exp(r) = 1 + r.hi + s with
// s = r.hi^2 (1/2 + ... + r.hi^4/720) + r.lo in double (roundings 2^-72 each, truncation 2^-79,
// r.lo r.hi 2^-77), and the product with t keeping t.hi * r.hi exact. The polynomial goes by
// Estrin's scheme (three short chains side by side instead of one of five steps); t.hi in [1, 2)
// exceeds |t.hi r.hi| <= 2^-8.4, so their sum needs only the fast two-sum.
inline DD exp_fast(const ExpArg& a) {
  const double h = a.r.hi;
  const double h2 = h * h;
  const double q = (0.5 + h * (1.0 / 6.0)) + h2 * ((1.0 / 24.0 + h * (1.0 / 120.0)) + h2 * (1.0 / 720.0));
  const double s = h2 * q + a.r.lo;
  const DD p = two_prod(a.t.hi, h);
  const DD u = fast_two_sum(a.t.hi, p.hi);
  const double lo = u.lo + (p.lo + (a.t.hi * s + a.t.lo * (1.0 + h)));
  // Left unnormalised (|lo| < 2^-19 u.hi): the rounding test adds lo -+ eps u.hi to u.hi, and the
  // rounding of that inner sum (below 2^-72 u.hi) stays far inside the tests' eps of 2^-66 and more.
  return {u.hi, lo};
}

// exp(x) / 2^scale, relative error below 2^-100, from exp_reduce: exp(r.hi) by its Taylor series to
// degree 10 (truncation 2^-119), degrees 6 to 10 in double (2^-113), the rest by Horner's rule in
// double-double (6 steps of 2^-104), times (1 + r.lo) (2^-124), times t (2^-103).
inline DD exp_accurate(const ExpArg& a) {
  const double h = a.r.hi;
  const double q =
      1.0 / 720.0 + h * (1.0 / 5040.0 + h * (1.0 / 40320.0 + h * (1.0 / 362880.0 + h / 3628800.0)));
  DD e = add_fast(DD{q * h, 0.0}, kInverseFactorial[5]);
  for (int n = 4; n >= 0; --n) e = add_fast(mul(e, h), kInverseFactorial[n]);
  e = add_fast(e, DD{e.hi * a.r.lo, 0.0});
  return mul(a.t, e);
}

// x = 2^e m, m in [2^-1/2, 2^1/2), for a positive finite x (subnormal included).
inline double log_split(double x, int& e) {
  std::uint64_t b = bits(x);
  e = 0;
  if ((b >> 52) == 0) {  // subnormal
    b = bits(x * 0x1p54);
    e = -54;
  }
  e += static_cast<int>(b >> 52) - 1023;
  std::uint64_t mb = (b & 0xfffffffffffffULL) | 0x3ff0000000000000ULL;
  if ((b & 0xfffffffffffffULL) > 0x6a09e667f3bccULL) {  // m > 2^1/2: halve it
    mb -= std::uint64_t{1} << 52;
    ++e;
  }
  return from_bits(mb);
}

// p + err == a * c exactly when c has at most 26 significant bits: Dekker's product with c as its
// own upper half (a lower half of zero), so only a is split.
inline DD two_prod_26(double a, double c) {
  const double p = a * c;
  double ah, al;
  split(a, ah, al);
  return {p, (ah * c - p) + al * c};
}

// m c_i = 1 + z exactly: z = zh + zl with zh = p.hi - 1 (exact by Sterbenz), zl = p.lo.
struct LogArg {
  double zh;
  double zl;
  const LogEntry* entry;
};

// i = round((m - 1) 512) from the bits of m (halves rounded up): with m = M 2^-53, M an integer
// below 2^54, (m - 1) 512 = (M - 2^53) 2^-44.
inline LogArg log_reduce(double m) {
  const std::uint64_t mb = bits(m);
  const std::uint64_t big = ((mb & 0xfffffffffffffULL) | (std::uint64_t{1} << 52)) << ((mb >> 52) - 0x3fe);
  const auto i = static_cast<int>(
      static_cast<std::int64_t>(big - (std::uint64_t{1} << 53) + (std::uint64_t{1} << 43)) >> 44);
  LogArg a;
  a.entry = &kLogTable[i - kLogIndexMin];
  const DD p = two_prod_26(m, a.entry->c);
  a.zh = p.hi - 1.0;
  a.zl = p.lo;
  return a;
}

// log x, relative error below 2^-70 (|log x| >= 2^-10.6 unless e = 0 and c = 1, where the result
// is z's own logarithm and the error is relative to it): log(1 + z) = zh - zh^2/2 + zh^3 (1/3 - ...
// - zh^5/8) + zl (1 - zh + zh^2), zh^2 exact by Dekker's product (truncation 2^-88, the double
// polynomial by Estrin's scheme 2^-80, zl's series 2^-82); e ln2 - log c, zh and -zh^2/2 summed
// exactly, the small terms in one double (2^-80 relative to the result). The sums need only the
// fast two-sum: e ln2 - log c is zero or at least log(1 + 1/512) > 2^-9.01 in magnitude, above
// |zh| <= 2^-9.49, and with zh added still above 2^-11 > zh^2/2.
inline DD log_fast(double x) {
  int e;
  const double m = log_split(x, e);
  const LogArg a = log_reduce(m);
  const double h = a.zh;
  const DD sq = two_prod(h, h);
  const double p =
      (1.0 / 3.0 + h * (-0.25)) + sq.hi * ((0.2 + h * (-1.0 / 6.0)) + sq.hi * (1.0 / 7.0 + h * (-0.125)));
  const double t3 = h * sq.hi * p;
  const double ed = static_cast<double>(e);
  const DD s1 = two_sum(ed * kLn2[0], a.entry->minus_log.hi);
  const DD s2 = fast_two_sum(s1.hi, h);
  const DD s3 = fast_two_sum(s2.hi, -0.5 * sq.hi);
  const double lo = (s1.lo + s2.lo + s3.lo) + (a.entry->minus_log.lo + ed * kLn2[1]) +
                    ((t3 - 0.5 * sq.lo) + a.zl * (1.0 - h * (1.0 - h)) + ed * kLn2[2]);
  return fast_two_sum(s3.hi, lo);
}

// log x for pow, where only the absolute error counts (it becomes the relative error of x^y once
// multiplied by y): hi + lo within 2^-70 of log x. As log_fast, but zh^2 in plain double (2^-73
// after halving) and one sum fewer. The errors: the roundings of the sum lo, at most five of 2^-73
// (its terms stay below 2^-19.9), the square 2^-73, the polynomial 2^-80, zl's series 2^-82,
// truncation 2^-88. The last two-sum is exact (|lo| < |s2.hi| as for log_fast's sums), so that the
// exponents of a pair of powers share it.
inline DD log_for_pow(double x) {
  int e;
  const double m = log_split(x, e);
  const LogArg a = log_reduce(m);
  const double h = a.zh;
  const double h2 = h * h;
  const double p =
      (1.0 / 3.0 + h * (-0.25)) + h2 * ((0.2 + h * (-1.0 / 6.0)) + h2 * (1.0 / 7.0 + h * (-0.125)));
  const double ed = static_cast<double>(e);
  const DD s1 = two_sum(ed * kLn2[0], a.entry->minus_log.hi);
  const DD s2 = fast_two_sum(s1.hi, h);
  const double lo = (s1.lo + s2.lo) + (a.entry->minus_log.lo + ed * kLn2[1]) +
                    ((h * h2 * p - 0.5 * h2) + a.zl * (1.0 - h * (1.0 - h)) + ed * kLn2[2]);
  return fast_two_sum(s2.hi, lo);
}

// log x, relative error below 2^-100 (cr_log.cpp).
DD log_accurate(double x);

}  // namespace tavrin::cr::detail
