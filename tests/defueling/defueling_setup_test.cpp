/*
 * Tests the helpers that turn the defueling sheet's control rows into run settings, and then
 * `defueling_setup` as a whole. The first five tests check the pure helpers one at a time, at the
 * values where their cases switch. These helpers are the stop-criterion code, the control
 * selector, the reference pressure, the output interval and the time step with its tolerance. The
 * last two tests build a one-tank state from the fixture sheet with chosen rows, run
 * `defueling_setup` on it, and check that the state fields agree with those helpers and with
 * `density_pT`.
 */
#include "defueling/defueling_setup.h"

#include <gtest/gtest.h>

#include "defueling/defueling_run.h"
#include "defueling_fixture.h"

namespace tavrin {
namespace {

TEST(DefuelingSetup, StopCriterionCodeIsTheFirstCodeCloserThanOneThousandth) {
  struct Case {
    double value;
    int code;
  } cases[] = {{0.0, 0}, {1.0, 1},   {2.0, 2},  {3.0005, 3}, {3.9995, 4}, {4.0, 4},
               {2.5, 0}, {1.002, 0}, {-1.0, 0}, {5.0, 0},    {0.9991, 1}};
  for (const Case& c : cases) EXPECT_EQ(stop_criterion_code(c.value), c.code) << c.value;
}

// Flow control is chosen from 0.001 upward, with 0.001 itself counted; every smaller value,
// negative ones included, means ramp-rate control.
TEST(DefuelingSetup, ControlSelectorBelowOneThousandthMeansRampRateControl) {
  EXPECT_FALSE(selects_flow_control(0.0));
  EXPECT_FALSE(selects_flow_control(0.0009));
  EXPECT_FALSE(selects_flow_control(-3.0));
  EXPECT_TRUE(selects_flow_control(0.001));
  EXPECT_TRUE(selects_flow_control(1.0));
}

// Codes 0, 1 and 2 share the 70 MPa reference; code 3 uses 50 MPa and code 4 uses 35 MPa.
TEST(DefuelingSetup, ReferencePressurePerStopCriterion) {
  EXPECT_EQ(reference_pressure_for_criterion(0), 70.0e6);
  EXPECT_EQ(reference_pressure_for_criterion(1), 70.0e6);
  EXPECT_EQ(reference_pressure_for_criterion(2), 70.0e6);
  EXPECT_EQ(reference_pressure_for_criterion(3), 50.0e6);
  EXPECT_EQ(reference_pressure_for_criterion(4), 35.0e6);
}

// The rate bands are below 0.5 MPa/min for 10 s, 0.5 up to below 1 for 5 s, and 1 or more for 1 s;
// each lower bound falls in its own band.
TEST(DefuelingSetup, OutputIntervalUnderRampRateControl) {
  struct Case {
    double rate;
    double interval;
  } cases[] = {{0.1, 10.0}, {0.4999, 10.0}, {0.5, 5.0}, {0.9999, 5.0}, {1.0, 1.0}, {20.0, 1.0}};
  // Under ramp-rate control the flow target is -1.
  for (const Case& c : cases) EXPECT_EQ(output_interval(-1.0, c.rate, 1.2), c.interval) << c.rate;
}

// The discharge time is the mass in grams over the target. For example, 30 kg at 10 g/s is 3000 s,
// which gives 1 s. Up to 10000 s gives 5 s, and above that gives 10 s. At 9.99 g/s and 100 kg the
// time is about 10010 s, so 10 s; at 10.01 g/s it is about 9990 s, so 5 s.
TEST(DefuelingSetup, OutputIntervalUnderFlowControlFollowsTheEstimatedDischargeTime) {
  struct Case {
    double target_gps;
    double mass_kg;
    double interval;
  } cases[] = {
      {10.0, 30.0, 1.0},    // t_e = 3000 s exactly
      {9.99, 30.0, 5.0},    // just above 3000 s
      {10.0, 100.0, 5.0},   // t_e = 10000 s exactly
      {9.99, 100.0, 10.0},  // just above 10000 s
      {10.01, 100.0, 5.0}, {2.0, 1.2, 1.0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(output_interval(c.target_gps, -1.0, c.mass_kg), c.interval)
        << c.target_gps << " g/s, " << c.mass_kg << " kg";
  }
}

// The finer step of 0.025 s needs a flow target strictly above 10 g/s or a ramp rate strictly
// above 5 MPa/min. Only the flow-target case also tightens the tolerance to 1 %.
TEST(DefuelingSetup, TimeStepAndToleranceChoices) {
  struct Case {
    double rate;
    double target;
    double dt;
    double tolerance;
  } cases[] = {
      {-1.0, 10.0, 0.05, 10.0},   // a flow target of exactly 10 g/s keeps the coarse step
      {-1.0, 10.01, 0.025, 1.0},  // above 10 g/s: finer step, 1 % tolerance
      {-1.0, 2.0, 0.05, 10.0},   {5.0, -1.0, 0.05, 10.0},  // exactly 5 MPa/min keeps the coarse step
      {5.01, -1.0, 0.025, 10.0},                           // above 5 MPa/min: finer step, tolerance unchanged
      {0.0, -1.0, 0.05, 10.0},
  };
  for (const Case& c : cases) {
    const StepChoice choice = time_step_and_tolerance(c.rate, c.target);
    EXPECT_EQ(choice.dt, c.dt) << c.rate << " MPa/min, " << c.target << " g/s";
    EXPECT_EQ(choice.tolerance, c.tolerance) << c.rate << " MPa/min, " << c.target << " g/s";
  }
}

// Row 23 picks the stop code, and through it the nominal pressure. `rho_ref` must equal exactly
// the density at that pressure and 288.15 K.
TEST(DefuelingSetup, ReferenceDensityIsTheDensityAtTheNominalPressureAnd15C) {
  const struct {
    double row23;
    double p_nwp;
  } cases[] = {{0.0, 70.0e6}, {1.0, 70.0e6}, {2.0, 70.0e6}, {3.0, 50.0e6}, {4.0, 35.0e6}};
  for (const auto& c : cases) {
    auto s = test::make_state(test::one_tank_sheet().scalar(23, c.row23).scalar(24, 1.0));
    defueling_setup(*s);
    EXPECT_EQ(s->rho_ref, density_pT(s->props, c.p_nwp, 288.15)) << c.row23;
    // SOC in percent of that density.
    EXPECT_DOUBLE_EQ(s->tank[1].soc, 100.0 * s->tank[1].rho / s->rho_ref);
  }
}

// Whichever control is not selected is stored as -1.
TEST(DefuelingSetup, RunSetUpTakesStepToleranceAndIntervalFromTheControlRows) {
  // Flow control at 12 g/s: 0.025 s and 1 %; estimated mass 0.029 m^3 at 70 MPa, 25 degC.
  auto s = test::make_state(test::one_tank_sheet().scalar(22, 12.0));
  defueling_setup(*s);
  EXPECT_EQ(s->dt, 0.025);
  EXPECT_EQ(s->tolerance, 1.0);
  EXPECT_EQ(s->ramp_rate, -1.0);
  EXPECT_DOUBLE_EQ(s->estimated_mass, 0.029 * density_pT(s->props, 70.0e6, 298.15));
  EXPECT_EQ(s->output_interval, 1.0);
  EXPECT_EQ(s->next_output, 1.0);

  // Ramp-rate control at 0.5 MPa/min: 0.05 s, 10 %, rows every 5 s.
  auto r = test::make_state(test::one_tank_sheet().scalar(21, 0.0).scalar(22, 0.5));
  // A row 21 of 0 selects ramp-rate control, with row 22 read as 0.5 MPa/min; that rate falls in
  // the 5 s output band.
  defueling_setup(*r);
  EXPECT_EQ(r->dt, 0.05);
  EXPECT_EQ(r->tolerance, 10.0);
  EXPECT_EQ(r->flow_target, -1.0);
  EXPECT_EQ(r->output_interval, 5.0);
}

}  // namespace
}  // namespace tavrin
