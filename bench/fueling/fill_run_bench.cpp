// Cost of whole fills on the two-tank 70 MPa example: one fill run (in times real time and per
// 50 us step), one complete sweep point (search runs and the exporting run) and one time step in
// the middle of the fill. Grids are written by tavrin_grids into a temporary folder at start.
//
// Times are processor time of this process, not wall time: the machines these run on are shared,
// and the wall time of a single-threaded run there mostly measures the other processes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "common/property_grids.h"
#include "common/run_config.h"
#include "fueling/fill_driver.h"
#include "fueling/fill_network.h"
#include "fueling/fill_run.h"
#include "fueling/fill_state.h"
#include "fueling/flow_path.h"
#include "fueling/ramp_search.h"

namespace {

namespace fs = std::filesystem;

fs::path work_dir() {
  static const fs::path dir = [] {
    std::random_device rd;
    fs::path p;
    do {
      p = fs::temp_directory_path() / ("tavrin_bench_" + std::to_string(rd()));
    } while (!fs::create_directory(p));
    const std::string cmd = std::string("'") + TAVRIN_GRIDS + "' '" + p.string() + "/' > /dev/null";
    if (std::system(cmd.c_str()) != 0) {
      std::fprintf(stderr, "tavrin_grids failed\n");
      std::exit(1);
    }
    return p;
  }();
  return dir;
}

// A state loaded as the driver loads it, at the first sweep point, results into the work folder.
std::unique_ptr<tavrin::FillState> example_state() {
  using namespace tavrin;
  auto s = std::make_unique<FillState>();
  static std::FILE* const sink = std::fopen("/dev/null", "w");
  s->console = sink;
  s->config.grid_dir = work_dir().string() + "/";
  s->config.sheet_path = std::string(TAVRIN_EXAMPLE_DIR) + "/sheet.csv";
  s->config.series_prefix = work_dir().string() + "/";
  s->config.summary_prefix = work_dir().string() + "/";
  if (!load_fill_inputs(*s)) std::exit(1);
  return s;
}

// Processor time of this process, s.
double cpu_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + 1.0e-9 * static_cast<double>(ts.tv_nsec);
}

// The first fill run of the sweep point (30 MPa/min at -40 degC): simulated seconds per second of
// processor time ("times_real_time") and processor time per 50 us time step ("us_per_step").
void BM_FillRun(benchmark::State& state) {
  auto s = example_state();
  double simulated = 0.0;
  double steps = 0.0;
  double cpu = 0.0;
  for (auto _ : state) {
    state.PauseTiming();
    reset_sweep_point(*s);
    s->run_count = 1;
    state.ResumeTiming();
    const double start = cpu_seconds();
    tavrin::fill_run(*s);
    cpu += cpu_seconds() - start;
    simulated += s->t;
    steps += static_cast<double>(s->step);
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["simulated_s"] = simulated / runs;
  state.counters["steps"] = steps / runs;
  state.counters["times_real_time"] = simulated / cpu;
  state.counters["us_per_step"] = 1.0e6 * cpu / steps;
}
BENCHMARK(BM_FillRun)->Unit(benchmark::kSecond)->Iterations(3);

// One time step of the fill loop 60 s into the first fill run: the network step and the running
// results over the tanks (the search step and the output of the loop cost next to nothing).
void BM_FillStep(benchmark::State& state) {
  using namespace tavrin;
  auto s = example_state();
  s->run_count = 1;
  setup_fill_target(*s);
  fill_run_setup(*s);
  s->run_flag = tavrin::RunFlag::kRunning;
  auto step = [&s] {
    network_step(*s);
    update_running_results(*s);
    if (s->t >= s->next_second) {  // the one-second window restarts as in the fill loop
      s->window_steps = 0;
      s->next_second += 1.0;
    }
  };
  while (s->t < 60.0) step();
  for (auto _ : state) step();
  benchmark::DoNotOptimize(s->elem[1].p);
  state.counters["simulated_s_at_end"] = s->t;
}
BENCHMARK(BM_FillStep)->Iterations(1000000);

// A whole sweep point at the precooling temperature of the argument (degC): search runs until the
// exporting run has written the result files. At -40 degC the first run is accepted; at -20 degC
// the search needs several runs.
void BM_SweepPoint(benchmark::State& state) {
  auto s = example_state();
  s->precool_temp = static_cast<double>(state.range(0));
  int runs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    reset_sweep_point(*s);
    state.ResumeTiming();
    while (!s->search_done) {
      s->run_count += 1;
      tavrin::fill_run(*s);
    }
    runs = s->run_count;
  }
  state.counters["fill_runs"] = runs;
  state.counters["APRRoptimal"] = s->APRRoptimal;
}
BENCHMARK(BM_SweepPoint)->Arg(-40)->Arg(-20)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  fs::remove_all(work_dir(), ec);
  return 0;
}
