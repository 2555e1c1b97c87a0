// Pipe wall heat: node count rule, inner coefficient and its refresh schedule, the dT clamp, the
// steady-state estimate and the explicit conduction sweep.
#include "fueling/pipe_wall.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "fueling/fill_state.h"
#include "fueling/flow_path.h"
#include "tests/fueling/fill_fixture.h"

namespace tavrin {
namespace {

using namespace testing_support;

TEST(PipeWallNodes, CountFollowsThicknessWithTruncationAndLimits) {
  struct Case {
    double thickness;
    int nodes;
  };
  const Case cases[] = {
      {0.00035, 5},          // 3 raised to 5
      {0.0005, 5},           //
      {0.0007, 7},           //
      {0.001, 10},           //
      {0.0045 - 0.0035, 9},  // just below 1 mm in double precision: 9.99999... truncates to 9
      {0.00149, 14},         //
      {0.0015, 15},          //
      {0.002, 15},           // 20 capped at 15
      {0.0, 5},              //
  };
  for (const Case& c : cases) EXPECT_EQ(pipe_wall_node_count(c.thickness), c.nodes) << c.thickness;
}

// The count is taken from r_o - r_i of the sheet's diameters: 9 mm and 7 mm give a wall of
// 0.0045 - 0.0035 m, just below 1 mm, and so 9 nodes.
TEST(PipeWallNodes, SheetDiametersJustBelowOneMillimetreWall) {
  std::vector<Line> l = one_tank_network();
  for (Line& line : l) {
    if (line.elem == 4 && line.id == 3) line.value = 0.007;
    if (line.elem == 4 && line.id == 4) line.value = 0.009;
  }
  auto s = make_run(sheet_text(l));
  EXPECT_EQ(s->pipe_wall[4].n, 9);
  EXPECT_DOUBLE_EQ(s->pipe_wall[4].dr, (0.0045 - 0.0035) / 9.0);
}

class PipeWallTest : public ::testing::Test {
 protected:
  // Element 1 of the one-tank network: inner diameter 0.01 m, outer 0.014 m, 3 m, steel.
  std::unique_ptr<FillState> s = make_run(sheet_text(one_tank_network()));
  static constexpr int kElem = 1;

  void SetUp() override {
    s->step = 1;
    s->window_steps = 1;
    element_start_copies(*s);
  }
  PipeWall& wall() { return s->pipe_wall[kElem]; }
  ElementState& el() { return s->elem[kElem]; }

  double expected_h(double mdot) {
    const double d = 0.01;
    const double v = mdot / (0.7853981633974483 * d * d * el().rho0);
    const double re = el().rho0 * v * d / el().mu;
    const double pr = el().mu * el().cp / el().k_gas;
    return 0.021 * std::pow(re, 0.8) * std::pow(pr, 0.6) * el().k_gas / d;
  }
};

TEST_F(PipeWallTest, GeometryFromTheSheet) {
  EXPECT_EQ(wall().n, 15);  // 2 mm wall
  EXPECT_DOUBLE_EQ(wall().dr, 0.002 / 15.0);
  EXPECT_DOUBLE_EQ(wall().r_i, 0.005);
  EXPECT_DOUBLE_EQ(wall().r_o, 0.007);
  EXPECT_NEAR(wall().inner_area, M_PI * 0.01 * 3.0, 1e-15);
  const double c0 = M_PI * (std::pow(0.005 + 0.002 / 15.0, 2) - 0.005 * 0.005) * 3.0 * 7900.0 * 500.0;
  EXPECT_NEAR(wall().capacity[0], c0, 1e-12 * c0);
}

TEST_F(PipeWallTest, EqualTemperaturesExchangeNoHeat) {
  // Gas, wall and ambient at T_amb: over 60 steps (two conduction sweeps) nothing changes.
  const WallProfile before = wall().nodes;
  for (int step = 1; step <= 60; ++step) {
    s->step = step;
    s->window_steps = step;
    const double q = pipe_wall_heat(*s, kElem, 0.02, s->T_amb);
    EXPECT_EQ(q, 0.0) << step;
  }
  for (int j = 0; j < 15; ++j)
    EXPECT_EQ(wall().nodes[static_cast<std::size_t>(j)], before[static_cast<std::size_t>(j)]);
}

TEST_F(PipeWallTest, GasJustBelowTheWallDrawsTheClampedFlow) {
  // Gas 0.05 K below the inner node, ambient at the gas temperature (steady estimate 0):
  // dT is held at -0.1 K, Q = 0.1 h_i A_in.
  const double T_wall = wall().nodes[0];
  s->T_amb = T_wall - 0.05;
  const double q = pipe_wall_heat(*s, kElem, 0.02, T_wall - 0.05);
  const double h = expected_h(0.02);
  EXPECT_NEAR(wall().h_i, h, 1e-12 * h);
  EXPECT_NEAR(q, 0.1 * h * wall().inner_area, 1e-12 * q);
  // The inner node gave up Q dt.
  EXPECT_NEAR(wall().nodes[0], T_wall - q * s->dt / wall().capacity[0], 1e-12);
}

TEST_F(PipeWallTest, SteadyEstimateRaisesTheFlowWhenLarger) {
  // Pipe colder than ambient, gas colder than the wall: Q is at least the transient value, and
  // the mean with the steady estimate wins when that is larger.
  const double T_wall = 260.0;
  wall().nodes.fill(T_wall);
  s->T_amb = 300.0;
  const double T_gas = 259.0;
  const double q = pipe_wall_heat(*s, kElem, 0.02, T_gas);
  const PipeWall& w = wall();
  const double q_c = -w.h_i * w.inner_area * (T_gas - T_wall);
  const double q_s = 2.0 * M_PI * 3.0 * 16.0 * (300.0 - T_gas) /
                     (std::log(0.007 / 0.005) + 16.0 / (w.h_i * 0.005) + 16.0 / (5.0 * 0.007));
  EXPECT_GE(q, q_c);
  EXPECT_NEAR(q, std::max(q_c, (q_c + q_s) / 2.0), 1e-12 * q);

  // Gas hotter than the wall: the wall takes heat (Q < 0).
  wall().nodes.fill(300.0);
  const double q_hot = pipe_wall_heat(*s, kElem, 0.02, 320.0);
  EXPECT_LT(q_hot, 0.0);
}

TEST_F(PipeWallTest, InnerCoefficientRefreshSchedule) {
  pipe_wall_heat(*s, kElem, 0.02, s->T_amb);  // window step 1: refreshed
  const double h_first = wall().h_i;
  EXPECT_NEAR(h_first, expected_h(0.02), 1e-12 * h_first);
  for (const int ws : {2, 19, 21, 39}) {
    s->window_steps = ws;
    pipe_wall_heat(*s, kElem, 0.04, s->T_amb);
    EXPECT_EQ(wall().h_i, h_first) << ws;
  }
  s->window_steps = 40;
  pipe_wall_heat(*s, kElem, 0.04, s->T_amb);
  EXPECT_NEAR(wall().h_i, expected_h(0.04), 1e-12 * wall().h_i);
  EXPECT_GT(wall().h_i, h_first);
}

TEST_F(PipeWallTest, ConductionSweepOnlyEvery25Steps) {
  // A hot inner node: between sweeps only the inner node changes (it exchanges with the gas).
  wall().nodes.fill(s->T_amb);
  wall().nodes[0] = s->T_amb + 5.0;
  s->step = 24;
  s->window_steps = 24;
  pipe_wall_heat(*s, kElem, 0.02, s->T_amb);
  EXPECT_EQ(wall().nodes[1], s->T_amb);
  // At step 25 the sweep carries heat into node 1; node 0 loses it.
  const double inner_before = wall().nodes[0];
  s->step = 25;
  s->window_steps = 25;
  pipe_wall_heat(*s, kElem, 0.02, s->T_amb);
  EXPECT_GT(wall().nodes[1], s->T_amb);
  EXPECT_LT(wall().nodes[0], inner_before);
  // Each node uses the already updated node inside it, so one sweep carries heat past node 1
  // (a sweep from the old values would leave node 2 at ambient).
  EXPECT_GT(wall().nodes[2], s->T_amb);
  EXPECT_EQ(wall().nodes[15], s->T_amb);  // beyond the 15 nodes in use
}

// One conduction sweep against the shell balances written out here: shell j from
// r_i + j dr to r_i + (j + 1) dr, inner node exchanging with node 1 only, outer node with the
// ambient through h_o, every node using the already updated node inside it. Gas, inner node and
// ambient are at one temperature, so the gas exchanges no heat in this step.
TEST_F(PipeWallTest, ConductionSweepFollowsTheShellBalances) {
  PipeWall& w = wall();
  const int n = w.n;
  ASSERT_EQ(n, 15);
  const double T_amb = s->T_amb;
  for (int j = 1; j < n; ++j) w.nodes[static_cast<std::size_t>(j)] = T_amb - 4.0 + 0.7 * j - 0.05 * j * j;
  w.nodes[0] = T_amb;
  std::vector<double> expected(w.nodes.begin(), w.nodes.begin() + n);

  const double r_i = 0.005, dr = 0.002 / 15.0, L = 3.0, lam = 16.0, h_o = 5.0;
  const double dt_w = 25.0 * 5.0e-5;
  auto r = [&](int j) { return r_i + j * dr; };
  auto cap = [&](int j) { return M_PI * (std::pow(r(j) + dr, 2) - std::pow(r(j), 2)) * L * 7900.0 * 500.0; };
  auto a_in = [&](int j) { return 2.0 * M_PI * r(j) * L; };
  auto a_out = [&](int j) { return 2.0 * M_PI * (r(j) + dr) * L; };
  expected[0] += lam * a_out(0) * (expected[1] - expected[0]) / dr * dt_w / cap(0);
  for (int j = 1; j < n - 1; ++j) {
    const auto i = static_cast<std::size_t>(j);
    expected[i] +=
        (lam * a_out(j) * (expected[i + 1] - expected[i]) - lam * a_in(j) * (expected[i] - expected[i - 1])) /
        dr * dt_w / cap(j);
  }
  const auto o = static_cast<std::size_t>(n - 1);
  expected[o] += (h_o * a_out(n - 1) * (T_amb - expected[o]) -
                  lam * a_in(n - 1) * (expected[o] - expected[o - 1]) / dr) *
                 dt_w / cap(n - 1);

  s->step = 25;
  s->window_steps = 25;
  EXPECT_EQ(pipe_wall_heat(*s, kElem, 0.02, T_amb), 0.0);
  for (int j = 0; j < n; ++j) {
    const auto i = static_cast<std::size_t>(j);
    EXPECT_NEAR(w.nodes[i], expected[i], 1e-10) << "node " << j;
  }
}

// The step sweeps all pipe walls side by side, node by node: every wall must come out exactly as
// from its own sweep, also when the walls have different node counts.
TEST(PipeWallsSweep, EachWallAsItsOwnSweep) {
  std::vector<Line> l = two_tank_network();
  for (Line& line : l) {
    if (line.elem == 3 && line.id == 4) line.value = 0.0087;  // 0.35 mm wall: 5 nodes
  }
  auto a = make_run(sheet_text(l));
  ASSERT_EQ(a->npipes, 3);
  EXPECT_EQ(a->pipe_elems[0], 1);
  EXPECT_EQ(a->pipe_elems[1], 3);
  EXPECT_EQ(a->pipe_elems[2], 6);
  EXPECT_NE(a->pipe_wall[1].n, a->pipe_wall[3].n);
  // Uneven profiles, so that every node moves.
  for (int i = 0; i < a->npipes; ++i) {
    const int e = a->pipe_elems[static_cast<std::size_t>(i)];
    PipeWall& w = a->pipe_wall[static_cast<std::size_t>(e)];
    for (int j = 0; j < w.n; ++j) {
      w.nodes[static_cast<std::size_t>(j)] = a->T_amb - 40.0 + 3.7 * j + 1.3 * e;
    }
  }
  auto b = std::make_unique<FillState>(*a);

  pipe_walls_sweep(*a);
  const double dt_w = static_cast<double>(kPipeWallSweepSteps) * b->dt;
  for (int i = 0; i < b->npipes; ++i) {
    pipe_wall_sweep(b->pipe_wall[static_cast<std::size_t>(b->pipe_elems[static_cast<std::size_t>(i)])],
                    b->T_amb, dt_w);
  }
  for (int i = 0; i < a->npipes; ++i) {
    const auto e = static_cast<std::size_t>(a->pipe_elems[static_cast<std::size_t>(i)]);
    for (int j = 0; j < a->pipe_wall[e].n; ++j) {
      const auto n = static_cast<std::size_t>(j);
      EXPECT_EQ(a->pipe_wall[e].nodes[n], b->pipe_wall[e].nodes[n]) << "element " << e << ", node " << j;
      EXPECT_NE(a->pipe_wall[e].nodes[n], a->T_amb - 40.0 + 3.7 * j + 1.3 * static_cast<double>(e))
          << "element " << e << ", node " << j;
    }
  }
}

}  // namespace
}  // namespace tavrin
