// Wall time of one complete defueling run of the single-tank example (70 MPa to 5 MPa at 2 g/s) and
// of the fast two-tank case, with the ratio of wall time to simulated time. The grids are generated
// once with tavrin_grids into a temporary folder; the files are read before timing starts.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "common/property_grids.h"
#include "common/run_config.h"
#include "defueling/defueling_run.h"
#include "defueling/defueling_sheet.h"
#include "defueling/defueling_state.h"

namespace {

namespace fs = std::filesystem;

// Temporary folder with the generated grids, removed at exit.
struct GridFolder {
  fs::path path;
  GridFolder() {
    std::random_device rd;
    path = fs::temp_directory_path() / ("tavrin_defueling_bench_" + std::to_string(rd()));
    fs::create_directories(path);
    const std::string cmd = std::string("'") + TAVRIN_GRIDS_EXE + "' '" + path.string() + "/' >/dev/null";
    if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "tavrin_grids failed\n");
  }
  ~GridFolder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

GridFolder& grids() {
  static GridFolder folder;
  return folder;
}

void BM_DefuelingExample(benchmark::State& state, const char* example) {
  const std::string sheet = std::string(TAVRIN_SOURCE_DIR) + "/examples/" + example + "/sheet.csv";
  auto pristine = std::make_unique<tavrin::DefuelingState>();
  if (!tavrin::load_parameter_sheet(pristine->sheet, sheet, tavrin::kDefuelingSheet)) {
    state.SkipWithError("sheet not found");
    return;
  }
  tavrin::apply_parameter_sheet(pristine->sheet, tavrin::kDefuelingSheet);
  tavrin::apply_defueling_sheet(*pristine, sheet);
  tavrin::load_property_grids(pristine->props, grids().path.string() + "/");
  tavrin::init_transport_tables(pristine->props);
  pristine->running = tavrin::DefuelingRun::kRunning;

  auto s = std::make_unique<tavrin::DefuelingState>();
  const std::string result = (grids().path / "result.csv").string();
  std::FILE* console = std::fopen("/dev/null", "w");
  double simulated = 0.0;
  long steps = 0;
  for (auto _ : state) {
    state.PauseTiming();
    *s = *pristine;
    state.ResumeTiming();
    tavrin::defueling_run(*s, result, console);
    simulated = s->t;
    steps = s->step;
  }
  std::fclose(console);
  state.counters["simulated_s"] = simulated;
  state.counters["steps"] = static_cast<double>(steps);
  // Wall seconds per simulated second (the benchmark measures real time).
  state.counters["wall_per_sim_s"] = benchmark::Counter(
      simulated, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK_CAPTURE(BM_DefuelingExample, one_tank_70mpa, "defueling_70mpa_1tank")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_DefuelingExample, fast_two_tanks, "defueling_fast")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
