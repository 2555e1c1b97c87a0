// Fill run time loop on small networks with ideal-gas properties: the running results with their
// strict comparisons, the end of a run at the fill-end test, the exporting run, and the guards.
#include "fueling/fill_run.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/run_program.h"
#include "fueling/fill_network.h"
#include "fueling/flow_path.h"
#include "fueling/ramp_search.h"
#include "fueling/result_files.h"
#include "tests/fueling/fill_fixture.h"

namespace tavrin {
namespace {

using namespace testing_support;

// Two tanks (elements 5 and 8, display numbers 3 and 7) at 10 MPa; SOC target 16 %, which the
// fill reaches a few seconds into the run at 20 MPa/min.
std::unique_ptr<FillState> short_fill(double aprr = 20.0) {
  Scalars sc;
  sc.set(4, 16.0);
  auto s = make_state(sheet_text(two_tank_network(), sc));
  s->precool_temp = s->sheet.sweep_start;
  s->aprr = aprr;
  s->aprr_floor = s->sheet.aprr_lower_bound;
  s->run_count = 1;
  static std::FILE* const sink = std::tmpfile();  // progress lines are not checked here
  s->console = sink;
  return s;
}

TEST(RunningResults, StrictComparisonsKeepTheFirstTank) {
  auto s = make_run(sheet_text(two_tank_network()));
  FillState& st = *s;
  ASSERT_EQ(st.ntanks, 2);
  const int e1 = st.tank_elem[1];
  const int e2 = st.tank_elem[2];
  // Equal states: the first tank holds every maximum; the set-up numbers (N) are replaced.
  update_running_results(st);
  EXPECT_EQ(st.max_tank_T_tank, 3);
  EXPECT_EQ(st.max_tank_T_elem, e1);
  EXPECT_EQ(st.hottest_tank, 1);
  EXPECT_EQ(st.max_tank_p_tank, 3);
  EXPECT_EQ(st.max_tank_soc_tank, 3);
  EXPECT_EQ(st.coldest_tank, 1);
  // Tank 2 hotter, at higher pressure and SOC: it takes the maxima; tank 1 is the coldest.
  st.elem[static_cast<std::size_t>(e2)].T += 5.0;
  st.elem[static_cast<std::size_t>(e2)].p += 1.0e5;
  st.elem[static_cast<std::size_t>(e2)].SOC += 1.0;
  update_running_results(st);
  EXPECT_EQ(st.max_tank_T_tank, 7);
  EXPECT_EQ(st.max_tank_T_elem, e2);
  EXPECT_EQ(st.hottest_tank, 2);
  EXPECT_EQ(st.max_tank_p_tank, 7);
  EXPECT_EQ(st.max_tank_soc_tank, 7);
  EXPECT_EQ(st.coldest_tank, 1);
  EXPECT_EQ(st.coldest_elem, e1);
  // Tank 2 cools below tank 1: it becomes the coldest of the step, the maxima stay.
  st.elem[static_cast<std::size_t>(e2)].T -= 10.0;
  update_running_results(st);
  EXPECT_EQ(st.coldest_tank, 2);
  EXPECT_EQ(st.hottest_tank, 2);
  EXPECT_EQ(st.max_tank_T_tank, 7);
}

TEST(FillRun, EndsAtTheFirstCompleteStepAndMovesTheSearch) {
  auto s = short_fill();
  FillState& st = *s;
  fill_run(st);
  EXPECT_EQ(st.run_flag, RunFlag::kEnding);
  // The fill-end test passes in the last step.
  EXPECT_GE(st.end_tolerance, st.end_target - st.fill_progress);
  EXPECT_EQ(st.fill_progress, st.elem[static_cast<std::size_t>(st.coldest_elem)].SOC);
  EXPECT_GT(st.t, 1.0);
  EXPECT_NEAR(st.t, static_cast<double>(st.step) * 5.0e-5, 1e-6);
  // The first run of a point moved the search: accepted or bisected.
  EXPECT_TRUE(st.APRRstandard == 20.0 || st.aprr == 10.5);
  // Peak flow sampled at whole seconds of steps only.
  EXPECT_GT(st.peak_station_flow, 0.0);
  // Injector velocities at the end of the run.
  EXPECT_LE(st.end_injector_velocity, st.max_injector_velocity);
  EXPECT_GT(st.mean_injector_velocity, 0.0);
  EXPECT_EQ(st.end_injector_velocity, std::min(st.tank[1].injector_velocity, st.tank[2].injector_velocity));
}

// The peak station flow is sampled only at steps that are multiples of 20000: a fill that ends
// before its 20000th step records none, although gas flows into the tanks from the first step.
TEST(FillRun, PeakFlowIsSampledOnlyAtWholeSecondsOfSteps) {
  auto s = short_fill();
  FillState& st = *s;
  setup_fill_target(st);
  fill_run_setup(st);
  const double initial_soc = st.elem[static_cast<std::size_t>(st.tank_elem[1])].SOC;
  st.sheet.fill_target = initial_soc + 0.05;
  fill_run(st);
  ASSERT_LT(st.step, 20000);
  EXPECT_GT(st.mean_outflow[0], 0.0);
  EXPECT_EQ(st.peak_station_flow, 0.0);
  // A fill past the first sample records the one-second mean of that step.
  auto longer = short_fill();
  fill_run(*longer);
  ASSERT_GT(longer->step, 20000);
  EXPECT_GT(longer->peak_station_flow, 0.0);
}

// Whole-network mass conservation on a tree: the station line feeds a line with no pipe (its end
// fitting is a manifold with two children), each child line feeds a tank. The station flow times
// the step, summed over the steps, is the mass the network (pipes, end fittings and tanks) gained.
TEST(FillRun, StationOutflowIsTheNetworkMassGain) {
  std::vector<Line> l;
  add_pipe(l, 1, 1, 0, 0.01, 3.0, 2);
  add_fitting(l, 1, 2, 0, 1);
  add_fitting(l, 2, 3, 1, 2, 1.5);  // the manifold: a line of its end fitting alone
  add_pipe(l, 3, 4, 2, 0.008, 1.0);
  add_fitting(l, 3, 5, 2, 1, 1.2);
  add_tank(l, 4, 6, 3, 10.0, 3, 0.05);
  add_pipe(l, 5, 7, 2, 0.008, 1.5, 1);
  add_fitting(l, 5, 8, 2, 1, 1.2);
  add_tank(l, 6, 9, 5, 12.0, 7, 0.03);
  auto s = make_run(sheet_text(l));
  FillState& st = *s;
  ASSERT_EQ(st.ntanks, 2);
  ASSERT_EQ(st.sheet.comp_first_elem[2], st.sheet.comp_last_elem[2]);
  auto network_mass = [&] {
    double m = 0.0;  // kg
    for (int e = 1; e <= st.nelem; ++e) m += st.elem[static_cast<std::size_t>(e)].m;
    return m;
  };
  const double m0 = network_mass();
  const double tank_m0[] = {st.elem[6].m, st.elem[9].m};
  double delivered = 0.0;  // kg
  for (int i = 0; i < 40000; ++i) {
    network_step(st);
    delivered += st.outflow[0] * st.dt;
    if (st.t >= st.next_second) {
      st.window_steps = 0;
      st.next_second += 1.0;
    }
  }
  // Both branches of the manifold carried gas, a few grams in two seconds.
  EXPECT_GT(st.elem[6].m - tank_m0[0], 1.0e-3);
  EXPECT_GT(st.elem[9].m - tank_m0[1], 1.0e-3);
  // Every element's balance moves the same masses in and out, so only rounding separates the two
  // sums (40000 steps of about 1e-16 relative each).
  EXPECT_NEAR(network_mass() - m0, delivered, 1e-12 * m0);
}

TEST(FillRun, RunsAreReproducible) {
  auto a = short_fill();
  auto b = short_fill();
  fill_run(*a);
  fill_run(*b);
  EXPECT_EQ(a->step, b->step);
  EXPECT_EQ(a->max_tank_T, b->max_tank_T);
  EXPECT_EQ(a->peak_station_flow, b->peak_station_flow);
  EXPECT_EQ(a->station_p, b->station_p);
}

TEST(FillRun, ExportingRunWritesTheResultFiles) {
  TempDir dir;
  auto s = short_fill();
  FillState& st = *s;
  st.config.series_prefix = dir.prefix();
  st.config.summary_prefix = dir.prefix();
  st.APRRoptimal = 20.0;
  st.APRRstandard = 20.0;
  st.search_stage = SearchStage::kFinished;
  st.export_run = true;
  fill_run(st);
  EXPECT_TRUE(st.search_done);
  EXPECT_EQ(st.series_file, nullptr);
  EXPECT_EQ(st.prev_run_duration, st.t);
  const std::string series = read_file(result_file_name(st, ResultFile::kTimeSeries));
  // Header, initial row, one row per whole second and the final row.
  int lines = 0;
  for (const char ch : series) lines += ch == '\n' ? 1 : 0;
  EXPECT_EQ(lines, 2 + static_cast<int>(std::floor(st.t)) + 1);
  EXPECT_NE(read_file(result_file_name(st, ResultFile::kSummary)).find("APRRoptimal [MPa/min], 20.000\n"),
            std::string::npos);
  EXPECT_FALSE(read_file(result_file_name(st, ResultFile::kLineRecord)).empty());
}

TEST(FillRun, RunThatCannotEndStopsAtTheTimeLimit) {
  TempDir dir;
  auto s = short_fill(0.0);  // the station pressure never rises: no flow, no end
  FillState& st = *s;
  st.config.series_prefix = dir.prefix();
  st.config.summary_prefix = dir.prefix();
  st.APRRoptimal = 1.0e-9;
  st.export_run = true;
  st.run_count = 3;
  try {
    fill_run_with_limit(st, 0.5);
    FAIL() << "expected RunStop";
  } catch (const RunStop& e) {
    EXPECT_EQ(std::string(e.what()),
              "Tprecool -40.0 C, fill run #3: the fill did not end within 0.5 s of simulated time at the "
              "ramp rate 0 "
              "MPa/min; the ramp rate cannot complete the fill");
  }
  // The partial time series of the exporting run is gone.
  EXPECT_EQ(st.series_file, nullptr);
  EXPECT_TRUE(std::filesystem::is_empty(dir.prefix()));
}

TEST(FillRun, SweepPointWithTooManyRunsStops) {
  auto s = short_fill();
  s->run_count = kMaxFillRuns + 1;
  try {
    fill_run(*s);
    FAIL() << "expected RunStop";
  } catch (const RunStop& e) {
    EXPECT_EQ(
        std::string(e.what()),
        "Tprecool -40.0 C, fill run #201: the ramp-rate search has not finished after 200 fill runs (last "
        "ramp rate 20 MPa/min)");
  }
  EXPECT_EQ(s->step, 0);
}

}  // namespace
}  // namespace tavrin
