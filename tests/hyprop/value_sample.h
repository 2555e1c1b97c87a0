// A sample of exported values over the library's range, for the check that the routines keep their
// results bit for bit (value_sample_test.cpp) and the tool that writes the committed sample
// (value_sample_write.cpp).
//
// Each row is one state (p, T) drawn from a fixed pseudo-random sequence, with the results there in Pa,
// K and per-kilogram units of: the ten exported properties of (p, T), the six inverse routines fed with
// the state's own h, s, u and v, and the five dimensionless combinations at the state's tau and delta.
// The sample file holds one row per line: p, T and the results in the order of kColumns, every double
// as the 16 hexadecimal digits of its IEEE-754 bit pattern.
#pragma once

#include <array>
#include <cstdint>

#include "hyprop/constants.h"
#include "hyprop/explicit_correlations.h"
#include "hyprop/family.h"
#include "hyprop/helmholtz_energy.h"
#include "hyprop/units_and_messages.h"

namespace hyprop::sample {

inline constexpr std::array<const char*, 21> kColumns = {
    "DALMPT", "DAMUPT", "DBPPT", "DCPPT", "DCVPT", "DHPT",       "DSPT",
    "DUPT",   "DVPT",   "DWPT",  "DTPH",  "DTPS",  "DTPV",       "DTUV",
    "DPUV",   "DPTV",   "f__h",  "f__s",  "f__cv", "f__phi_r_d", "f__phi_r_td"};

struct Row {
  double p = 0.0;
  double T = 0.0;
  std::array<double, kColumns.size()> values{};
};

// splitmix64: a small generator with the same sequence on every platform.
class Sequence {
 public:
  explicit Sequence(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
  // Uniform on [0, 1), 53 random bits.
  double uniform() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }

 private:
  std::uint64_t state_;
};

// The next state: a pressure log-uniform by decades from 1 Pa to 2 GPa (one in a hundred exactly pc),
// a temperature between the melting temperature at that pressure and 1000 K: for half of the states
// uniform over that range, for the other half within 60 K of the melting line, where the liquid, the
// saturation line and the critical region lie.
inline Row next_state(Sequence& seq) {
  constexpr double kDecades[9] = {1.0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};
  Row r;
  r.p = (1.0 + 9.0 * seq.uniform()) * kDecades[seq.next() % 9];
  if (seq.next() % 100 == 0) r.p = F_PCRIT();
  if (r.p > F_PMAX()) r.p = F_PMAX();
  const double Tm = F_TM_P(r.p);
  const double Tmax = seq.next() % 2 == 0 ? F_TMAX() : (Tm + 60.0 < F_TMAX() ? Tm + 60.0 : F_TMAX());
  r.T = Tm + (Tmax - Tm) * seq.uniform();
  return r;
}

// The results at r.p, r.T (UNIT_PT = 0 and UNIT_A = 1 must be set: Pa, K, per kilogram).
inline void compute(Row& r) {
  const double p = r.p, T = r.T;
  const double h = DHPT(p, T), s = DSPT(p, T), u = DUPT(p, T), v = DVPT(p, T);
  const double tau = f_tau(T);
  const double delta = f_delta(v * F_MW() * 0.001);
  r.values = {DALMPT(p, T),
              DAMUPT(p, T),
              DBPPT(p, T),
              DCPPT(p, T),
              DCVPT(p, T),
              h,
              s,
              u,
              v,
              DWPT(p, T),
              DTPH(p, h),
              DTPS(p, s),
              DTPV(p, v),
              DTUV(u, v),
              DPUV(u, v),
              DPTV(T, v),
              f_h(tau, delta),
              f_s(tau, delta),
              f_cv(tau, delta),
              f_phi_r_d(tau, delta),
              f_phi_r_td(tau, delta)};
}

// The seed of the committed sample.
inline constexpr std::uint64_t kSeed = 20261213;

}  // namespace hyprop::sample
