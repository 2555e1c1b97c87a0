#include "defueling/defueling_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "common/input_error.h"
#include "defueling/discharge_steps.h"
#include "defueling_fixture.h"
#include "tests/support/input_error_of.h"

namespace tavrin {
namespace {

constexpr double kPi = 3.14159265358979323846;

TEST(DefuelingRun, SetUpOfElementsAndTanks) {
  test::SheetBuilder b = test::one_tank_sheet();
  b.line(0.02, 3, 2, 4);  // an end fitting's sheet diameter does not change its fixed geometry
  b.pipe(4, 6, 0.004, 0.006, 1.0).fitting(4, 7);
  b.tank(5, 8, 60.0, 10.0, 2, 0.05, 9.5);
  auto s = test::make_state(b);
  defueling_setup(*s);

  const DefuelElement& fit = s->elem[4];
  EXPECT_EQ(fit.D_in, 0.006);
  EXPECT_EQ(fit.D_out, 0.007);
  EXPECT_EQ(fit.L, 5.0);
  EXPECT_EQ(fit.A_in, 0.0);  // A_in from the sheet values: no length given
  EXPECT_DOUBLE_EQ(fit.V, 5.0 * kPi / 4.0 * 0.006 * 0.006);
  const DefuelElement& pipe = s->elem[6];
  EXPECT_DOUBLE_EQ(pipe.A_in, kPi * 0.004 * 1.0);
  EXPECT_DOUBLE_EQ(pipe.wall_rho_cp, 7900.0 * 500.0);
  EXPECT_EQ(pipe.wall_k, 16.0);
  EXPECT_EQ(pipe.T, s->T_amb);
  EXPECT_EQ(pipe.p, 60.0e6);  // every element starts at the smallest tank pressure
  EXPECT_EQ(s->elem_wall[6][150], s->T_amb);

  // One outer coefficient for every wall: that of the tank with the highest element number.
  EXPECT_EQ(s->h_out, 9.5);
  ASSERT_EQ(s->n_tanks, 2);
  EXPECT_EQ(s->tank[2].T, 283.15);
  EXPECT_EQ(s->tank_wall[2][1], 283.15);
  EXPECT_EQ(s->tank_wall[2][150], 283.15);
  EXPECT_EQ(s->tank[1].reg_inlet_p, 60.0e6);
  EXPECT_EQ(s->tank[1].reg_inlet_T, s->T_amb);
  // Estimated mass: all tank volumes at the density of the tank with the highest element number.
  EXPECT_DOUBLE_EQ(s->estimated_mass, (0.029 + 0.05) * s->elem[8].rho);
}

TEST(DefuelingRun, LineTakesTheTankFlowAndReportsItsRegulatorInlet) {
  auto s = test::make_state(test::one_tank_sheet());
  defueling_setup(*s);
  const DefuelElement fitting_before = s->elem[4];
  for (int i = 0; i < 20; ++i) defueling_step(*s);
  // Flow control at 2 g/s within 10 %.
  EXPECT_NEAR(s->comp_flow[3] * 1000.0, 2.0, 0.2);
  EXPECT_EQ(s->last_tank_comp, 3);
  // The line's most downstream pipe element (3) gives the tank's regulator inlet.
  EXPECT_EQ(s->tank[1].reg_inlet_p, s->elem[3].p);
  EXPECT_EQ(s->tank[1].reg_inlet_T, s->elem[3].T);
  EXPECT_EQ(s->elem[3].p, s->p_reg);
  EXPECT_NE(s->elem[3].T, s->T_amb);  // gas from the cooled tank
  // The end fitting never changes state; component 1 is never stepped.
  EXPECT_EQ(s->elem[4].T, fitting_before.T);
  EXPECT_EQ(s->elem[4].p, fitting_before.p);
  EXPECT_EQ(s->elem[1].p, s->in.initial_pressure);
  EXPECT_EQ(s->tank[1].p, s->p_reg);
}

TEST(DefuelingRun, TankComponentsAreVisitedDownwardsWithTanksInElementOrder) {
  // Tank 1 is element 5 (component 3, 29 L), tank 2 element 8 (component 5, 50 L). Components are
  // visited 5, 4, 3, 2: the first tank component visited (5) is simulated with tank 1, the line 4
  // after it carries tank 1's flow and reports tank 1's regulator inlet; component 3 is simulated with
  // tank 2, and line 2 carries tank 2's flow and reports tank 2's regulator inlet.
  test::SheetBuilder b;
  b.scalar(20, 20.0).scalar(21, 0.0).scalar(22, 2.0).scalar(24, 10.0);
  b.pipe(1, 1, 0.005, 0.00635, 0.5).fitting(1, 2);
  b.pipe(2, 3, 0.005, 0.00635, 0.5).fitting(2, 4);
  b.tank(3, 5, 70.0, 25.0, 3, 0.029, 6.0);
  b.pipe(4, 6, 0.004, 0.00635, 0.5).fitting(4, 7);
  b.tank(5, 8, 70.0, 15.0, 7, 0.05, 6.0);
  auto s = test::make_state(b);
  defueling_setup(*s);
  const double rho1 = s->tank[1].rho, rho2 = s->tank[2].rho;
  defueling_step(*s);
  EXPECT_EQ(s->comp_flow[5], (rho1 - s->tank[1].rho) * 0.029 / s->dt);
  EXPECT_EQ(s->comp_flow[3], (rho2 - s->tank[2].rho) * 0.05 / s->dt);
  EXPECT_EQ(s->summed_flow, s->comp_flow[5] + s->comp_flow[3]);
  EXPECT_EQ(s->last_tank_comp, 3);
  EXPECT_EQ(s->tank[1].reg_inlet_T, s->elem[6].T);
  EXPECT_EQ(s->tank[2].reg_inlet_T, s->elem[3].T);
  // The element records follow their own tank: element 5 is tank 1, element 8 tank 2.
  EXPECT_EQ(s->elem[5].T, s->tank[1].T);
  EXPECT_EQ(s->elem[8].T, s->tank[2].T);
}

TEST(DefuelingRun, TankWithNoLineAfterItReportsItsOwnGasAtTheRegulatorInlet) {
  // Tank components 4 and 3 hang on line 2 and are visited 4, 3, 2: the first one visited (tank 1)
  // has no line after it, so its regulator inlet is its own gas; line 2 reports tank 2's.
  test::SheetBuilder b;
  b.scalar(20, 20.0).scalar(21, 0.0).scalar(22, 6.0).scalar(24, 10.0);
  b.pipe(1, 1, 0.005, 0.00635, 0.5).fitting(1, 2);
  b.pipe(2, 3, 0.005, 0.00635, 0.5).fitting(2, 4);
  b.tank(3, 5, 70.0, 25.0, 1, 0.029, 6.0);
  b.tank(4, 6, 70.0, 15.0, 2, 0.029, 6.0);
  auto s = test::make_state(b);
  defueling_setup(*s);
  for (int i = 0; i < 40; ++i) defueling_step(*s);
  const DefuelTank& alone = s->tank[1];
  EXPECT_EQ(alone.reg_inlet_p, alone.p);
  EXPECT_EQ(alone.reg_inlet_T, alone.T);
  EXPECT_LT(alone.reg_inlet_T, 298.15 - 0.1);  // tank 1 started at 25 degC; the expanding gas cools
  EXPECT_EQ(s->tank[2].reg_inlet_p, s->elem[3].p);
  EXPECT_EQ(s->tank[2].reg_inlet_T, s->elem[3].T);

  // A tank right after component 1 (never stepped) has no line after it either.
  test::SheetBuilder direct;
  direct.scalar(20, 20.0).scalar(21, 0.0).scalar(22, 6.0).scalar(24, 10.0);
  direct.pipe(1, 1, 0.005, 0.00635, 0.5).fitting(1, 2);
  direct.tank(2, 3, 70.0, 25.0, 1, 0.029, 6.0);
  auto d = test::make_state(direct);
  defueling_setup(*d);
  for (int i = 0; i < 40; ++i) defueling_step(*d);
  EXPECT_EQ(d->tank[1].reg_inlet_p, d->p_reg);
  EXPECT_EQ(d->tank[1].reg_inlet_T, d->tank[1].T);
  EXPECT_LT(d->tank[1].reg_inlet_T, 298.15 - 0.1);
}

// Mass conservation: the discharge flow times the step, summed over the run, is the mass the tanks
// lost (each step's flow is formed from the tank's density change, so the two agree to rounding).
// Flow control with one tank, ramp-rate control with two, and a run with reversed flow (the
// regulator pressure rising at 6 MPa/min pushes gas back into the tank).
TEST(DefuelingRun, SummedFlowIsTheMassTheTanksLost) {
  test::SheetBuilder two = test::one_tank_sheet().scalar(21, 0.0).scalar(22, 4.0);
  two.pipe(4, 6, 0.004, 0.00635, 0.5).fitting(4, 7);
  two.tank(5, 8, 70.0, 15.0, 7, 0.05, 6.0);
  const struct {
    const char* what;
    test::SheetBuilder sheet;
    double sign;  // of the flow
  } cases[] = {
      {"one tank, flow control", test::one_tank_sheet(), 1.0},
      {"two tanks, ramp-rate control", two, 1.0},
      {"reversed flow", test::one_tank_sheet().scalar(21, 0.0).scalar(22, -6.0).scalar(24, 1.0), -1.0},
  };
  for (const auto& c : cases) {
    auto s = test::make_state(c.sheet);
    defueling_setup(*s);
    double mass_before = 0.0;  // kg
    for (int k = 1; k <= s->n_tanks; ++k) mass_before += s->tank[k].rho * s->tank[k].V;
    double delivered = 0.0;  // kg
    std::vector<double> line_T;
    for (int i = 0; i < 600; ++i) {
      defueling_step(*s);
      delivered += s->summed_flow * s->dt;
      EXPECT_GT(c.sign * s->summed_flow, 0.0) << c.what << ", step " << i + 1;
      line_T.push_back(s->elem[3].T);
    }
    double mass_after = 0.0;
    for (int k = 1; k <= s->n_tanks; ++k) mass_after += s->tank[k].rho * s->tank[k].V;
    EXPECT_NEAR(delivered, mass_before - mass_after, 1e-12 * mass_before) << c.what;
    EXPECT_GT(std::fabs(delivered), 1e-3) << c.what;  // grams, not rounding
    // The line gas moves steadily, without swinging from step to step.
    int swings = 0;
    for (std::size_t i = 2; i < line_T.size(); ++i) {
      const double d1 = line_T[i - 1] - line_T[i - 2];
      const double d2 = line_T[i] - line_T[i - 1];
      if (d1 * d2 < 0.0 && std::min(std::fabs(d1), std::fabs(d2)) > 1e-3) ++swings;
    }
    EXPECT_EQ(swings, 0) << c.what;
  }
}

TEST(DefuelingRun, FlowSearchRunsOnTheFirstAndEveryTenthStepBeforeThePressureFalls) {
  // Flow control at 2 g/s: the ramp rate changes only in steps 1, 10, 20, 30 and is the one the
  // regulator pressure falls by in that same step.
  auto s = test::make_state(test::one_tank_sheet());
  defueling_setup(*s);
  double previous_rate = s->ramp_rate;  // -1 before the first search
  for (int step = 1; step <= 30; ++step) {
    const double p_before = s->p_reg;
    defueling_step(*s);
    const bool searched = step == 1 || step % 10 == 0;
    if (searched) {
      EXPECT_NE(s->ramp_rate, previous_rate) << "step " << step;
    } else {
      EXPECT_EQ(s->ramp_rate, previous_rate) << "step " << step;
    }
    EXPECT_EQ(s->p_reg, p_before - s->ramp_rate * 1e6 * s->dt / 60.0) << "step " << step;
    previous_rate = s->ramp_rate;
  }
}

TEST(DefuelingRun, AveragedFlowRestartsAfterEveryHundredSteps) {
  // Ramp-rate control at 3 MPa/min (dt = 0.05 s). The averaged flow is the mean of the summed
  // flows since the last multiple of 100 steps (exact up to the rounding of the running mean).
  auto s = test::make_state(test::one_tank_sheet().scalar(21, 0.0).scalar(22, 3.0).scalar(24, 1.0));
  defueling_setup(*s);
  double sum = 0.0;
  for (int step = 1; step <= 150; ++step) {
    defueling_step(*s);
    sum += s->summed_flow;
    const int steps_in_mean = step <= 100 ? step : step - 100;
    if (step == 101) {
      EXPECT_EQ(s->avg_flow, s->summed_flow);  // the first step after the restart
    }
    EXPECT_NEAR(s->avg_flow, sum / steps_in_mean, 1e-12 * std::fabs(sum / steps_in_mean)) << "step " << step;
    if (step == 100) sum = 0.0;
  }
}

TEST(DefuelingRun, StopQuantityFollowsTheCriterionCode) {
  // Ramp-rate control at 6 MPa/min. The run stops in the first step in which the tank quantity of
  // the criterion (gas temperature in degC for code 1, SOC in percent of the density at 15 degC and
  // 70, 70, 50 or 35 MPa for codes 2, 3, 4) is at or below an end value just under its start.
  const struct {
    int code;
    double p_nwp;  // Pa
    double drop;   // below the start value
  } cases[] = {{1, 0.0, 0.5}, {2, 70.0e6, 0.5}, {3, 50.0e6, 0.5}, {4, 35.0e6, 0.5}};
  for (const auto& c : cases) {
    auto s = test::make_state(test::one_tank_sheet().scalar(21, 0.0).scalar(22, 6.0).scalar(23, c.code));
    defueling_setup(*s);
    const double rho_ref = c.code == 1 ? 0.0 : density_pT(s->props, c.p_nwp, 288.15);
    auto quantity = [&]() {
      const DefuelElement& tank_element = s->elem[5];
      return c.code == 1 ? tank_element.T - 273.15 : 100.0 * tank_element.rho / rho_ref;
    };
    s->in.end_value = quantity() - c.drop;
    double last_before_stop = quantity();
    int steps = 0;
    while (s->running == DefuelingRun::kRunning && steps < 20000) {
      last_before_stop = quantity();
      defueling_step(*s);
      ++steps;
    }
    ASSERT_EQ(s->running, DefuelingRun::kStopped) << "code " << c.code;
    EXPECT_GT(steps, 1) << "code " << c.code;
    EXPECT_GT(last_before_stop, s->in.end_value) << "code " << c.code;
    EXPECT_LE(quantity(), s->in.end_value) << "code " << c.code;
  }
}

TEST(DefuelingRun, StopsInTheStepThatReachesTheEndValueWithTheNextScheduledTime) {
  test::TempDir dir;
  auto s = test::make_state(test::one_tank_sheet().scalar(22, 12.0).scalar(24, 68.0));
  std::FILE* console = std::fopen(dir.file("console.txt").c_str(), "w");
  defueling_run(*s, dir.file("result.csv"), console);
  std::fclose(console);

  EXPECT_EQ(s->running, DefuelingRun::kStopped);
  EXPECT_LE(s->tank[1].p / 1e6, 68.0);
  EXPECT_GT(s->tank[1].p / 1e6 + s->ramp_rate * s->dt / 60.0, 68.0);  // not yet one step before
  const auto rows = test::csv_rows(test::read_file(dir.file("result.csv")));
  ASSERT_GE(rows.size(), 3u);
  const std::size_t columns = 4 + 8 + 1;
  for (const auto& r : rows) ASSERT_EQ(r.size(), columns);
  // Rows at 1, 2, ... s; the stopping row carries the output time that was due next.
  const double t_stop = s->t;
  const double last_time = std::stod(rows.back()[0]);
  EXPECT_EQ(last_time, std::ceil(t_stop));
  EXPECT_GT(last_time, t_stop);
  EXPECT_EQ(rows.size(), 2 + static_cast<std::size_t>(last_time));
  for (std::size_t i = 2; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i][0], std::to_string(i - 1));
    EXPECT_NE(rows[i][1].find("e+"), std::string::npos);  // exponent form
    EXPECT_EQ(rows[i][2], rows[i][6]);                    // outlet press = tank gas press
    EXPECT_EQ(rows[i][4], rows[i][6]);                    // inlet press = tank gas press
  }
  // One progress line per further row.
  const std::string console_text = test::read_file(dir.file("console.txt"));
  std::size_t lines = 0;
  for (char ch : console_text) lines += ch == '\n' ? 1u : 0u;
  EXPECT_EQ(lines, rows.size() - 2);
}

TEST(DefuelingRun, ResultFileThatCannotBeOpenedIsAnInputError) {
  test::TempDir dir;
  auto s = test::make_state(test::one_tank_sheet());
  const std::string path = dir.file("missing-folder/result.csv");
  EXPECT_EQ(input_error_of([&] { defueling_run(*s, path, stdout); }),
            path + ": the result file cannot be opened for writing");
}

TEST(DefuelingRun, RampRateThatCannotEndTheRunStopsAtTheTimeLimit) {
  // Ramp-rate control at 0 MPa/min: the pressure never falls.
  auto s = test::make_state(test::one_tank_sheet().scalar(21, 0.0).scalar(22, 0.0));
  defueling_setup(*s);
  EXPECT_GE(s->max_sim_time, 86400.0);
  s->max_sim_time = 2.0;  // a short limit for the test
  try {
    while (s->running == DefuelingRun::kRunning) defueling_step(*s);
    FAIL() << "expected DefuelingStop";
  } catch (const DefuelingStop& e) {
    EXPECT_NE(std::string(e.what()).find("was not reached within 2 s of simulated time"), std::string::npos)
        << e.what();
  }
  EXPECT_GT(s->t, 2.0);
  EXPECT_LT(s->t, 2.0 + s->dt);
}

TEST(DefuelingRun, StoppedRunLeavesNoResultFile) {
  // A gas temperature of -300 degC, below absolute zero, can never be reached: the run stops once
  // the discharge leaves the model's range (non-physical state, or the regulator pressure at zero).
  test::TempDir dir;
  auto s = test::make_state(
      test::one_tank_sheet().scalar(21, 0.0).scalar(22, 200.0).scalar(23, 1.0).scalar(24, -300.0));
  std::FILE* console = std::fopen(dir.file("console.txt").c_str(), "w");
  try {
    defueling_run(*s, dir.file("result.csv"), console);
    ADD_FAILURE() << "expected DefuelingStop";
  } catch (const DefuelingStop& e) {
    EXPECT_NE(std::string(e.what()).find(" at t = "), std::string::npos) << e.what();
  }
  std::fclose(console);
  EXPECT_FALSE(std::filesystem::exists(dir.file("result.csv")));
}

}  // namespace
}  // namespace tavrin
