// Replay of a station log on small networks with ideal-gas properties: a log that is the ramp gives
// the ramp fill's time series, a pause holds the station and stops the flow with mass and energy
// balanced, the two end rules, and the result files.
#include "fueling/replay_run.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include "common/run_program.h"
#include "fueling/fill_run.h"
#include "fueling/result_files.h"
#include "fueling/station_log.h"
#include "tests/fueling/fill_fixture.h"
#include "tests/support/split_text.h"

namespace tavrin {
namespace {

using namespace testing_support;

std::FILE* console_sink() {
  static std::FILE* const sink = std::tmpfile();  // progress lines are not checked here
  return sink;
}

// Two tanks (display numbers 3 and 7) at 10 MPa, ambient 20 degC, sweep point -40 degC.
std::unique_ptr<FillState> two_tanks(const Scalars& sc, const std::string& prefix) {
  auto s = make_state(sheet_text(two_tank_network(), sc));
  s->precool_temp = s->sheet.sweep_start;
  s->config.series_prefix = prefix;
  s->config.summary_prefix = prefix;
  s->console = console_sink();
  s->run_count = 1;
  return s;
}

StationLog log_of(const std::string& text, const FillState& s, const std::string& name = "log.csv") {
  std::istringstream in(text);
  return read_station_log(in, name, s.sheet.initial_pressure);
}

// The lines of a summary that both kinds of summary carry, with their values.
std::string shared_summary_lines(const std::string& summary) {
  std::string out;
  for (const std::string& line : split(summary, '\n')) {
    for (const char* title : {"Peak mass flow rate", "Ending hose press", "Maximum gas", "Maximum SOC",
                              "MAT ", "Maximum inejctor", "Ending inejctor", "Time-average"}) {
      if (line.rfind(title, 0) == 0) out += line + "\n";
    }
  }
  return out;
}

// The ramp fill at 20 MPa/min, exporting, against the replay of a log of that ramp at the
// precooling temperature: three rows when the delivered temperature falls from ambient over the
// first 30 s (precool_ramp 1), two rows otherwise. The fill (SOC 30 %) lasts longer than 30 s.
class RampLog : public ::testing::TestWithParam<int> {};

TEST_P(RampLog, GivesTheRampFillsTimeSeries) {
  const int precool_ramp = GetParam();
  Scalars sc;
  sc.set(4, 30.0).set(16, precool_ramp);
  TempDir ramp_dir;
  TempDir replay_dir;

  auto ramp = two_tanks(sc, ramp_dir.prefix());
  ramp->aprr = 20.0;
  ramp->APRRoptimal = 20.0;
  ramp->APRRstandard = 20.0;
  ramp->search_stage = SearchStage::kFinished;
  ramp->export_run = true;
  fill_run(*ramp);
  ASSERT_TRUE(ramp->search_done);
  ASSERT_GT(ramp->t, 30.0);

  auto replay = two_tanks(sc, replay_dir.prefix());
  const std::string log_text =
      precool_ramp == 1 ? "t,p,T\n0,10,20\n30,20,-40\n600,210,-40\n" : "t,p,T\n0,10,-40\n600,210,-40\n";
  StationLog log = log_of(log_text, *replay, "ramp.csv");
  EXPECT_EQ(replay_run(*replay, log), ReplayEnd::kFillEnd);
  EXPECT_EQ(replay->step, ramp->step);
  EXPECT_EQ(replay->station_log, nullptr);

  // The same file to the last digit: every column, the initial and the final row, and the log's
  // ramp rate in the APRR column.
  const std::string ramp_series = read_file(result_file_name(*ramp, ResultFile::kTimeSeries));
  const std::string replay_series = read_file(replay_file_name(*replay, log, ResultFile::kTimeSeries));
  ASSERT_FALSE(ramp_series.empty());
  EXPECT_EQ(replay_series, ramp_series);
  EXPECT_EQ(shared_summary_lines(read_file(replay_file_name(*replay, log, ResultFile::kSummary))),
            shared_summary_lines(read_file(result_file_name(*ramp, ResultFile::kSummary))));
}

INSTANTIATE_TEST_SUITE_P(Replay, RampLog, ::testing::Values(0, 1), [](const auto& param_info) {
  return param_info.param == 1 ? std::string("PrecoolRamp") : std::string("ConstantTemperature");
});

// Total gas mass and internal energy of every element of the network, kg and J.
double gas_mass(const FillState& s) {
  double m = 0.0;
  for (int e = 1; e <= s.nelem; ++e) m += s.elem[static_cast<std::size_t>(e)].m;
  return m;
}
double gas_energy(const FillState& s) {
  double E = 0.0;
  for (int e = 1; e <= s.nelem; ++e) {
    const ElementState& el = s.elem[static_cast<std::size_t>(e)];
    E += el.m * el.u;
  }
  return E;
}

// Energy of tank k's wall relative to 0 K, J: the wall model is per unit length and divided by pi,
// and the gas meets it over the inner area A, so its length is A / (pi D).
double tank_wall_energy(const FillState& s, int k) {
  const TankState& tk = s.tank[static_cast<std::size_t>(k)];
  double sum = 0.0;
  for (int i = 1; i <= kWallNodes; ++i) {
    const auto n = static_cast<std::size_t>(i);
    sum += (tk.mesh.lower_capacity[n] + tk.mesh.upper_capacity[n]) * tk.wall[n];
  }
  return tk.area / tk.diameter * sum;
}

// A pause for a leak check: the station ramps from 10 to 15 MPa in 15 s, holds 15 MPa for 20 s, and
// ramps on to 25 MPa at 45 s. The station pressure is held exactly; the flow falls to the small
// flow that makes up for the cooling of the tank gas and comes back after the pause. The gas of the
// network gains the mass the station delivers; its energy, with the heat from the pipe walls and
// the heat into the tank walls, balances within the flow path's own imbalance, which does not grow
// during the pause.
TEST(Replay, PauseHoldsTheStationAndBalancesMassAndEnergy) {
  TempDir dir;
  auto s = two_tanks(Scalars(), dir.prefix());  // SOC target 100 %: the log ends first
  FillState& st = *s;
  StationLog log = log_of("t,p,T\n0,10,-40\n15,15,-40\n35,15,-40\n45,25,-40\n", st);
  replay_setup(st, log);

  const double mass0 = gas_mass(st);
  const double energy0 = gas_energy(st);
  double wall0 = 0.0;
  for (int k = 1; k <= st.ntanks; ++k) wall0 += tank_wall_energy(st, k);
  double delivered_mass = 0.0;    // kg from the station
  double delivered_energy = 0.0;  // J: enthalpy from the station and heat from the pipe walls
  double tank_wall_loss = 0.0;    // J through the tanks' outer surfaces to ambient
  double flow_before = 0.0;       // kg/s at 14.5 s
  double flow_pause_end = 0.0;    // kg/s at 34.5 s
  double flow_after = 0.0;        // kg/s at 40 s
  double worst_mass = 0.0;        // largest relative mass imbalance at a checkpoint
  double worst_energy = 0.0;      // largest relative energy imbalance at a checkpoint
  double imbalance[10] = {};      // J, energy imbalance at 0, 5, ..., 45 s
  double delivered_at[10] = {};   // J, energy delivered by then
  ReplayEnd end = ReplayEnd::kRunning;
  while (end == ReplayEnd::kRunning) {
    end = replay_step(st);
    const double dt = st.dt;
    delivered_mass += st.outflow[0] * dt;
    delivered_energy += st.outflow[0] * st.station_h * dt;
    for (int e = 1; e <= st.nelem; ++e)
      delivered_energy += st.pipe_wall[static_cast<std::size_t>(e)].heat * dt;
    const bool tank_update = st.step == 1 || st.step % st.tank_update_interval == 0;
    if (tank_update) {
      // Each tank update moves its wall over one interval; the outer surface loses heat to ambient
      // at the new outer node temperature (implicit step).
      for (int k = 1; k <= st.ntanks; ++k) {
        const TankState& tk = st.tank[static_cast<std::size_t>(k)];
        tank_wall_loss += tk.area / tk.diameter * st.h_out_tank * tk.mesh.outer_perimeter *
                          (tk.wall[kWallNodes] - st.T_amb) * st.tank_update_interval * dt;
      }
    }
    if (st.t > 15.0 && st.t < 35.0) {
      ASSERT_EQ(st.station_p, 15.0e6) << st.t;
    }
    if (std::fabs(st.t - 14.5) < 0.5 * dt) flow_before = st.outflow[0];
    if (std::fabs(st.t - 34.5) < 0.5 * dt) flow_pause_end = st.outflow[0];
    if (std::fabs(st.t - 40.0) < 0.5 * dt) flow_after = st.outflow[0];
    // Checkpoints every 5 s, at tank updates (the tank gas energy is current only there).
    if (tank_update && st.step % 100000 == 0) {
      double wall = 0.0;
      for (int k = 1; k <= st.ntanks; ++k) wall += tank_wall_energy(st, k);
      const double stored_mass = gas_mass(st) - mass0;
      const double stored_energy = gas_energy(st) - energy0 + (wall - wall0);
      const double net_energy = delivered_energy - tank_wall_loss;
      worst_mass = std::max(worst_mass, std::fabs(stored_mass - delivered_mass) / delivered_mass);
      worst_energy = std::max(worst_energy, std::fabs(stored_energy - net_energy) / net_energy);
      const auto i = static_cast<std::size_t>(st.step / 100000);
      imbalance[i] = stored_energy - net_energy;
      delivered_at[i] = net_energy;
    }
  }
  EXPECT_EQ(end, ReplayEnd::kLogEnd);
  EXPECT_NEAR(st.t, 45.0, 0.5 * st.dt);
  const double pause_drift = std::fabs(imbalance[7] - imbalance[3]) / delivered_at[7];
  std::printf(
      "pause: flow %.4g kg/s before, %.4g at its end, %.4g after; largest imbalance: mass %.2g, energy %.2g; "
      "energy imbalance gained over the pause %.2g (relative)\n",
      flow_before, flow_pause_end, flow_after, worst_mass, worst_energy, pause_drift);
  EXPECT_GT(flow_before, 0.0);
  EXPECT_LT(flow_pause_end, 0.02 * flow_before);
  EXPECT_GT(flow_after, 0.3 * flow_before);
  EXPECT_LT(worst_mass, 1.0e-9);
  // The line elements are not exactly conservative in energy: an end fitting takes the specific
  // internal energy of the pipe element before it, whose gas the pipe wall heats, in place of its own
  // balance (its mass is unchanged: every element of a line changes density at the same rate). The
  // imbalance grows with the flow, about 1 % of the energy delivered 5 s into the fill and 0.4 % at its
  // end, and does not grow while the flow stops; the tanks balance to about 1e-4 of it.
  EXPECT_LT(worst_energy, 0.02);
  EXPECT_LT(pause_drift, 1.0e-3);
}

// The two end rules: the fill-end rule of the sheet before the end of the log, and the end of the
// log before the fill is complete; the record names the rule.
TEST(Replay, EndsByTheFillEndRuleOrTheEndOfTheLog) {
  Scalars sc;
  sc.set(4, 16.0);  // SOC 16 %, reached a few seconds into a 20 MPa/min ramp
  {
    TempDir dir;
    auto s = two_tanks(sc, dir.prefix());
    StationLog log = log_of("t,p,T\n0,10,-40\n60,30,-40\n", *s, "long.csv");
    EXPECT_EQ(replay_run(*s, log), ReplayEnd::kFillEnd);
    EXPECT_LT(s->t, 60.0);
    EXPECT_GE(s->end_tolerance, s->end_target - s->fill_progress);
    const std::string record = read_file(replay_file_name(*s, log, ResultFile::kLineRecord));
    EXPECT_EQ(record.substr(record.size() - 10), "\tfill-end\n");
    const std::string summary = read_file(replay_file_name(*s, log, ResultFile::kSummary));
    EXPECT_NE(summary.find("\nEnded by, fill-end rule\n"), std::string::npos);
    EXPECT_EQ(summary.find("\nAPRR"), std::string::npos);
  }
  {
    TempDir dir;
    auto s = two_tanks(sc, dir.prefix());
    StationLog log = log_of("t,p,T\n0,10,-40\n2.5,10.8,-40\n", *s, "short.csv");
    EXPECT_EQ(replay_run(*s, log), ReplayEnd::kLogEnd);
    EXPECT_NEAR(s->t, 2.5, 0.5 * s->dt);
    EXPECT_LT(s->end_tolerance, s->end_target - s->fill_progress);
    const std::string record = read_file(replay_file_name(*s, log, ResultFile::kLineRecord));
    EXPECT_EQ(record.substr(record.size() - 9), "\tlog-end\n");
    // Header, initial row, rows at 1 and 2 s, final row at the end of the log.
    const auto rows = split(read_file(replay_file_name(*s, log, ResultFile::kTimeSeries)), '\n');
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[4].substr(0, 6), "2.500,");
    // The APRR column holds the log's ramp rate: 0.8 MPa in 2.5 s is 19.2 MPa/min.
    EXPECT_EQ(rows[4].substr(rows[4].size() - 7), ",19.200");
    const std::string summary = read_file(replay_file_name(*s, log, ResultFile::kSummary));
    EXPECT_NE(summary.find("\nEnded by, end of log\n"), std::string::npos);
    EXPECT_NE(summary.find("\nEnding gas temp [degC], "), std::string::npos);
  }
}

// A summary that cannot be created stops the replay naming the path and leaves no result file.
TEST(Replay, UncreatableSummaryLeavesNoResultFile) {
  TempDir dir;
  Scalars sc;
  sc.set(4, 16.0);
  auto s = two_tanks(sc, dir.prefix());
  s->config.summary_prefix = dir.prefix() + "missing/";
  StationLog log = log_of("t,p,T\n0,10,-40\n1,10.5,-40\n", *s);
  EXPECT_THROW(replay_run(*s, log), RunStop);
  EXPECT_EQ(s->series_file, nullptr);
  EXPECT_EQ(s->station_log, nullptr);
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

}  // namespace
}  // namespace tavrin
