// Wall time of whole fills on the two-tank 70 MPa example: one fill run (with its ratio to the
// simulated fill time) and one complete sweep point (search runs and the exporting run).
// Grids are written by tavrin_grids into a temporary folder at start.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "common/property_grids.h"
#include "common/run_config.h"
#include "fueling/fill_run.h"
#include "fueling/fill_state.h"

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
  reset_parameter_sheet(s->sheet, kFuelingSheet);
  if (!load_parameter_sheet(s->sheet, s->config.sheet_path, kFuelingSheet)) std::exit(1);
  apply_parameter_sheet(s->sheet, kFuelingSheet);
  build_fill_network(*s);
  load_property_grids(s->props, s->config.grid_dir);
  init_transport_tables(s->props);
  s->aprr_start = s->sheet.aprr_initial;
  s->precool_temp = s->sheet.sweep_start;
  reset_sweep_point(*s);
  return s;
}

// The first fill run of the sweep point (30 MPa/min at -40 degC).
void BM_FillRun(benchmark::State& state) {
  auto s = example_state();
  double simulated = 0.0;
  for (auto _ : state) {
    state.PauseTiming();
    reset_sweep_point(*s);
    s->run_count = 1;
    state.ResumeTiming();
    tavrin::fill_run(*s);
    simulated = s->t;
  }
  state.counters["simulated_s"] = simulated;
  state.counters["steps"] = static_cast<double>(s->step);
  state.counters["wall_per_simulated_s"] =
      benchmark::Counter(simulated * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FillRun)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(2);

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
    while (s->search_done == 0) {
      s->run_count += 1;
      tavrin::fill_run(*s);
    }
    runs = s->run_count;
  }
  state.counters["fill_runs"] = runs;
  state.counters["APRRoptimal"] = s->APRRoptimal;
}
BENCHMARK(BM_SweepPoint)->Arg(-40)->Arg(-20)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  fs::remove_all(work_dir(), ec);
  return 0;
}
