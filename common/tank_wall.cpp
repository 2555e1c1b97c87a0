#include "common/tank_wall.h"

#include <cmath>

#include "crmath/crmath.h"

namespace tavrin {

namespace {

// First cell size of a layer of n nodes and thickness t whose spacing grows by g per cell:
// the n cells of sizes d, d g, ..., d g^(n-1) add up to t.
double first_cell(double thickness, int nodes, double growth) {
  if (std::fabs(1.0 - growth) > 1.0e-10) {
    return (1.0 - growth) * thickness / (1.0 - tavrin::cr::pow(growth, static_cast<double>(nodes)));
  }
  return thickness / static_cast<double>(nodes);
}

}  // namespace

void build_wall_mesh(WallMesh& mesh, const WallLayers& layers) {
  // Growth factor 2 over each layer: the last cell of a layer is twice its first.
  const double g_in = tavrin::cr::pow(2.0, 1.0 / static_cast<double>(kInnerLayerNodes - 1));
  const double g_out = tavrin::cr::pow(2.0, 1.0 / static_cast<double>(kOuterLayerNodes - 1));
  const double d_in = first_cell(layers.inner_thickness, kInnerLayerNodes, g_in);
  const double d_out = first_cell(layers.outer_thickness, kOuterLayerNodes, g_out);

  mesh = WallMesh{};
  mesh.diameter = layers.inner_diameter;
  auto& x = mesh.x;
  x[1] = 0.0;
  for (int i = 2; i <= kInnerLayerNodes; ++i) {
    x[i] = x[i - 1] + d_in * tavrin::cr::pow(g_in, static_cast<double>(i - 2));
  }
  x[kInnerLayerNodes + 1] = x[kInnerLayerNodes] + d_out;
  for (int i = kInnerLayerNodes + 2; i <= kWallNodes; ++i) {
    x[i] = x[i - 1] + d_out * tavrin::cr::pow(g_out, static_cast<double>(i - 52));
  }

  const double radius = layers.inner_diameter / 2.0;
  for (int i = 1; i <= kWallNodes; ++i) {
    const bool inner = i <= kInnerLayerNodes;
    mesh.heat_capacity[i] = inner ? layers.inner_heat_capacity : layers.outer_heat_capacity;
    mesh.conductivity[i] = inner ? layers.inner_conductivity : layers.outer_conductivity;
    mesh.r[i] = radius + x[i];
  }
  for (int i = 1; i < kWallNodes; ++i) mesh.face[i] = radius + (x[i] + x[i + 1]) / 2.0;

  // Coefficients per unit length divided by pi: conduction through a face 2 pi rho lambda / dx,
  // and the heat capacity of the half cells on either side of a node, pi (r_o^2 - r_i^2) C.
  for (int i = 1; i <= kWallNodes; ++i) {
    const double r_i = mesh.r[i];
    if (i >= 2) {
      const double f = mesh.face[i - 1];
      mesh.lower_coupling[i] = -mesh.conductivity[i - 1] * 2.0 * f / (x[i] - x[i - 1]);
      mesh.lower_capacity[i] = (r_i * r_i - f * f) * mesh.heat_capacity[i - 1];
    }
    if (i <= kWallNodes - 1) {
      const double f = mesh.face[i];
      mesh.upper_coupling[i] = -mesh.conductivity[i] * 2.0 * f / (x[i + 1] - x[i]);
      mesh.upper_capacity[i] = (f * f - r_i * r_i) * mesh.heat_capacity[i];
    }
  }
  mesh.outer_perimeter = 2.0 * mesh.r[kWallNodes];
}

void solve_tank_wall(const WallMesh& mesh, const double* old_nodes, double* new_nodes, double gas_T,
                     double h_in, double h_out, double ambient_T, double dt) {
  // Thomas sweep: w_i = c_i / m_i and y_i carried forward, then back substitution.
  std::array<double, kWallSlots> w;
  std::array<double, kWallSlots> y;
  double w_prev = 0.0;
  double y_prev = 0.0;
  for (int i = 1; i <= kWallNodes; ++i) {
    const double a = mesh.lower_coupling[i];
    const double c = mesh.upper_coupling[i];
    const double w_lower = mesh.lower_capacity[i] / dt;
    const double w_upper = mesh.upper_capacity[i] / dt;
    double b = -a - c + w_lower + w_upper;
    double d = (w_lower + w_upper) * old_nodes[i];
    if (i == 1) {
      b += h_in * mesh.diameter;
      d += h_in * mesh.diameter * gas_T;
    }
    if (i == kWallNodes) {
      b += h_out * mesh.outer_perimeter;
      d += h_out * mesh.outer_perimeter * ambient_T;
    }
    if (i == 1) {
      w[i] = c / b;
      y[i] = d / b;
    } else {
      const double m = b - a * w_prev;
      y[i] = (d - a * y_prev) / m;
      w[i] = c / m;
    }
    w_prev = w[i];
    y_prev = y[i];
  }
  new_nodes[kWallNodes] = y[kWallNodes];
  for (int i = kWallNodes - 1; i >= 1; --i) new_nodes[i] = y[i] - w[i] * new_nodes[i + 1];
}

}  // namespace tavrin
