// Heat exchange between the gas of a pipe element and its wall: an explicit radial conduction
// model of 5 to 15 shells, with a convective inner surface and an ambient outer surface.
#pragma once

#include <cstddef>

#include "fueling/fill_state.h"

namespace tavrin {

// Pipe wall nodes for a wall thickness s (m): trunc(s / 0.0001), at least 5 and at most 15.
int pipe_wall_node_count(double thickness);

// Recomputes the denominator of the steady-state wall estimate after h_i has changed.
void pipe_wall_refresh_steady(PipeWall& wall);

// Inner coefficient h_i of pipe element e from the turbulent pipe-flow correlation at mean flow
// mdot (kg/s), with the steady-state denominator that follows it.
void pipe_wall_refresh_coefficient(FillState& s, int e, double mdot);

// Radial conduction sweep over all nodes of a pipe wall over dt_w (s), each node using the updated
// value of the node inside it.
void pipe_wall_sweep(PipeWall& w, double T_amb, double dt_w);

// The conduction sweep of every pipe wall of the network (every 25 steps). Each node of a wall waits
// for the node inside it, a chain of two divisions per node, so the walls go side by side, node by
// node; each wall's result is that of pipe_wall_sweep.
void pipe_walls_sweep(FillState& s);

// Heat flow (W) from the wall of pipe element e into its gas at T_gas (K) with mean flow mdot
// (kg/s), and the inner node's loss of it. Every step takes this for every pipe element, so it is
// inline and the coefficient refresh is a call; the conduction sweep is left to the caller.
inline double pipe_wall_exchange(FillState& s, int e, double mdot, double T_gas) {
  PipeWall& w = s.pipe_wall[static_cast<std::size_t>(e)];

  // The inner coefficient is refreshed at the first step of each one-second window and every 20
  // window steps.
  if (s.window_steps == 1 || s.window_steps % kPipeCoefficientSteps == 0) {
    pipe_wall_refresh_coefficient(s, e, mdot);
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
  return q;
}

// pipe_wall_exchange, and in every 25th step the conduction sweep of this wall: the whole exchange
// of one pipe wall in a step.
inline double pipe_wall_heat(FillState& s, int e, double mdot, double T_gas) {
  const double q = pipe_wall_exchange(s, e, mdot, T_gas);
  if (s.step % kPipeWallSweepSteps == 0) {
    pipe_wall_sweep(s.pipe_wall[static_cast<std::size_t>(e)], s.T_amb,
                    static_cast<double>(kPipeWallSweepSteps) * s.dt);
  }
  return q;
}

}  // namespace tavrin
