// Exported routines called through the shared library (Pa and K, J/kg), as an outside program calls
// them: each routine at a supercritical state (300 K, 70 MPa) and a cold one (233.15 K, 35 MPa), the
// inverse routines from that state's own h, s, u and v; and DHPT, DVPT, DTPH cycling over a small set
// of gas and liquid states so that no single state is favoured.
#include <benchmark/benchmark.h>

#include <array>
#include <cstddef>

#include "hyprop/hyprop.h"

namespace {

using PairRoutine = double (*)(double, double);

struct State {
  double p;  // Pa
  double T;  // K
};

constexpr State kHot = {70.0e6, 300.0};
constexpr State kCold = {35.0e6, 233.15};

void use_pascal_and_kelvin() {
  KPAMES(0, 0);
}

void report(benchmark::State& state, double last) {
  if (!(last > -1.0e9)) state.SkipWithError("the routine reported a failure");
  state.SetItemsProcessed(state.iterations());
}

// One routine at one state: (p, T) for the properties of (p, T).
void at_state(benchmark::State& state, PairRoutine routine, State s) {
  use_pascal_and_kelvin();
  double x = 0.0;
  for (auto _ : state) {
    x = routine(s.p, s.T);
    benchmark::DoNotOptimize(x);
  }
  report(state, x);
}

// Temperature from (p, y) with y = forward(p, T) of the same state.
void inverse_at_state(benchmark::State& state, PairRoutine routine, PairRoutine forward, State s) {
  use_pascal_and_kelvin();
  const double y = forward(s.p, s.T);
  double x = 0.0;
  for (auto _ : state) {
    x = routine(s.p, y);
    benchmark::DoNotOptimize(x);
  }
  report(state, x);
}

// Temperature from the state's own (u, v).
void dtuv_at_state(benchmark::State& state, State s) {
  use_pascal_and_kelvin();
  const double u = DUPT(s.p, s.T);
  const double v = DVPT(s.p, s.T);
  double x = 0.0;
  for (auto _ : state) {
    x = DTUV(u, v);
    benchmark::DoNotOptimize(x);
  }
  report(state, x);
}

BENCHMARK_CAPTURE(at_state, DHPT_300K_70MPa, DHPT, kHot);
BENCHMARK_CAPTURE(at_state, DHPT_233K_35MPa, DHPT, kCold);
BENCHMARK_CAPTURE(at_state, DVPT_300K_70MPa, DVPT, kHot);
BENCHMARK_CAPTURE(at_state, DVPT_233K_35MPa, DVPT, kCold);
BENCHMARK_CAPTURE(at_state, DSPT_300K_70MPa, DSPT, kHot);
BENCHMARK_CAPTURE(at_state, DSPT_233K_35MPa, DSPT, kCold);
BENCHMARK_CAPTURE(at_state, DCPPT_300K_70MPa, DCPPT, kHot);
BENCHMARK_CAPTURE(at_state, DCPPT_233K_35MPa, DCPPT, kCold);
BENCHMARK_CAPTURE(inverse_at_state, DTPH_300K_70MPa, DTPH, DHPT, kHot);
BENCHMARK_CAPTURE(inverse_at_state, DTPH_233K_35MPa, DTPH, DHPT, kCold);
BENCHMARK_CAPTURE(inverse_at_state, DTPS_300K_70MPa, DTPS, DSPT, kHot);
BENCHMARK_CAPTURE(inverse_at_state, DTPS_233K_35MPa, DTPS, DSPT, kCold);
BENCHMARK_CAPTURE(dtuv_at_state, DTUV_300K_70MPa, kHot);
BENCHMARK_CAPTURE(dtuv_at_state, DTUV_233K_35MPa, kCold);

// Gas, supercritical fluid, compressed liquid and cold vapour, one after the other.
constexpr std::array<State, 6> kMixed = {{
    {1.0e5, 300.0},
    {3.5e7, 233.15},
    {7.0e7, 350.0},
    {1.0e6, 40.0},
    {1.0e6, 20.0},
    {2.0e6, 80.0},
}};

void mixed_states(benchmark::State& state, PairRoutine routine) {
  use_pascal_and_kelvin();
  std::size_t i = 0;
  double x = 0.0;
  for (auto _ : state) {
    const State& s = kMixed[i++ % kMixed.size()];
    x = routine(s.p, s.T);
    benchmark::DoNotOptimize(x);
  }
  report(state, x);
}

// The names BM_DHPT and BM_DVPT are those that bench/hyprop/module_bench.py reads.
void BM_DHPT(benchmark::State& state) {
  mixed_states(state, DHPT);
}
BENCHMARK(BM_DHPT);

void BM_DVPT(benchmark::State& state) {
  mixed_states(state, DVPT);
}
BENCHMARK(BM_DVPT);

void BM_DTPH(benchmark::State& state) {
  use_pascal_and_kelvin();
  std::array<double, kMixed.size()> h{};
  for (std::size_t k = 0; k < kMixed.size(); ++k) h[k] = DHPT(kMixed[k].p, kMixed[k].T);
  std::size_t i = 0;
  double x = 0.0;
  for (auto _ : state) {
    const std::size_t k = i++ % kMixed.size();
    x = DTPH(kMixed[k].p, h[k]);
    benchmark::DoNotOptimize(x);
  }
  report(state, x);
}
BENCHMARK(BM_DTPH);

}  // namespace
