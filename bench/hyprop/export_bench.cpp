// Exported routines called through the shared library (Pa and K, J/kg): one call per iteration,
// cycling over a small set of gas and liquid states so that no single state is favoured.
#include <benchmark/benchmark.h>

#include <array>
#include <cstddef>

#include "hyprop/hyprop.h"

namespace {

struct State {
  double p;  // Pa
  double T;  // K
};

constexpr std::array<State, 6> states = {{
    {1.0e5, 300.0},
    {3.5e7, 233.15},
    {7.0e7, 350.0},
    {1.0e6, 40.0},
    {1.0e6, 20.0},
    {2.0e6, 80.0},
}};

void use_pascal_and_kelvin() {
  KPAMES(0, 0);
}

void BM_DHPT(benchmark::State& state) {
  use_pascal_and_kelvin();
  std::size_t i = 0;
  for (auto _ : state) {
    const State& s = states[i++ % states.size()];
    benchmark::DoNotOptimize(DHPT(s.p, s.T));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DHPT);

void BM_DVPT(benchmark::State& state) {
  use_pascal_and_kelvin();
  std::size_t i = 0;
  for (auto _ : state) {
    const State& s = states[i++ % states.size()];
    benchmark::DoNotOptimize(DVPT(s.p, s.T));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DVPT);

void BM_DTPH(benchmark::State& state) {
  use_pascal_and_kelvin();
  std::array<double, states.size()> h{};
  for (std::size_t k = 0; k < states.size(); ++k) h[k] = DHPT(states[k].p, states[k].T);
  std::size_t i = 0;
  for (auto _ : state) {
    const std::size_t k = i++ % states.size();
    benchmark::DoNotOptimize(DTPH(states[k].p, h[k]));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DTPH);

}  // namespace
