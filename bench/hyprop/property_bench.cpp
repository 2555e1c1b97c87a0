// Calls per second of the core property routines at a supercritical state (300 K, 70 MPa) and a cold
// one (233.15 K, 35 MPa). Each (p, T) call includes its density solve; F_T_UV includes its start
// value (two density solves at 1000 Pa and 273.15 K) and the Newton iteration.
#include <benchmark/benchmark.h>

#include "hyprop/energy_volume.h"
#include "hyprop/pt_properties.h"

namespace {

using PtRoutine = double (*)(int&, double, double);

void pt_call(benchmark::State& state, PtRoutine routine, double p, double T) {
  int status = 0;
  for (auto _ : state) {
    double x = routine(status, p, T);
    benchmark::DoNotOptimize(x);
  }
  if (status != 0) state.SkipWithError("no convergence");
  state.SetItemsProcessed(state.iterations());
}

void t_uv_call(benchmark::State& state, double p, double T) {
  int status = 0;
  const double u = hyprop::F_U_PT(status, p, T);
  const double v = hyprop::F_V_PT(status, p, T);
  for (auto _ : state) {
    double x = hyprop::F_T_UV(status, u, v);
    benchmark::DoNotOptimize(x);
  }
  if (status != 0) state.SkipWithError("no convergence");
  state.SetItemsProcessed(state.iterations());
}

constexpr double kHotP = 70.0e6, kHotT = 300.0;
constexpr double kColdP = 35.0e6, kColdT = 233.15;

BENCHMARK_CAPTURE(pt_call, F_V_PT_300K_70MPa, hyprop::F_V_PT, kHotP, kHotT);
BENCHMARK_CAPTURE(pt_call, F_V_PT_233K_35MPa, hyprop::F_V_PT, kColdP, kColdT);
BENCHMARK_CAPTURE(pt_call, F_H_PT_300K_70MPa, hyprop::F_H_PT, kHotP, kHotT);
BENCHMARK_CAPTURE(pt_call, F_H_PT_233K_35MPa, hyprop::F_H_PT, kColdP, kColdT);
BENCHMARK_CAPTURE(pt_call, F_CP_PT_300K_70MPa, hyprop::F_CP_PT, kHotP, kHotT);
BENCHMARK_CAPTURE(pt_call, F_CP_PT_233K_35MPa, hyprop::F_CP_PT, kColdP, kColdT);
BENCHMARK_CAPTURE(t_uv_call, F_T_UV_300K_70MPa, kHotP, kHotT);
BENCHMARK_CAPTURE(t_uv_call, F_T_UV_233K_35MPa, kColdP, kColdT);

}  // namespace
