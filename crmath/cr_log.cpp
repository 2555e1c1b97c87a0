// log, correctly rounded.
//
// Method: x = 2^e m with m in [2^-1/2, 2^1/2); c = 1/(1 + i/512) rounded to 26 bits from a table,
// i = round((m-1) 512), so that z = m c - 1 (exact as a double-double by Dekker's product;
// Sterbenz for the subtraction) has |z| <= 2^-9.5 (1 + 2^-16): 2^-10 / (1 + i/512) from the index,
// and 2^-26 from the 26-bit c. For i = 0, c = 1 and |z| <= 2^-10: the result is z's own logarithm,
// so results near zero keep their relative accuracy. log x = e ln2 - log c + log(1 + z), -log c
// tabulated as a double-double.
// Fast kernel (exp_core.h): relative error below 2^-70, Ziv's test with eps = 2^-64.
// Accurate kernel: log(1 + z) by its series to degree 12 (truncation below 2^-117 relative), the
// terms from z^6 on in double, the rest by Horner's rule in double-double, the low part of z as
// z_lo / (1 + z_hi): relative error below 2^-100, Ziv's test with eps = 2^-90.
// Otherwise the 352-bit slow path (Newton's iteration on exp) decides. log x is never a double
// exactly except for x = 1.
#include "crmath/crmath.h"
#include "crmath/exp_core.h"
#include "crmath/tables.h"

namespace tavrin::cr {

namespace detail {

namespace {

DD log_reduced(double m, int e) {
  const LogArg arg = log_reduce(m);
  const LogEntry& entry = *arg.entry;
  const DD z = two_sum(arg.zh, arg.zl);
  const double h = z.hi;

  double q = -1.0 / 12.0;
  q = q * h + 1.0 / 11.0;
  q = q * h - 1.0 / 10.0;
  q = q * h + 1.0 / 9.0;
  q = q * h - 1.0 / 8.0;
  q = q * h + 1.0 / 7.0;
  q = q * h - 1.0 / 6.0;
  DD a = add_fast(DD{q * h, 0.0}, kInverse[5]);
  a = add_fast(mul(a, h), DD{-kInverse[4].hi, -kInverse[4].lo});
  a = add_fast(mul(a, h), kInverse[3]);
  a = add_fast(mul(a, h), DD{-0.5, 0.0});
  a = add_fast(mul(a, h), DD{1.0, 0.0});
  DD l = mul(a, h);
  l = add(l, z.lo / (1.0 + h));

  const double ed = static_cast<double>(e);
  DD r = two_sum(ed * kLn2[0], entry.minus_log.hi);
  r.lo += entry.minus_log.lo;
  r = fast_two_sum(r.hi, r.lo);
  r = add(r, two_prod(ed, kLn2[1]));
  r = add(r, l);
  r.lo += ed * kLn2[2];
  return fast_two_sum(r.hi, r.lo);
}

}  // namespace

DD log_accurate(double x) {
  int e;
  const double m = log_split(x, e);
  return log_reduced(m, e);
}

MP mp_log(double x) {
  // log m by Newton's iteration t <- t + m exp(-t) - 1 from the double-double value (error below
  // 2^-99): each step squares the error (halved), so two steps reach the working precision; a third
  // one is for margin. Then e ln2 is added.
  int e;
  const double m = log_split(x, e);
  const DD t0 = log_reduced(m, 0);
  MP t = mp_add(mp_from_double(t0.hi), mp_from_double(t0.lo));
  const MP mm = mp_from_double(m);
  const MP one = mp_from_int(1);
  for (int step = 0; step < 3; ++step) {
    int k;
    const MP s = mp_exp(mp_neg(t), k);
    t = mp_add(t, mp_sub(mp_shift(mp_mul(mm, s), k), one));
  }
  return mp_add(t, mp_mul_int(kMpLn2, e));
}

}  // namespace detail

double log(double x) {
  using namespace detail;
  const std::uint64_t b = bits(x);
  if (b >= 0x7ff0000000000000ULL || b == 0) {  // negative, zero, infinity or NaN
    if (x != x) return x + x;
    if (x == 0.0) return -pow2(1023) * 2.0;    // -inf
    if (b == 0x7ff0000000000000ULL) return x;  // +inf
    return (x - x) / (x - x);                  // negative: NaN
  }
  if (x == 1.0) return 0.0;
  double out;
  if (round_test(log_fast(x), 0x1p-64, out)) return out;
  if (round_test(log_accurate(x), 0x1p-90, out)) return out;
  const MP v = mp_log(x);
  const bool neg = mp_is_neg(v);
  mp_round(neg ? mp_neg(v) : v, mp_ulps(1U << 22), 0, out);
  return neg ? -out : out;
}

}  // namespace tavrin::cr
