// Heat exchange between the gas of a pipe element and its wall: an explicit radial conduction
// model of 5 to 15 shells, with a convective inner surface and an ambient outer surface.
#include "fueling/pipe_wall.h"

#include <cmath>

#include "crmath/crmath.h"
#include "fueling/flow_path.h"

namespace tavrin {

int pipe_wall_node_count(double thickness) {
  // One node per 0.1 mm of wall, truncated after the division in double precision (a wall of
  // 0.0045 - 0.0035 m is just below 1 mm and gets 9 nodes), at least 5, at most 15.
  const double q = thickness / 0.0001;
  if (!(q >= 5.0)) return 5;
  if (q >= 15.0) return 15;
  return static_cast<int>(q);
}

void pipe_wall_refresh_steady(PipeWall& w) {
  w.steady_den = w.log_ratio + w.conductivity / (w.h_i * w.r_i) + w.conductivity / (w.h_o * w.r_o);
}

void pipe_wall_refresh_coefficient(FillState& s, int e, double mdot) {
  // Nu = 0.021 Re^0.8 Pr^0.6 at the element's start-of-step state.
  PipeWall& w = s.pipe_wall[static_cast<std::size_t>(e)];
  const ElementState& el = element_transport(s, e);
  const double v = mdot / (w.flow_area * el.rho0);
  const double re = el.rho0 * v * w.diameter / el.mu;
  const double pr = el.mu * el.cp / el.k_gas;
  const double nu = 0.021 * tavrin::cr::pow(re, 0.8) * tavrin::cr::pow(pr, 0.6);
  w.h_i = nu * el.k_gas / w.diameter;
  pipe_wall_refresh_steady(w);
}

namespace {

// Node j of a pipe wall in a conduction sweep over dt_w: the inner node exchanges with node 1, an
// interior node with both neighbours (the one inside already updated), the outer node with the one
// inside and the ambient.
inline void sweep_node(PipeWall& w, int j, double T_amb, double dt_w) {
  const double lam = w.conductivity;
  const double dr = w.dr;
  auto& t = w.nodes;
  const auto i = static_cast<std::size_t>(j);
  if (j == 0) {
    t[0] += lam * w.area_out[0] * (t[1] - t[0]) / dr * dt_w / w.capacity[0];
  } else if (j < w.n - 1) {
    t[i] += (lam * w.area_out[i] * (t[i + 1] - t[i]) - lam * w.area_in[i] * (t[i] - t[i - 1])) / dr * dt_w /
            w.capacity[i];
  } else {
    t[i] += (w.h_o * w.area_out[i] * (T_amb - t[i]) - lam * w.area_in[i] * (t[i] - t[i - 1]) / dr) * dt_w /
            w.capacity[i];
  }
}

}  // namespace

void pipe_wall_sweep(PipeWall& w, double T_amb, double dt_w) {
  for (int j = 0; j < w.n; ++j) sweep_node(w, j, T_amb, dt_w);
}

void pipe_walls_sweep(FillState& s) {
  const double dt_w = static_cast<double>(kPipeWallSweepSteps) * s.dt;
  for (int j = 0; j < kMaxPipeWallNodes; ++j) {
    for (int i = 0; i < s.npipes; ++i) {
      PipeWall& w = s.pipe_wall[static_cast<std::size_t>(s.pipe_elems[static_cast<std::size_t>(i)])];
      if (j < w.n) sweep_node(w, j, s.T_amb, dt_w);
    }
  }
}

}  // namespace tavrin
