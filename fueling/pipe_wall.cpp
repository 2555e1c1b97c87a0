// Heat exchange between the gas of a pipe element and its wall: an explicit radial conduction
// model of 5 to 15 shells, with a convective inner surface and an ambient outer surface.
#include <cmath>

#include "fueling/fill_state.h"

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

double pipe_wall_heat(FillState& s, int e, double mdot, double T_gas) {
  PipeWall& w = s.pipe_wall[static_cast<std::size_t>(e)];

  // Inner coefficient from the turbulent pipe-flow correlation Nu = 0.021 Re^0.8 Pr^0.6; the two
  // powers are refreshed at the first step of each one-second window and every 20 window steps.
  if (s.window_steps == 1 || s.window_steps % kPipeCoefficientSteps == 0) {
    const ElementState& el = element_transport(s, e);
    const double v = mdot / (w.flow_area * el.rho0);
    const double re = el.rho0 * v * w.diameter / el.mu;
    const double pr = el.mu * el.cp / el.k_gas;
    const double nu = 0.021 * std::pow(re, 0.8) * std::pow(pr, 0.6);
    w.h_i = nu * el.k_gas / w.diameter;
    pipe_wall_refresh_steady(w);
  }

  // Gas just below the wall temperature still draws a small heat flow: dT is held at -0.1 K.
  double dT = T_gas - w.nodes[0];
  if (dT > -0.1 && dT < 0.0) dT = -0.1;
  const double q_transient = -w.h_i * w.inner_area * dT;
  // Steady conduction from ambient through the whole wall into the gas.
  const double q_steady = w.steady_factor * (s.T_amb - T_gas) / w.steady_den;
  double q = q_transient;
  if ((q_transient + q_steady) / 2.0 > q) q = (q_transient + q_steady) / 2.0;

  // The inner node gives up the heat every step.
  w.nodes[0] = w.nodes[0] - q * s.dt / w.capacity[0];

  // Radial conduction sweep over all nodes every 25 steps, each node using the updated value of
  // the node inside it.
  if (s.step % kPipeWallSweepSteps == 0) {
    const double dt_w = static_cast<double>(kPipeWallSweepSteps) * s.dt;
    const double lam = w.conductivity;
    const double dr = w.dr;
    const int n = w.n;
    auto& t = w.nodes;
    t[0] += lam * w.area_out[0] * (t[1] - t[0]) / dr * dt_w / w.capacity[0];
    for (int j = 1; j < n - 1; ++j) {
      const auto i = static_cast<std::size_t>(j);
      t[i] += (lam * w.area_out[i] * (t[i + 1] - t[i]) - lam * w.area_in[i] * (t[i] - t[i - 1])) / dr * dt_w /
              w.capacity[i];
    }
    const auto o = static_cast<std::size_t>(n - 1);
    t[o] += (w.h_o * w.area_out[o] * (s.T_amb - t[o]) - lam * w.area_in[o] * (t[o] - t[o - 1]) / dr) * dt_w /
            w.capacity[o];
  }
  return q;
}

}  // namespace tavrin
