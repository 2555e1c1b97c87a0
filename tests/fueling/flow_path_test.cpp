// Station, line losses, end-fitting flow models and the line component balance.
#include "fueling/flow_path.h"

#include <gtest/gtest.h>

#include <cmath>

#include "fueling/fill_state.h"
#include "fueling/tank_gas.h"
#include "tests/fueling/fill_fixture.h"

namespace tavrin {
namespace {

using namespace testing_support;

// Reference values computed independently from the flow formulas at p_up = 20 MPa,
// p_down = 19 MPa, rho_up = 15 kg/m3, T_up = 250 K.
TEST(FlowElementFlow, ModelsAtReferencePoints) {
  struct Case {
    int model;
    double K;
    double flow;  // kg/s
  };
  const Case cases[] = {
      {1, 1.0, 0.01628201009132228},     // K' = K for K >= 1
      {1, 2.0, 0.05893404294260784},     //
      {1, 0.25, 0.0061281903674515635},  // K' = 0.25^0.4 = 0.5743...
      {2, 0.3, 0.030670515031939165},    //
      {3, 0.3, 0.030622705391641716},    //
      {4, 0.3, 0.026967725364553143},    //
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(flow_element_flow(c.model, 20e6, 19e6, 15.0, 250.0, c.K), c.flow, 1e-13 * c.flow)
        << "model " << c.model << " K " << c.K;
  }
  // K' of model 1 below K = 1 is K^0.4: K = 0.25 flows like K' = 0.25^0.4 would with K' >= 1
  // scaling, i.e. the same m1 as a coefficient of 0.5743.
  EXPECT_NEAR(std::pow(0.25, 0.4), 0.5743491774985174, 1e-15);
}

TEST(FlowElementFlow, NoFlowWithoutPositivePressureDifference) {
  for (int model = 1; model <= 4; ++model) {
    EXPECT_EQ(flow_element_flow(model, 20e6, 20e6, 15.0, 250.0, 0.5), 0.0) << model;
    EXPECT_EQ(flow_element_flow(model, 19e6, 20e6, 15.0, 250.0, 0.5), 0.0) << model;
  }
  // Any other model gives no flow (the set-up rejects such sheets).
  EXPECT_EQ(flow_element_flow(5, 20e6, 19e6, 15.0, 250.0, 0.5), 0.0);
  EXPECT_EQ(flow_element_flow(0, 20e6, 19e6, 15.0, 250.0, 0.5), 0.0);
}

TEST(FlowElementFlow, Model4ExpansionFactorIsHalfAtThreeQuartersDrop) {
  const double p_up = 40e6;
  const double dp = 0.75 * p_up;
  const double rho = 30.0;
  const double K = 0.7;
  const double unexpanded = std::sqrt(dp * 1e-5 / rho) * rho * 0.865 * 31.6 * K / 3600.0;
  EXPECT_NEAR(flow_element_flow(4, p_up, p_up - dp, rho, 260.0, K), 0.5 * unexpanded, 1e-15);
}

TEST(LineLosses, FrictionAndBendAtAReferencePoint) {
  // 30 g/s at 20 kg/m3 through 4 m of 8 mm line with three bends; values computed independently.
  const LineLoss loss = line_losses(0.03, 20.0, 0.008, 4.0, 3, 9e-6);
  EXPECT_NEAR(loss.friction, 57524.72386664558, 1e-12 * 57524.7);
  EXPECT_NEAR(loss.bend, 5512.33839387902, 1e-12 * 5512.3);
}

TEST(LineLosses, ThresholdsAtOneGramPerSecond) {
  // At exactly 0.001 kg/s the bend loss is computed, the friction loss is not.
  const LineLoss at = line_losses(0.001, 20.0, 0.008, 4.0, 2, 9e-6);
  EXPECT_EQ(at.friction, 0.0);
  EXPECT_GT(at.bend, 0.0);
  const LineLoss below = line_losses(0.0009, 20.0, 0.008, 4.0, 2, 9e-6);
  EXPECT_EQ(below.friction, 0.0);
  EXPECT_EQ(below.bend, 0.0);
  const LineLoss zero = line_losses(0.0, 20.0, 0.008, 4.0, 2, 9e-6);
  EXPECT_EQ(zero.friction, 0.0);
  EXPECT_EQ(zero.bend, 0.0);
  const LineLoss no_bends = line_losses(0.03, 20.0, 0.008, 4.0, 0, 9e-6);
  EXPECT_GT(no_bends.friction, 0.0);
  EXPECT_EQ(no_bends.bend, 0.0);
}

TEST(StationStep, PressureRampAndPrecoolingTemperature) {
  auto s = make_run(sheet_text(one_tank_network(10.0), Scalars().set(1, 30.0).set(16, 1.0).set(7, -40.0)));
  s->aprr = 20.0;
  EXPECT_DOUBLE_EQ(s->T_amb, 303.15);
  EXPECT_DOUBLE_EQ(s->T_cool, 233.15);
  station_step(*s, 60.0);
  EXPECT_NEAR(s->station_p, 3.0e7, 1e-6);
  EXPECT_DOUBLE_EQ(s->station_T, 233.15);
  station_step(*s, 15.0);
  EXPECT_NEAR(s->station_T, 268.15, 1e-12);
  EXPECT_DOUBLE_EQ(s->station_rho, density_pT(s->props, s->station_p, s->station_T));
  EXPECT_DOUBLE_EQ(s->station_h, s->station_p / s->station_rho + s->station_u);
  EXPECT_EQ(s->elem[0].p, s->station_p);
  EXPECT_EQ(s->elem[0].T, s->station_T);
  station_step(*s, 30.0);
  EXPECT_DOUBLE_EQ(s->station_T, 233.15);

  // Without the ramp the precooling temperature holds from the start.
  s->sheet.precool_ramp = 0.0;
  station_step(*s, 0.00005);
  EXPECT_DOUBLE_EQ(s->station_T, 233.15);
}

TEST(FillStep, FirstStepFlowComesFromTheRampAlone) {
  auto s = make_run(sheet_text(one_tank_network(10.0)), 20.0);
  network_step(*s);
  EXPECT_EQ(s->step, 1);
  EXPECT_EQ(s->window_steps, 1);
  // Every element starts at the initial pressure: the driving difference is the ramp over dt.
  const double dp = 20.0 * 1e6 / 60.0 * 5.0e-5;
  EXPECT_NEAR(s->station_p - 10.0e6, dp, 1e-6);
  EXPECT_EQ(s->friction_loss[0], 0.0);
  EXPECT_EQ(s->bend_loss[0], 0.0);
  const double expected =
      flow_element_flow(1, s->station_p, 10.0e6, s->station_rho, s->station_T, 2.0);  // fitting 3, K = 2
  EXPECT_GT(expected, 0.0);
  EXPECT_EQ(s->outflow[0], expected);
  EXPECT_EQ(s->mean_outflow[0], expected);
  // Downstream fittings see equal pressures in the first step: no flow further on.
  EXPECT_EQ(s->outflow[2], 0.0);
  EXPECT_EQ(s->branch_flow[1][1], s->outflow[1]);
}

TEST(FillStep, EndFittingTakesItsUpstreamElementState) {
  auto s = make_run(sheet_text(one_tank_network(10.0)), 30.0);
  for (int i = 0; i < 300; ++i) {
    network_step(*s);
    for (const int fitting : {3, 5}) {
      const ElementState& f = s->elem[static_cast<std::size_t>(fitting)];
      const ElementState& up = s->elem[static_cast<std::size_t>(fitting - 1)];
      ASSERT_EQ(f.T, up.T) << fitting;
      ASSERT_EQ(f.p, up.p);
      ASSERT_EQ(f.rho, up.rho);
      ASSERT_EQ(f.u, up.u);
      ASSERT_EQ(f.m, f.rho * f.V);
    }
  }
  EXPECT_GT(s->elem[2].p, 10.0e6);
}

// The face flows change linearly with the volume passed: the pipe elements of a component gain
// the inflow minus the flow at the face before the end fitting.
TEST(FillStep, PipeElementsBalanceTheLinearFaceFlows) {
  auto s = make_run(sheet_text(one_tank_network(10.0)), 30.0);
  for (int i = 0; i < 200; ++i) network_step(*s);
  double m_before = 0.0;
  for (int e = 1; e <= 2; ++e) m_before += s->elem[static_cast<std::size_t>(e)].m;
  network_step(*s);
  double m_after = 0.0;
  for (int e = 1; e <= 2; ++e) m_after += s->elem[static_cast<std::size_t>(e)].m;
  const double f_in = s->outflow[0];
  const double out = s->outflow[1];
  const double pipes = s->elem[1].V + s->elem[2].V;
  const double f_face = f_in + (out - f_in) * pipes / s->total_volume[1];
  EXPECT_GT(f_in, 0.0);
  EXPECT_NEAR(m_after - m_before, (f_in - f_face) * s->dt, 1e-15);
}

// The energy balance of each pipe element takes in gas at the enthalpy of the element upstream of
// it: the station's for the first element of component 1, the parent's end fitting for the first
// element of a child component, the element before it otherwise; it gives out gas at its own
// start-of-step enthalpy and gains the heat from its wall over the step.
struct BalanceCase {
  int elem;
  int comp;
  double f_in;       // kg/s into the component
  double f_out;      // kg/s out through its end fitting
  double volume_up;  // m3 of the component upstream of the element
  double h_up;       // J/kg of the gas entering
};

void expect_pipe_balance(const FillState& s, const BalanceCase& c) {
  const ElementState& el = s.elem[static_cast<std::size_t>(c.elem)];
  const double total = s.total_volume[static_cast<std::size_t>(c.comp)];
  const double f_u = c.f_in + (c.f_out - c.f_in) * c.volume_up / total;
  const double f_d = c.f_in + (c.f_out - c.f_in) * (c.volume_up + el.V) / total;
  const double m_in = f_u * s.dt;
  const double m_out = f_d * s.dt;
  const double Q = s.pipe_wall[static_cast<std::size_t>(c.elem)].heat;
  EXPECT_GT(m_in, 0.0) << c.elem;
  EXPECT_NE(Q, 0.0) << c.elem;
  EXPECT_NEAR(el.m, el.m0 + m_in - m_out, 1e-15 * el.m) << c.elem;
  const double u = (el.m0 * el.u0 + m_in * c.h_up - m_out * el.h + Q * s.dt) / el.m;
  EXPECT_NEAR(el.u, u, 1e-12 * u) << c.elem;
  EXPECT_EQ(el.T, temperature_rhoE(s.props, el.rho, el.u)) << c.elem;
  EXPECT_EQ(el.p, pressure_rhoT(s.props, el.rho, el.T)) << c.elem;
}

TEST(FillStep, PipeElementEnergyBalanceUsesTheUpstreamEnthalpies) {
  {
    // Station line of two pipes: the first takes the station's gas, the second that of the first.
    auto s = make_run(sheet_text(one_tank_network(10.0)), 30.0);
    s->t = 2.0;  // the station starts 1 MPa above the network
    for (int i = 0; i < 300; ++i) network_step(*s);
    const double f_in = s->outflow[0];
    const double f_out = s->outflow[1];
    expect_pipe_balance(*s, {1, 1, f_in, f_out, 0.0, s->station_h});
    expect_pipe_balance(*s, {2, 1, f_in, f_out, s->elem[1].V, s->elem[1].h});
    // The station gas is precooled: its enthalpy differs from that of the line gas.
    EXPECT_LT(s->station_h, s->elem[1].h);
  }
  {
    // Second branch of the two-tank network: its first pipe (element 6) follows tank 1 (element
    // 5) in the numbering but takes the gas of its parent's end fitting (element 2).
    auto s = make_run(sheet_text(two_tank_network(10.0, 10.0)), 30.0);
    s->t = 2.0;
    for (int i = 0; i < 300; ++i) network_step(*s);
    expect_pipe_balance(*s, {6, 4, s->branch_flow[1][2], s->outflow[4], 0.0, s->elem[2].h});
    expect_pipe_balance(*s, {3, 2, s->branch_flow[1][1], s->outflow[2], 0.0, s->elem[2].h});
    EXPECT_NE(s->elem[5].h, s->elem[2].h);
  }
}

// A step takes each phase for all components at once (flows, balances, gas states over lists made
// at run start); taking the components one after the other, each whole, must give the same state
// bit for bit: in a branched network, and with a line of an end fitting alone between two lines.
TEST(FillStep, AllComponentsAtOnceEqualComponentByComponent) {
  std::vector<Line> fitting_only;
  add_pipe(fitting_only, 1, 1, 0, 0.01, 3.0, 2);
  add_fitting(fitting_only, 1, 2, 0, 1);
  add_fitting(fitting_only, 2, 3, 1, 1, 1.5);
  add_pipe(fitting_only, 3, 4, 2, 0.008, 1.0);
  add_fitting(fitting_only, 3, 5, 2, 1, 1.2);
  add_tank(fitting_only, 4, 6, 3, 10.0, 1);
  const std::vector<std::vector<Line>> networks = {two_tank_network(10.0, 12.0), fitting_only};
  for (const std::vector<Line>& network : networks) {
    auto all = make_run(sheet_text(network), 30.0);
    auto one_by_one = std::make_unique<FillState>(*all);
    FillState& m = *one_by_one;
    const double tank_mass = all->elem[static_cast<std::size_t>(all->nelem)].m;
    for (int i = 0; i < 600; ++i) {  // a tank update and 24 pipe-wall sweeps
      network_step(*all);
      m.t += m.dt;
      m.step += 1;
      m.window_steps += 1;
      station_step(m, m.t);
      element_start_copies(m);
      station_losses_refresh(m);
      station_flow(m);
      int k = 1;
      for (int c = 1; c <= m.sheet.ncomp; ++c) {
        if (m.sheet.comp_is_tank[static_cast<std::size_t>(c)]) {
          tank_component_step(m, c, k);
          ++k;
        } else {
          line_component_step(m, c);
        }
      }
    }
    for (int e = 1; e <= all->nelem; ++e) {
      const ElementState& a = all->elem[static_cast<std::size_t>(e)];
      const ElementState& b = m.elem[static_cast<std::size_t>(e)];
      EXPECT_EQ(a.T, b.T) << "element " << e;
      EXPECT_EQ(a.p, b.p) << "element " << e;
      EXPECT_EQ(a.rho, b.rho) << "element " << e;
      EXPECT_EQ(a.u, b.u) << "element " << e;
      EXPECT_EQ(a.m, b.m) << "element " << e;
    }
    EXPECT_GT(all->elem[static_cast<std::size_t>(all->nelem)].m, tank_mass);  // gas reached the last tank
  }
}

// Flows are never negative in a fill, but a negative inflow must not drain an element through
// its faces: the face masses are clipped to zero.
TEST(FillStep, NegativeFaceFlowCarriesNoMass) {
  auto s = make_run(sheet_text(one_tank_network(10.0)), 30.0);
  s->step = 1;
  s->window_steps = 1;
  element_start_copies(*s);
  s->outflow[0] = -0.01;  // into component 1; its branch sees equal pressures and carries nothing
  line_component_step(*s, 1);
  EXPECT_EQ(s->outflow[1], 0.0);
  EXPECT_EQ(s->elem[1].m, s->elem[1].m0);
  EXPECT_EQ(s->elem[2].m, s->elem[2].m0);
}

TEST(FillStep, ChildWithoutLineLengthHasNoLoss) {
  // Station line 1 -> pipe-less line 2 (end fitting only) -> line 3 -> tank 4.
  std::vector<Line> l;
  add_pipe(l, 1, 1, 0, 0.01, 3.0, 2);
  add_fitting(l, 1, 2, 0, 1);
  add_fitting(l, 2, 3, 1, 1, 0.6);
  add_pipe(l, 3, 4, 2, 0.008, 1.0, 1);
  add_fitting(l, 3, 5, 2, 1, 1.5);
  add_tank(l, 4, 6, 3, 10.0, 1);
  auto s = make_run(sheet_text(l), 30.0);
  EXPECT_EQ(s->line_length[2], 0.0);
  s->t = 2.0;  // the station starts 1 MPa above the network
  for (int i = 0; i < 400; ++i) network_step(*s);
  EXPECT_GT(s->mean_outflow[1], 0.001);
  EXPECT_EQ(s->friction_loss[1], 0.0);  // into component 2 (length 0)
  EXPECT_EQ(s->bend_loss[1], 0.0);
  EXPECT_GT(s->mean_outflow[2], 0.001);
  EXPECT_GT(s->friction_loss[2], 0.0);  // into component 3 (1 m of pipe, one bend)
  EXPECT_GT(s->bend_loss[2], 0.0);
  // The pipe-less line keeps its own balance instead of copying an element of another component.
  EXPECT_NE(s->elem[3].p, s->elem[2].p);
}

TEST(FillStep, StationLossesRefreshEvery1000Steps) {
  auto s = make_run(sheet_text(one_tank_network(10.0)), 30.0);
  s->t = 2.0;  // the station starts 1 MPa above the network
  for (int i = 0; i < 999; ++i) network_step(*s);
  EXPECT_EQ(s->friction_loss[0], 0.0);
  const double mean = s->mean_outflow[0];
  network_step(*s);  // step 1000: losses from the mean flow of the window before this step
  EXPECT_EQ(s->step, 1000);
  const LineLoss expected = line_losses(mean, s->station_rho, s->equiv_diameter[1], s->line_length[1],
                                        s->bend_total[1], s->elem[1].mu);
  EXPECT_EQ(s->friction_loss[0], expected.friction);
  EXPECT_EQ(s->bend_loss[0], expected.bend);
  EXPECT_GT(expected.friction, 0.0);
  const double f = s->friction_loss[0];
  network_step(*s);
  EXPECT_EQ(s->friction_loss[0], f);
}

TEST(FillStep, OneSecondMeanRestartsWithTheWindow) {
  auto s = make_run(sheet_text(one_tank_network(10.0)), 30.0);
  double sum = 0.0;
  for (int i = 0; i < 50; ++i) {
    network_step(*s);
    sum += s->outflow[0];
  }
  EXPECT_NEAR(s->mean_outflow[0], sum / 50.0, 1e-15);
  s->window_steps = 0;  // the fill loop restarts the window at a whole second
  network_step(*s);
  EXPECT_EQ(s->mean_outflow[0], s->outflow[0]);
  EXPECT_EQ(s->mean_outflow[1], s->outflow[1]);
}

}  // namespace
}  // namespace tavrin
