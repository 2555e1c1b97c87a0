// Calls per second of the eight property look-ups, over a spread of fueling states.
#include <benchmark/benchmark.h>

#include <array>
#include <cstddef>
#include <memory>

#include "common/property_grids.h"

namespace {

// Smooth, non-trivial data; the timing does not depend on the values.
std::unique_ptr<tavrin::PropertyData> make_data() {
  auto d = std::make_unique<tavrin::PropertyData>();
  for (tavrin::PropertyGrid* g :
       {&d->density_grid, &d->energy_grid, &d->pressure_grid, &d->temperature_grid}) {
    // Every grid gets all kPressureRows rows. Each value is 1.0 + 0.01 r + 0.1 c, so it rises
    // along both axes; for example, r=2 and c=3 give 1.32.
    g->rows = tavrin::kPressureRows;
    for (int r = 0; r < tavrin::kPressureRows; ++r)
      for (int c = 0; c < tavrin::kTarrayValues; ++c) g->at(r, c) = 1.0 + 0.01 * r + 0.1 * c;
  }
  // Called once all four grids are filled, so the tables see the finished data.
  tavrin::init_transport_tables(*d);
  return d;
}

// 64 inputs (a, b) spread over the grid, so that rows and columns vary from call to call.
template <typename F>
void run(benchmark::State& state, double a0, double a1, double b0, double b1, F f) {
  // Built before the timed loop, so the cost of setting up the grids and tables is not measured.
  const auto d = make_data();
  std::array<double, 64> a{};
  std::array<double, 64> b{};
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Since 37 and 11 are odd, i*37 % 64 and i*11 % 64 each visit 0..63 once. Consecutive inputs
    // jump across the range: i=1 takes 37/63 of the span and i=2 takes 10/63. The different
    // multipliers keep a and b from moving together.
    a[i] = a0 + (a1 - a0) * static_cast<double>((i * 37) % 64) / 63.0;
    b[i] = b0 + (b1 - b0) * static_cast<double>((i * 11) % 64) / 63.0;
  }
  std::size_t i = 0;
  for (auto _ : state) {
    // DoNotOptimize keeps the result, so the look-up call is not removed.
    benchmark::DoNotOptimize(f(*d, a[i], b[i]));
    // Masking with 63 wraps the index just as % 64 would; this holds only while both arrays have
    // 64 entries.
    i = (i + 1) & 63;
  }
  // One item per call, so the report shows look-ups per second.
  state.SetItemsProcessed(state.iterations());
}

void BM_density_pT(benchmark::State& s) {
  run(s, 1e5, 1e8, 220.0, 360.0, tavrin::density_pT);
}
void BM_internal_energy_pT(benchmark::State& s) {
  run(s, 1e5, 1e8, 220.0, 360.0, tavrin::internal_energy_pT);
}
void BM_pressure_rhoT(benchmark::State& s) {
  run(s, 0.1, 60.0, 220.0, 360.0, tavrin::pressure_rhoT);
}
void BM_temperature_rhoE(benchmark::State& s) {
  run(s, 0.1, 60.0, 2.0e6, 4.0e6, tavrin::temperature_rhoE);
}
void BM_viscosity_pT(benchmark::State& s) {
  run(s, 0.1, 100.0, 220.0, 360.0, tavrin::viscosity_pT);
}
void BM_heat_capacity_pT(benchmark::State& s) {
  run(s, 0.1, 100.0, 220.0, 360.0, tavrin::heat_capacity_pT);
}
void BM_conductivity_pT(benchmark::State& s) {
  run(s, 0.1, 100.0, 220.0, 360.0, tavrin::conductivity_pT);
}
void BM_expansion_pT(benchmark::State& s) {
  run(s, 0.1, 100.0, 220.0, 360.0, tavrin::expansion_pT);
}

BENCHMARK(BM_density_pT);
BENCHMARK(BM_internal_energy_pT);
BENCHMARK(BM_pressure_rhoT);
BENCHMARK(BM_temperature_rhoE);
BENCHMARK(BM_viscosity_pT);
BENCHMARK(BM_heat_capacity_pT);
BENCHMARK(BM_conductivity_pT);
BENCHMARK(BM_expansion_pT);

}  // namespace

BENCHMARK_MAIN();
