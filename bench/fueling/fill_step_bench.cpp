// Cost of one time step of a fill run and of its sub-steps, on a two-tank network (two vehicle
// lines branching from the station line) with ideal-gas property grids. Reported per step.
#include <benchmark/benchmark.h>

#include <memory>

#include "fueling/fill_state.h"
#include "fueling/flow_path.h"
#include "fueling/pipe_wall.h"
#include "fueling/tank_gas.h"
#include "tests/fueling/fill_fixture.h"

namespace tavrin {
namespace {

using namespace testing_support;

// A two-tank run 2 s into the fill, flowing, with its tank updates on their normal schedule.
std::unique_ptr<FillState> flowing_state() {
  auto s = make_run(sheet_text(two_tank_network(10.0, 10.0)), 30.0);
  s->t = 2.0;
  for (int i = 0; i < 2000; ++i) network_step(*s);
  return s;
}

// Keeps the run going while the benchmark loops: the one-second window restarts as the fill loop
// would restart it.
void next_window(FillState& s) {
  if (s.window_steps >= kStepsPerSecond) s.window_steps = 0;
}

void BM_NetworkStep(benchmark::State& state) {
  auto s = flowing_state();
  for (auto _ : state) {
    network_step(*s);
    next_window(*s);
  }
  benchmark::DoNotOptimize(s->elem[5].m);
}
BENCHMARK(BM_NetworkStep);

void BM_StationStep(benchmark::State& state) {
  auto s = flowing_state();
  double t = s->t;
  for (auto _ : state) {
    t += s->dt;
    station_step(*s, t);
  }
  benchmark::DoNotOptimize(s->station_h);
}
BENCHMARK(BM_StationStep);

void BM_ElementStartCopies(benchmark::State& state) {
  auto s = flowing_state();
  for (auto _ : state) element_start_copies(*s);
  benchmark::DoNotOptimize(s->elem[1].mu);
}
BENCHMARK(BM_ElementStartCopies);

void BM_StationFlow(benchmark::State& state) {
  auto s = flowing_state();
  for (auto _ : state) station_flow(*s);
  benchmark::DoNotOptimize(s->outflow[0]);
}
BENCHMARK(BM_StationFlow);

// The station line with its two branch flows and the balance of its pipe element and fitting.
void BM_LineComponentStep(benchmark::State& state) {
  auto s = flowing_state();
  const ElementState pipe = s->elem[1];
  const ElementState fitting = s->elem[2];
  const WallProfile wall = s->pipe_wall[1].nodes;
  s->window_steps = 7;  // a step without pipe coefficient refresh or wall sweep (most steps)
  s->step = 2007;
  for (auto _ : state) {
    line_component_step(*s, 1);
    s->elem[1] = pipe;
    s->elem[2] = fitting;
    s->pipe_wall[1].nodes = wall;
  }
  benchmark::DoNotOptimize(s->outflow[1]);
}
BENCHMARK(BM_LineComponentStep);

void BM_PipeWallHeat(benchmark::State& state) {
  auto s = flowing_state();
  const WallProfile saved = s->pipe_wall[1].nodes;
  s->window_steps = 7;  // between coefficient refreshes
  s->step = 7;          // and between conduction sweeps, as in 24 of every 25 steps
  for (auto _ : state) {
    benchmark::DoNotOptimize(pipe_wall_heat(*s, 1, 0.02, 250.0));
    s->pipe_wall[1].nodes[0] = saved[0];
  }
}
BENCHMARK(BM_PipeWallHeat);

// A tank update (inner heat transfer, secant iteration with wall solves) as made every 500 steps.
void BM_TankUpdate(benchmark::State& state) {
  auto s = flowing_state();
  const TankState saved = s->tank[1];
  for (auto _ : state) {
    s->tank[1] = saved;
    const double h_in = tank_inner_h(*s, 1);
    const double rho_before = s->tank[1].gas_rho;
    s->tank[1].gas_rho = rho_before * 1.0001;
    tank_fill_update(*s, 1, 0.025, s->elem[4].h, h_in, rho_before);
  }
  benchmark::DoNotOptimize(s->tank[1].gas_T);
}
BENCHMARK(BM_TankUpdate);

void BM_SolveTankWall(benchmark::State& state) {
  auto s = flowing_state();
  const TankState& tk = s->tank[1];
  WallProfile out{};
  for (auto _ : state) {
    solve_tank_wall(tk.mesh, tk.wall.data(), out.data(), 320.0, 300.0, 8.0, 293.15, 0.025);
    benchmark::DoNotOptimize(out[1]);
  }
}
BENCHMARK(BM_SolveTankWall);

}  // namespace
}  // namespace tavrin

BENCHMARK_MAIN();
