#include "defueling/discharge_steps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "defueling/defueling_run.h"
#include "defueling_fixture.h"

namespace tavrin {
namespace {

// A set-up one-tank run with the start-of-step properties of step 1 taken.
std::unique_ptr<DefuelingState> ready_state() {
  auto s = test::make_state(test::one_tank_sheet());
  defueling_setup(*s);
  for (int e = 1; e <= s->n_elements; ++e) {
    DefuelElement& el = s->elem[static_cast<std::size_t>(e)];
    el.p0 = el.p;
    el.T0 = el.T;
    el.rho0 = el.rho;
    el.u0 = el.u;
    el.h = el.p0 / el.rho0 + el.u0;
    el.cp = heat_capacity_pT(s->props, el.p0 * 1e-6, el.T0);
    el.k_gas = conductivity_pT(s->props, el.p0 * 1e-6, el.T0);
    el.mu = viscosity_pT(s->props, el.p0 * 1e-6, el.T0);
  }
  return s;
}

TEST(TankNaturalConvection, NusseltNumberFromTheRayleighAndPrandtlNumbers) {
  auto s = ready_state();
  const double p = 50.0e6, T = 290.0, D = 0.23, rho = 40.0, dT = 3.0;
  const double mu = 1.0e-5, cp = 14500.0, k = 0.2;
  const double beta = expansion_pT(s->props, 50.0, T);
  const double pr = mu * cp / k;
  const double ra = 9.81 * D * D * D * rho * rho * dT * beta / (mu * mu) * pr;
  const double expected =
      0.8 * std::pow(ra, 0.25) * std::pow(pr / (1.0 + 2.005 * std::sqrt(pr) + 2.033 * pr), 0.25);
  EXPECT_NEAR(tank_natural_convection_nu(*s, p, T, D, rho, dT, mu, cp, k), expected, 1e-12 * expected);
}

TEST(TankNaturalConvection, TankAtItsLinerTemperatureStillSeesNaturalConvection) {
  auto s = ready_state();
  DefuelTank& tk = s->tank[1];
  ASSERT_EQ(s->tank_wall[1][1], tk.T);  // gas and liner surface at one temperature
  const DefuelElement& el = s->elem[5];
  const double h = tank_inner_h(*s, 1, tk.p);
  const double nu = tank_natural_convection_nu(*s, tk.p, tk.T, tk.D, tk.rho, 0.1, el.mu, el.cp, el.k_gas);
  EXPECT_GT(h, 0.0);
  EXPECT_DOUBLE_EQ(h, nu * el.k_gas / tk.D);
}

TEST(TankNaturalConvection, ModelChosenInTheRunConfigurationHasNoJetTerm) {
  auto s = ready_state();
  const DefuelTank& tk = s->tank[1];
  const DefuelElement& el = s->elem[5];
  const double beta = expansion_pT(s->props, tk.p * 1e-6, tk.T);
  const double pr = el.mu * el.cp / el.k_gas;
  const double ra = 9.81 * tk.D * tk.D * tk.D * tk.rho * tk.rho * 0.1 * beta / (el.mu * el.mu) * pr;
  s->heat.discharge = TankHeatModel::woodfield;
  const double h = tank_inner_h(*s, 1, tk.p);
  EXPECT_NEAR(h, 0.104 * std::pow(ra, 0.352) * el.k_gas / tk.D, 1e-12 * h);
  s->heat.discharge = TankHeatModel::turbulent_natural;
  EXPECT_NEAR(tank_inner_h(*s, 1, tk.p), 0.13 * std::pow(ra, 1.0 / 3.0) * el.k_gas / tk.D, 1e-12 * h);
  s->heat.discharge = TankHeatModel::constant;
  s->heat.constant_h = 42.0;
  EXPECT_EQ(tank_inner_h(*s, 1, tk.p), 42.0);
}

TEST(PipeElementStep, ZeroFlowKeepsTheGasEnergyWhileTheWallMeetsTheAmbient) {
  auto s = ready_state();
  DefuelElement& el = s->elem[3];
  EXPECT_EQ(pipe_inner_h(el, 0.0), 0.0);
  // A warm wall in cold air; the gas follows a lower regulator pressure.
  s->T_amb = 263.15;
  s->elem_wall[3].fill(298.15);
  const double energy_before = el.rho * el.u;
  const double T_before = el.T;
  el.p = 69.9e6;
  pipe_element_step(*s, 3, 0.0, el.h, el.h, 0.0);
  EXPECT_NEAR(el.rho * el.u, energy_before, 1e-9 * energy_before);
  EXPECT_NE(el.T, T_before);
  EXPECT_NEAR(el.rho, density_pT(s->props, 69.9e6, el.T), 1e-9 * el.rho);
  const WallProfile& wall = s->elem_wall[3];
  EXPECT_LT(wall[kWallNodes], 298.15);  // the outer surface loses heat to the ambient
  EXPECT_EQ(s->before.T, T_before);
}

TEST(PipeElementStep, FlowMagnitudeSetsTheCoefficient) {
  auto s = ready_state();
  const DefuelElement& el = s->elem[3];
  const double h = pipe_inner_h(el, 0.002);
  EXPECT_GT(h, 0.0);
  EXPECT_EQ(pipe_inner_h(el, -0.002), h);  // gas drawn back into a cooling tank
  // Nu = 0.021 Re^0.8 Pr^0.6 at v = mdot / (pi/4 D^2 rho)
  const double v = 0.002 / (0.7853981633974483 * el.D_in * el.D_in * el.rho0);
  const double re = v * el.rho0 * el.D_in / el.mu;
  const double pr = el.mu * el.cp / el.k_gas;
  EXPECT_NEAR(h, 0.021 * std::pow(re, 0.8) * std::pow(pr, 0.6) * el.k_gas / el.D_in, 1e-9 * h);
}

TEST(PipeElementStep, OneStepClosesTheEnergyBalanceWhileTheFlowIsSmall) {
  auto s = ready_state();
  DefuelElement& el = s->elem[3];
  const double mdot = 0.1 * el.rho * el.V / s->dt;  // a tenth of the gas content per step
  ASSERT_LT(pipe_courant(el, mdot, s->dt), 1.0);
  const double h_up = s->elem[5].h + 2.0e5;  // warmer gas arriving
  const double h_in = pipe_inner_h(el, mdot);
  const double rho_b = el.rho, u_b = el.u;
  el.p = 69.9e6;
  pipe_element_step(*s, 3, mdot, h_up, el.h, h_in);
  const WallProfile& wall = s->elem_wall[3];
  const double residual = mdot * h_up * s->dt - mdot * el.h * s->dt -
                          h_in * (el.T - wall[1]) * s->dt * el.A_in - (el.rho * el.u - rho_b * u_b) * el.V;
  EXPECT_LT(std::fabs(residual), 1e-9 * rho_b * u_b * el.V);
  EXPECT_GT(el.T, s->before.T);
}

TEST(PipeElementStep, FlowAboveTheGasContentLeavesWithTheNewStateAndNeverOvershoots) {
  // Gas of 250 K flows into an element at 298.15 K, at constant pressure and without wall heat.
  // Above one gas content per step the element ends between the two temperatures, nearer 250 K the
  // more flows, and the outflow leaves with the enthalpy of the new state.
  double previous_T = 298.15;
  for (double content_per_step : {1.01, 2.0, 5.0, 20.0, 200.0}) {
    auto s = ready_state();
    DefuelElement& el = s->elem[3];
    const double mdot = content_per_step * el.rho * el.V / s->dt;
    EXPECT_NEAR(pipe_courant(el, mdot, s->dt), content_per_step, 1e-12 * content_per_step);
    EXPECT_EQ(pipe_courant(el, -mdot, s->dt), pipe_courant(el, mdot, s->dt));
    const double h_up =
        70.0e6 / density_pT(s->props, 70.0e6, 250.0) + internal_energy_pT(s->props, 70.0e6, 250.0);
    const double rho_b = el.rho, u_b = el.u;
    pipe_element_step(*s, 3, mdot, h_up, el.h, 0.0);
    EXPECT_GT(el.T, 250.0) << content_per_step << " contents per step";
    EXPECT_LT(el.T, previous_T) << content_per_step << " contents per step";
    const double h_new = el.p / el.rho + el.u;
    const double residual = mdot * h_up * s->dt - mdot * h_new * s->dt - (el.rho * el.u - rho_b * u_b) * el.V;
    // To the iteration's 1e-6 K step criterion: the residual grows by about mdot dt cp per kelvin.
    const double cp = test::kCv + test::kGasConstant;
    EXPECT_LT(std::fabs(residual), 2e-6 * mdot * s->dt * cp + 1e-6) << content_per_step;
    previous_T = el.T;
  }
}

TEST(TankDischargeStep, ClosesTheEnergyBalanceAndCoolsTheGas) {
  auto s = ready_state();
  DefuelTank& tk = s->tank[1];
  const DefuelElement& el = s->elem[5];
  const double rho_b = tk.rho, u_b = tk.u, T_b = tk.T;
  tk.p = 69.0e6;
  const double h_in = tank_inner_h(*s, 1, tk.p);
  tank_discharge_step(*s, 1, el.h, h_in);
  EXPECT_EQ(s->before.rho, rho_b);
  EXPECT_EQ(s->before.u, u_b);
  EXPECT_EQ(s->before.T, T_b);
  EXPECT_LT(tk.T, T_b);
  EXPECT_LT(tk.rho, rho_b);
  const WallProfile& wall = s->tank_wall[1];
  const double residual = (tk.rho - rho_b) * tk.V * el.h - h_in * (tk.T - wall[1]) * s->dt * tk.A -
                          (tk.rho * tk.u - rho_b * u_b) * tk.V;
  EXPECT_LT(std::fabs(residual), 1e-9 * rho_b * u_b * tk.V);
  EXPECT_GT(wall[1], tk.T);  // the liner now warms the colder gas
}

TEST(TankDischargeStep, NonFiniteIterationStopsWithAMessage) {
  auto s = ready_state();
  s->tank[1].p = 69.0e6;
  try {
    tank_discharge_step(*s, 1, s->elem[5].h, std::numeric_limits<double>::quiet_NaN());
    FAIL() << "expected DefuelingStop";
  } catch (const DefuelingStop& e) {
    EXPECT_EQ(std::string(e.what()),
              "tank 1 (element 5) at t = 0.000 s: the gas temperature iteration produced a "
              "non-finite trial temperature after 2 trials");
  }
}

TEST(RampRateSearch, TrialStepsLeaveTheTankExactlyAsBefore) {
  auto s = ready_state();
  s->step = 2;  // a search after the first step starts from the present ramp rate
  s->ramp_rate = 1.0;
  DefuelTank& tk = s->tank[1];
  // An uneven wall profile and a gas state off the grid points.
  for (int i = 1; i <= kWallNodes; ++i) s->tank_wall[1][static_cast<std::size_t>(i)] = 280.0 + 0.1 * i;
  tk.T = 291.234;
  tk.rho = density_pT(s->props, tk.p, tk.T);
  tk.u = internal_energy_pT(s->props, tk.p, tk.T);
  const DefuelTank before = tk;
  const WallProfile wall_before = s->tank_wall[1];
  ramp_rate_search(*s);
  EXPECT_EQ(tk.T, before.T);
  EXPECT_EQ(tk.rho, before.rho);
  EXPECT_EQ(tk.u, before.u);
  EXPECT_EQ(s->tank_wall[1], wall_before);
  EXPECT_GT(s->ramp_rate, 0.0);
}

TEST(RampRateSearch, FoundRateMeetsTheFlowTargetWithinTheTolerance) {
  auto s = ready_state();
  s->step = 1;
  ramp_rate_search(*s);
  // One tank stepped at that rate discharges the target within 10 %.
  DefuelTank& tk = s->tank[1];
  const DefuelElement& el = s->elem[5];
  tk.p = el.p - s->ramp_rate * 1e6 * s->dt / 60.0;
  tank_discharge_step(*s, 1, el.h, tank_inner_h(*s, 1, tk.p));
  const double flow_gps = (s->before.rho - tk.rho) * el.V / s->dt * 1000.0;
  EXPECT_NEAR(flow_gps, 2.0, 0.2);
}

}  // namespace
}  // namespace tavrin
