// Graded two-layer tank wall mesh, the implicit wall solve and the secant temperature iteration.
#include "common/tank_wall.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace tavrin {
namespace {

WallLayers typical_layers() {
  WallLayers w;
  w.inner_diameter = 0.3;
  w.inner_thickness = 0.005;
  w.inner_heat_capacity = 945.0 * 1584.0;
  w.inner_conductivity = 0.385;
  w.outer_thickness = 0.02;
  w.outer_heat_capacity = 1360.0 * 1020.0;
  w.outer_conductivity = 0.5;
  return w;
}

double spacing(const WallMesh& m, int i) {
  return m.x[i + 1] - m.x[i];
}

TEST(TankWallMesh, SpacingsGrowGeometricallyInEachLayer) {
  WallMesh m;
  build_wall_mesh(m, typical_layers());
  const double g_liner = std::pow(2.0, 1.0 / 49.0);  // about 1.0142
  const double g_cfrp = std::pow(2.0, 1.0 / 99.0);   // about 1.0070
  EXPECT_NEAR(g_liner, 1.0142, 1e-4);
  EXPECT_NEAR(g_cfrp, 1.0070, 1e-4);
  EXPECT_EQ(m.x[1], 0.0);
  for (int i = 2; i <= 49; ++i) EXPECT_NEAR(spacing(m, i) / spacing(m, i - 1), g_liner, 1e-12) << i;
  for (int i = 52; i <= 149; ++i) EXPECT_NEAR(spacing(m, i) / spacing(m, i - 1), g_cfrp, 1e-12) << i;
  // The CFRP starts with its first cell twice: node 50 to 51 and 51 to 52 are equal.
  EXPECT_NEAR(spacing(m, 50), spacing(m, 51), 1e-18);
  // First cells: d = (1 - g) t / (1 - g^n).
  const double d_liner = (1.0 - g_liner) * 0.005 / (1.0 - std::pow(g_liner, 50.0));
  const double d_cfrp = (1.0 - g_cfrp) * 0.02 / (1.0 - std::pow(g_cfrp, 100.0));
  EXPECT_NEAR(spacing(m, 1), d_liner, 1e-15);
  EXPECT_NEAR(spacing(m, 50), d_cfrp, 1e-15);
  // Node 50 lies one last liner cell short of the liner thickness.
  EXPECT_NEAR(m.x[50], 0.005 - d_liner * std::pow(g_liner, 49.0), 1e-14);
  // Radii and faces.
  EXPECT_DOUBLE_EQ(m.r[1], 0.15);
  EXPECT_DOUBLE_EQ(m.r[150], 0.15 + m.x[150]);
  EXPECT_DOUBLE_EQ(m.face[1], 0.15 + (m.x[1] + m.x[2]) / 2.0);
  EXPECT_DOUBLE_EQ(m.outer_perimeter, 2.0 * m.r[150]);
  // Node materials: liner up to node 50, CFRP from 51.
  EXPECT_EQ(m.conductivity[50], 0.385);
  EXPECT_EQ(m.conductivity[51], 0.5);
  EXPECT_EQ(m.heat_capacity[50], 945.0 * 1584.0);
  EXPECT_EQ(m.heat_capacity[51], 1360.0 * 1020.0);
}

TEST(TankWallSolve, UniformWallAtGasAndAmbientTemperatureStaysUniform) {
  WallMesh m;
  build_wall_mesh(m, typical_layers());
  WallProfile old_profile;
  old_profile.fill(293.15);
  WallProfile new_profile{};
  solve_tank_wall(m, old_profile.data(), new_profile.data(), 293.15, 500.0, 8.0, 293.15, 0.025);
  for (int i = 1; i <= kWallNodes; ++i) EXPECT_NEAR(new_profile[i], 293.15, 1e-9) << i;
}

// Without outer loss, the heat that enters through the inner surface over dt equals the heat
// stored in the half cells of every node (per unit length, divided by pi).
TEST(TankWallSolve, ConservesEnergyOverOneStep) {
  WallMesh m;
  build_wall_mesh(m, typical_layers());
  WallProfile old_profile;
  for (int i = 0; i <= kWallNodes; ++i) old_profile[i] = 290.0 + 0.05 * i;
  WallProfile new_profile{};
  const double dt = 0.5;
  const double h_in = 800.0;
  const double gas_T = 340.0;
  solve_tank_wall(m, old_profile.data(), new_profile.data(), gas_T, h_in, 0.0, 250.0, dt);
  double stored = 0.0;
  for (int i = 1; i <= kWallNodes; ++i) {
    stored += (m.lower_capacity[i] + m.upper_capacity[i]) * (new_profile[i] - old_profile[i]);
  }
  const double entered = h_in * m.diameter * (gas_T - new_profile[1]) * dt;
  EXPECT_GT(entered, 0.0);
  EXPECT_NEAR(stored, entered, 1e-9 * entered);
  // Heat flows outwards: the inner surface warms most.
  EXPECT_GT(new_profile[1] - old_profile[1], new_profile[2] - old_profile[2]);
  EXPECT_GT(new_profile[1], old_profile[1]);
}

// A very long step reaches steady conduction: the heat entering from the gas leaves to ambient.
TEST(TankWallSolve, LongStepReachesSteadyConduction) {
  WallMesh m;
  build_wall_mesh(m, typical_layers());
  WallProfile old_profile;
  old_profile.fill(300.0);
  WallProfile new_profile{};
  const double h_in = 300.0;
  const double h_out = 8.0;
  solve_tank_wall(m, old_profile.data(), new_profile.data(), 350.0, h_in, h_out, 290.0, 1.0e14);
  const double q_in = h_in * m.diameter * (350.0 - new_profile[1]);
  const double q_out = h_out * m.outer_perimeter * (new_profile[150] - 290.0);
  EXPECT_NEAR(q_in, q_out, 1e-6 * q_in);
  for (int i = 1; i < kWallNodes; ++i) EXPECT_GT(new_profile[i], new_profile[i + 1]) << i;
}

// The solved profile satisfies the backward-Euler system whose coefficients are formed here
// directly from node positions and layer data: conduction through face i-1/2 with the
// conductivity of node i-1, the lower half cell with the heat capacity of node i-1, the upper
// with that of node i, gas on the inner surface and ambient on the outer. Liner and CFRP differ
// in every property, so a coefficient taken from the wrong node shows at the layer boundary.
TEST(TankWallSolve, ProfileSatisfiesTheFiniteVolumeSystem) {
  const WallLayers layers = typical_layers();
  WallMesh m;
  build_wall_mesh(m, layers);
  WallProfile old_profile;
  for (int i = 0; i <= kWallNodes; ++i) old_profile[i] = 250.0 + 0.4 * i + 3.0 * std::sin(0.3 * i);
  WallProfile T{};
  const double gas_T = 330.0, h_in = 650.0, h_out = 9.0, ambient_T = 295.0, dt = 0.025;
  solve_tank_wall(m, old_profile.data(), T.data(), gas_T, h_in, h_out, ambient_T, dt);

  const double R = layers.inner_diameter / 2.0;
  auto C = [&](int i) { return i <= 50 ? layers.inner_heat_capacity : layers.outer_heat_capacity; };
  auto lambda = [&](int i) { return i <= 50 ? layers.inner_conductivity : layers.outer_conductivity; };
  auto radius = [&](int i) { return R + m.x[i]; };
  auto face = [&](int i) { return R + (m.x[i] + m.x[i + 1]) / 2.0; };  // between i and i + 1
  for (int i = 1; i <= kWallNodes; ++i) {
    double a = 0.0, c = 0.0, w_lower = 0.0, w_upper = 0.0;
    if (i >= 2) {
      a = -lambda(i - 1) * 2.0 * face(i - 1) / (m.x[i] - m.x[i - 1]);
      w_lower = (radius(i) * radius(i) - face(i - 1) * face(i - 1)) * C(i - 1) / dt;
    }
    if (i <= kWallNodes - 1) {
      c = -lambda(i) * 2.0 * face(i) / (m.x[i + 1] - m.x[i]);
      w_upper = (face(i) * face(i) - radius(i) * radius(i)) * C(i) / dt;
    }
    double b = -a - c + w_lower + w_upper;
    double d = (w_lower + w_upper) * old_profile[i];
    if (i == 1) {
      b += h_in * layers.inner_diameter;
      d += h_in * layers.inner_diameter * gas_T;
    }
    if (i == kWallNodes) {
      b += h_out * 2.0 * radius(kWallNodes);
      d += h_out * 2.0 * radius(kWallNodes) * ambient_T;
    }
    const double lower = i >= 2 ? a * T[i - 1] : 0.0;
    const double upper = i <= kWallNodes - 1 ? c * T[i + 1] : 0.0;
    const double residual = lower + b * T[i] + upper - d;
    EXPECT_NEAR(residual, 0.0, 1e-9 * std::fabs(d)) << "node " << i;
  }
}

TEST(SecantTemperature, LinearResidualConvergesOnTheThirdTrial) {
  std::vector<double> trials;
  const SecantResult r = secant_temperature(295.0, 10.0, kSecantMaxTrials, [&](double T) {
    trials.push_back(T);
    return 1000.0 * (T - 300.0);
  });
  EXPECT_EQ(r.status, SecantStatus::converged);
  ASSERT_EQ(trials.size(), 3u);
  EXPECT_EQ(trials[0], 305.0);
  EXPECT_EQ(trials[1], 285.0);
  EXPECT_NEAR(r.temperature, 300.0, 1e-12);
  EXPECT_EQ(r.trials, 3);
}

// When a secant value differs from the previous trial by less than 1e-6 K, it is returned
// without being evaluated: the caller's state is that of the previous trial.
TEST(SecantTemperature, SmallTemperatureStepStopsWithoutEvaluating) {
  std::vector<double> trials;
  // Never within 1e-6 J of zero: the residual test cannot end this iteration.
  const SecantResult r = secant_temperature(300.0, 10.0, kSecantMaxTrials, [&](double T) {
    trials.push_back(T);
    return 1.0e9 * (T - 300.0) + (T >= 300.0 ? 1.0e-2 : -1.0e-2);
  });
  EXPECT_EQ(r.status, SecantStatus::converged);
  ASSERT_EQ(trials.size(), 3u);
  EXPECT_EQ(r.trials, 3);
  EXPECT_NEAR(trials[2], 300.0, 1e-12);
  EXPECT_NE(r.temperature, trials[2]);
  EXPECT_LT(std::fabs(r.temperature - trials[2]), 1e-6);
}

TEST(SecantTemperature, ReportsTrialLimitAndNonFiniteTrials) {
  int calls = 0;
  const SecantResult limited = secant_temperature(300.0, 10.0, 3, [&](double T) {
    ++calls;
    return std::pow(T - 300.0, 3.0) + 1.0;
  });
  EXPECT_EQ(limited.status, SecantStatus::trial_limit);
  EXPECT_EQ(limited.trials, 3);
  EXPECT_EQ(calls, 3);

  // Equal residuals make the secant step 0/0.
  const SecantResult flat = secant_temperature(300.0, 10.0, kSecantMaxTrials, [](double) { return 5.0; });
  EXPECT_EQ(flat.status, SecantStatus::not_finite);
  EXPECT_EQ(flat.trials, 2);
}

}  // namespace
}  // namespace tavrin
