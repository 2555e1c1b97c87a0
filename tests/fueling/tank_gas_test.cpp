// Vehicle tank gas model: mass balance, inner heat transfer, the temperature iteration and the
// update schedule, on one- and two-tank networks.
#include "fueling/tank_gas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "fueling/fill_network.h"
#include "fueling/fill_state.h"
#include "fueling/flow_path.h"
#include "tests/fueling/fill_fixture.h"

namespace tavrin {
namespace {

using namespace testing_support;

TEST(TankNaturalNu, ReferencePoint) {
  auto props = std::make_unique<PropertyData>();
  fill_ideal_gas(*props);  // expansion coefficient 0.003 1/K everywhere
  // Ra = 9.81 * 0.003 * 5 * 0.3^3 * 16^2 / (9e-6)^2 * (9e-6 * 14300 / 0.18) = 8.978e9.
  EXPECT_NEAR(tank_natural_nu(*props, 20e6, 300.0, 0.3, 16.0, 5.0, 9e-6, 14300.0, 0.18), 331.5541482161525,
              1e-12 * 331.55);
}

// Energy residual of tank k over dt_tank for its current state (J).
double tank_residual(const FillState& s, int k, double dt_tank, double h_flow, double h_in, double rho_before,
                     double u_entry) {
  const TankState& tk = s.tank[static_cast<std::size_t>(k)];
  return (tk.gas_rho - rho_before) * tk.volume * h_flow - h_in * tk.area * (tk.gas_T - tk.wall[1]) * dt_tank -
         (tk.gas_rho * tk.gas_u - rho_before * u_entry) * tk.volume;
}

TEST(TankFillUpdate, ClosesTheEnergyBalanceWithTheWallSolve) {
  auto s = make_run(sheet_text(one_tank_network(10.0)));
  TankState& tk = s->tank[1];
  const double rho_before = tk.gas_rho;
  const double u_entry = tk.gas_u;
  const WallProfile old_wall = tk.wall;
  const double T_entry = tk.gas_T;
  tk.gas_rho = rho_before * 1.01;  // 1 % of the tank mass came in at the enthalpy below
  const double h_flow = 1.02 * (tk.gas_p / rho_before + tk.gas_u);
  const double h_in = 400.0;
  tank_fill_update(*s, 1, 0.025, h_flow, h_in, rho_before);
  // Compression and the enthalpy of the inflow warm the gas.
  EXPECT_GT(tk.gas_T, T_entry);
  EXPECT_DOUBLE_EQ(tk.gas_p, pressure_rhoT(s->props, tk.gas_rho, tk.gas_T));
  const double r = tank_residual(*s, 1, 0.025, h_flow, h_in, rho_before, u_entry);
  // Either the residual is within 1e-6 J, or the state is that of a trial within 1e-6 K.
  const double scale = (tk.gas_rho - rho_before) * tk.volume * h_flow;
  EXPECT_LT(std::fabs(r), 1e-6 * scale);
  // The wall holds one implicit step from the entry profile at the final gas temperature.
  WallProfile expected{};
  solve_tank_wall(tk.mesh, old_wall.data(), expected.data(), tk.gas_T, h_in, s->h_out_tank, s->T_amb, 0.025);
  for (int i = 1; i <= kWallNodes; ++i)
    EXPECT_NEAR(tk.wall[static_cast<std::size_t>(i)], expected[static_cast<std::size_t>(i)], 1e-6) << i;
  EXPECT_GT(tk.wall[1], old_wall[1]);
}

// Gas that is not physical when it reaches the tank is the fault of the line before it, whose
// rows the message names, not of the tank and wall data.
TEST(TankFillUpdate, NonPhysicalFeedStopsNamingTheFeedingLine) {
  auto s = make_run(sheet_text(two_tank_network()));
  s->t = 12.5;
  s->tank[2].gas_rho = 8.0;
  const double nan = std::nan("");
  EXPECT_EQ(
      error_of([&] { tank_fill_update(*s, 2, 0.025, nan, 300.0, 7.5); }),
      "tank #7 (element 8) at t = 12.50000 s: the gas fed through element 7 (end fitting of component 4) "
      "is not physical (enthalpy nan J/kg, tank density 8 kg/m3, inner heat-transfer coefficient 300 "
      "W/(m2 K)); check the line data of component 4 (sheet.csv:61-70)");
}

// Step 1 takes the tank state from the start-of-step copies and updates it over a whole interval
// of 500 steps (0.025 s), although only one step has passed.
TEST(TankComponentStep, FirstStepUpdatesOverAWholeInterval) {
  auto s = make_run(sheet_text(one_tank_network(10.0)), 30.0);
  s->tank[1].wall.fill(280.0);  // a colder wall makes the update depend on its interval
  auto manual = std::make_unique<FillState>(*s);
  auto one_step = std::make_unique<FillState>(*s);

  network_step(*s);

  // The same step by hand, with the tank update made explicitly over 500 dt.
  FillState& m = *manual;
  m.t += m.dt;
  m.step = 1;
  m.window_steps = 1;
  station_step(m, m.t);
  element_start_copies(m);
  station_losses_refresh(m);
  station_flow(m);
  line_component_step(m, 1);
  line_component_step(m, 2);
  ElementState& el = m.elem[6];
  TankState& tk = m.tank[1];
  tk.gas_T = el.T0;
  tk.gas_p = el.p0;
  tk.gas_rho = el.rho0;
  tk.gas_u = el.u0;
  el.m = el.m0 + m.outflow[2] * m.dt;
  el.rho = el.m / el.V;
  const double h_in = tank_inner_h(m, 1);
  const double rho_before = tk.gas_rho;
  tk.gas_rho = el.rho;
  tank_fill_update(m, 1, 500.0 * 5.0e-5, m.elem[5].h, h_in, rho_before);

  EXPECT_EQ(s->tank[1].gas_T, tk.gas_T);
  EXPECT_EQ(s->tank[1].gas_p, tk.gas_p);
  EXPECT_EQ(s->tank[1].wall[1], tk.wall[1]);
  EXPECT_EQ(s->elem[6].T, tk.gas_T);
  EXPECT_EQ(s->elem[6].p, tk.gas_p);
  EXPECT_EQ(s->elem[6].u, tk.gas_u);
  EXPECT_EQ(s->tank[1].injector_velocity, tk.injector_velocity);
  EXPECT_EQ(s->max_injector_velocity, tk.injector_velocity);
  EXPECT_GT(s->tank[1].wall[1], 280.0);

  // An update over one step only would have given another state.
  FillState& o = *one_step;
  o.tank_update_interval = 1;
  network_step(o);
  EXPECT_NE(o.tank[1].gas_T, tk.gas_T);
  EXPECT_LT(o.tank[1].wall[1] - 280.0, 0.1 * (tk.wall[1] - 280.0));
}

TEST(TankComponentStep, BetweenUpdatesPressureHoldsWhileMassAndSocRise) {
  auto s = make_run(sheet_text(one_tank_network(10.0)), 30.0);
  network_step(*s);
  const double p_after_update = s->elem[6].p;
  const double T_after_update = s->elem[6].T;
  double soc = s->elem[6].SOC;
  for (int i = 2; i < 500; ++i) {
    const double m_before = s->elem[6].m;
    network_step(*s);
    ASSERT_EQ(s->elem[6].p, p_after_update) << i;
    ASSERT_EQ(s->elem[6].T, T_after_update);
    ASSERT_EQ(s->elem[6].m, m_before + s->outflow[2] * s->dt);
    ASSERT_GE(s->elem[6].SOC, soc);
    soc = s->elem[6].SOC;
  }
  EXPECT_GT(soc, 100.0 * s->tank[1].gas_rho / s->rho_ref);
  network_step(*s);  // step 500: the next update
  EXPECT_NE(s->elem[6].p, p_after_update);
  EXPECT_GT(s->elem[6].p, p_after_update);
}

TEST(TankInnerH, NaturalConvectionAloneWithoutFlowNeverVanishes) {
  auto s = make_run(sheet_text(one_tank_network(10.0)));
  s->step = 1;
  s->window_steps = 1;
  element_start_copies(*s);
  // No flow, gas and wall at one temperature: natural convection with dT = 0.1 K.
  s->mean_outflow[2] = 0.0;
  const TankState& tk = s->tank[1];
  ASSERT_EQ(tk.wall[1], tk.gas_T);
  const ElementState& el = s->elem[6];
  const double h = tank_inner_h(*s, 1);
  const double nu =
      tank_natural_nu(s->props, tk.gas_p, tk.gas_T, 0.3, tk.gas_rho, 0.1, el.mu, el.cp, el.k_gas);
  EXPECT_GT(h, 0.0);
  EXPECT_NEAR(h, nu * el.k_gas / 0.3, 1e-12 * h);
  EXPECT_EQ(tk.injector_velocity, 0.0);

  // With flow the injector velocity is the feeding line's mean flow over its equivalent cross
  // section at the density of the feeding end fitting.
  s->mean_outflow[2] = 0.02;
  tank_inner_h(*s, 1);
  const double v = 0.02 / (0.7853981633974483 * 0.008 * 0.008 * s->elem[5].rho0);
  EXPECT_NEAR(tk.injector_velocity, v, 1e-12 * v);
  EXPECT_NEAR(s->max_injector_velocity, v, 1e-12 * v);
}

TEST(TankInnerH, ModelChosenInTheRunConfiguration) {
  auto s = make_run(sheet_text(one_tank_network(10.0)));
  s->step = 1;
  s->window_steps = 1;
  element_start_copies(*s);
  s->mean_outflow[2] = 0.02;
  const double design = tank_inner_h(*s, 1);
  const TankState& tk = s->tank[1];
  const ElementState& el = s->elem[6];
  const ElementState& inlet = s->elem[5];
  const double re = inlet.rho0 * tk.injector_velocity * 0.008 / element_viscosity(*s, 5);
  const double natural =
      tank_natural_nu(s->props, tk.gas_p, tk.gas_T, 0.3, tk.gas_rho, 0.1, el.mu, el.cp, el.k_gas);

  s->config.heat.fill = TankHeatModel::woodfield;
  const double woodfield = tank_inner_h(*s, 1);
  EXPECT_NEAR(woodfield, (0.56 * std::pow(re, 0.67) + natural) * el.k_gas / 0.3, 1e-12 * woodfield);
  EXPECT_GT(woodfield, design);  // the added jet term with 0.56 exceeds the built-in 0.17 combination
  s->config.heat.fill = TankHeatModel::woodfield_natural;
  EXPECT_NEAR(tank_inner_h(*s, 1), natural * el.k_gas / 0.3, 1e-12 * woodfield);
  s->config.heat.fill = TankHeatModel::constant;
  s->config.heat.constant_h = 321.0;
  EXPECT_EQ(tank_inner_h(*s, 1), 321.0);
  // The injector velocity is still recorded under a chosen model.
  const double v = 0.02 / (0.7853981633974483 * 0.008 * 0.008 * inlet.rho0);
  EXPECT_NEAR(tk.injector_velocity, v, 1e-12 * v);
}

TEST(TankComponentStep, TankUpdateEveryStepWhenTheRunConfigurationAsksForIt) {
  auto s = make_run(sheet_text(one_tank_network(10.0)), 30.0);
  s->config.heat.tank_every_step = true;
  fill_run_setup(*s);
  EXPECT_EQ(s->tank_update_interval, 1);
  s->target_soc = 100.0;
  network_step(*s);
  const double T1 = s->tank[1].gas_T;
  const double p1 = s->elem[6].p;
  network_step(*s);
  // The tank's gas state follows the inflow in every step, not only every 500 steps.
  EXPECT_NE(s->tank[1].gas_T, T1);
  EXPECT_GT(s->elem[6].p, p1);
  s->max_tank_soc = 100.0;  // no late switch either
  network_step(*s);
  EXPECT_EQ(s->tank_update_interval, 1);
}

TEST(TankComponentStep, LateIntervalFollowsTheLargestSocOfTheRun) {
  auto s = make_run(sheet_text(one_tank_network(10.0)), 30.0);
  s->target_soc = 100.0;
  s->max_tank_soc = 99.0;
  for (int i = 0; i < 500; ++i) network_step(*s);
  EXPECT_EQ(s->tank_update_interval, 500);
  // The run's largest SOC (not the tank's own, still far lower) decides the switch.
  s->max_tank_soc = 100.0 - 0.0005;
  for (int i = 0; i < 500; ++i) network_step(*s);
  EXPECT_EQ(s->step, 1000);
  EXPECT_EQ(s->tank_update_interval, 100);
  EXPECT_LT(s->elem[6].SOC, 90.0);
  s->max_tank_soc = 50.0;  // the switch is for the rest of the run
  for (int i = 0; i < 100; ++i) network_step(*s);
  EXPECT_EQ(s->tank_update_interval, 100);
}

// Two tanks, each fed through its own line from a branching station line: each tank gains the
// total outflow of the component numbered just before it.
TEST(TwoTankNetwork, EachTankIsFedByItsOwnLine) {
  auto s = make_run(sheet_text(two_tank_network(10.0, 10.0)), 30.0);
  s->t = 2.0;  // the station starts 1 MPa above the network
  const double m1 = s->elem[5].m;
  const double m2 = s->elem[8].m;
  double fed1 = 0.0;
  double fed2 = 0.0;
  double inj = 0.0;
  for (int i = 0; i < 4000; ++i) {
    network_step(*s);
    fed1 += s->outflow[2] * s->dt;
    fed2 += s->outflow[4] * s->dt;
    inj += s->tank[1].injector_velocity;
    ASSERT_NEAR(s->branch_flow[1][1] + s->branch_flow[1][2], s->outflow[1], 1e-18);
  }
  EXPECT_GT(fed1, 0.0);
  EXPECT_GT(fed2, 0.0);
  EXPECT_NE(fed1, fed2);  // different lines, different tanks
  // Exact but for the rounding of adding small masses to a large one, step by step.
  EXPECT_NEAR(s->elem[5].m - m1, fed1, 1e-12);
  EXPECT_NEAR(s->elem[8].m - m2, fed2, 1e-12);
  EXPECT_GT(fed1, 1e-3);
  // Both tanks warm up by compression and their pressures rise.
  EXPECT_GT(s->elem[5].p, 10.0e6);
  EXPECT_GT(s->elem[8].p, 10.0e6);
  EXPECT_GT(s->tank[1].gas_T, s->elem[5].T0 - 1.0);
  EXPECT_GT(s->tank[2].injector_velocity, 0.0);
  // The injector-velocity sum runs over tank 1 only.
  EXPECT_NEAR(s->mean_injector_velocity, inj, 1e-9 * inj);
  // Flows stay non-negative everywhere.
  for (int c = 0; c <= 4; ++c) EXPECT_GE(s->outflow[static_cast<std::size_t>(c)], 0.0) << c;
}

}  // namespace
}  // namespace tavrin
