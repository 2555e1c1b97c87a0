// Station and flow path of a fill run: the station's pressure ramp and delivered state, the line
// losses, the flow through the end fittings, and the mass and energy balance of the line elements.
#include "fueling/flow_path.h"

#include <cmath>
#include <limits>
#include <numbers>

#include "crmath/crmath.h"
#include "fueling/line_substeps.h"
#include "fueling/pipe_wall.h"
#include "fueling/station_log.h"
#include "fueling/tank_gas.h"

namespace tavrin {

void bend_geometry(double D, double& bend_coef, double& x_pow) {
  // Loss coefficient of a 90 degree bend of radius 0.05 m as a function of the bend radius over
  // the pipe radius x (and the Reynolds number, applied per step).
  const double x = 0.05 / (D / 2.0);
  const double alpha = 0.95 + 17.2 * tavrin::cr::pow(x, -1.96);
  bend_coef = 0.00241 * alpha * 90.0;
  x_pow = tavrin::cr::pow(x, 0.84);
}

namespace {

// Powers of a Reynolds number in the loss laws, taken when first needed. The children of one end
// fitting carry the same flow, density and viscosity, so children with the same equivalent
// diameter have the same Reynolds number, and its powers are taken once.
struct ReynoldsPowers {
  double re = std::numeric_limits<double>::quiet_NaN();  // equal to no Reynolds number
  double friction = 0.0;                                 // re^-0.237
  double bend = 0.0;                                     // re^-0.17
  bool has_friction = false;
  bool has_bend = false;
};

// Velocity and Reynolds number of mdot at rho and mu along a line of flow area pi/4 D^2.
void line_reynolds(double mdot, double rho, double D, double area, double mu, double& v, double& re) {
  const double q = mdot / rho;
  v = q / area;
  re = rho * v * D / mu;
}

// The powers of re that the loss laws at mdot need: the friction factor's above 1 g/s, the bends'
// from 1 g/s on when the line has bends.
void loss_powers(double mdot, double re, int n_bends, ReynoldsPowers& powers, double& friction_pow,
                 double& bend_pow) {
  if (!(re == powers.re)) powers = ReynoldsPowers{re};
  if (mdot > 0.001 && n_bends >= 1 && !powers.has_friction && !powers.has_bend) {
    // Both powers, with the logarithm of re taken once (the same bits as two calls of pow).
    tavrin::cr::pow_pair(re, -0.237, -0.17, powers.friction, powers.bend);
    powers.has_friction = true;
    powers.has_bend = true;
  }
  if (mdot > 0.001) {
    if (!powers.has_friction) {
      powers.friction = tavrin::cr::pow(re, -0.237);
      powers.has_friction = true;
    }
    friction_pow = powers.friction;
  }
  if (mdot >= 0.001 && n_bends >= 1) {
    if (!powers.has_bend) {
      powers.bend = tavrin::cr::pow(re, -0.17);
      powers.has_bend = true;
    }
    bend_pow = powers.bend;
  }
}

// Friction and bend losses at mdot, rho and velocity v from the powers of the Reynolds number
// (loss_powers), with the invariants of the line precomputed: L/D and the bend geometry
// (bend_geometry).
LineLoss losses_from_powers(double mdot, double rho, double v, double length_ratio, int n_bends,
                            double bend_coef, double x_pow, double friction_pow, double bend_pow) {
  LineLoss loss;
  if (mdot > 0.001) {
    // Darcy friction factor of the lines.
    const double lambda = 0.0032 + 0.221 * friction_pow;
    loss.friction = lambda * length_ratio * rho * (v * v) / 2.0;
  }
  if (mdot >= 0.001 && n_bends >= 1) {
    const double k_bend = bend_coef * bend_pow * x_pow;
    loss.bend = static_cast<double>(n_bends) * k_bend * rho * (v * v) / 2.0;
  }
  return loss;
}

// Flow through the face after the volume w of a line of volume total, from f_in at its entry to
// `sum` at its end fitting: f_in + (sum - f_in) w / total. A zero product over the positive total
// is that same zero, so the entry face needs no division.
double face_flow(double f_in, double sum, double w, double total) {
  const double x = (sum - f_in) * w;
  return f_in + (x == 0.0 ? x : x / total);
}

}  // namespace

LineLoss line_losses(double mdot, double rho, double D, double L, int n_bends, double mu, double bend_coef,
                     double x_pow) {
  double v = 0.0;
  double re = 0.0;
  line_reynolds(mdot, rho, D, std::numbers::pi / 4.0 * (D * D), mu, v, re);
  ReynoldsPowers powers;
  double friction_pow = 0.0;
  double bend_pow = 0.0;
  loss_powers(mdot, re, n_bends, powers, friction_pow, bend_pow);
  return losses_from_powers(mdot, rho, v, L / D, n_bends, bend_coef, x_pow, friction_pow, bend_pow);
}

LineLoss line_losses(double mdot, double rho, double D, double L, int n_bends, double mu) {
  double bend_coef = 0.0;
  double x_pow = 0.0;
  bend_geometry(D, bend_coef, x_pow);
  return line_losses(mdot, rho, D, L, n_bends, mu, bend_coef, x_pow);
}

namespace {

// The flow law of the end fittings, inlined where a time step takes it: its chain of a division, a
// square root and a second division then overlaps the work around it.
// K_eff: valve model 1's effective coefficient (effective_flow_coefficient of K), taken once per run.
[[gnu::always_inline]] inline double fitting_flow(int valve_model, double p_up, double p_down, double rho_up,
                                                  double T_up, double K, double K_eff) {
  const double dp = p_up - p_down;
  if (dp <= 0.0) return 0.0;  // no reverse flow
  switch (valve_model) {
    case 1: {
      // G is the gas density over that of air.
      const double g = rho_up / 1.205;
      const double q = 2930.0 * K_eff * std::sqrt((p_up + p_down) * dp * 1.0e-12 / g / T_up);
      const double m1 = q * 0.0831 / 3600.0;
      return m1 * (230.0 * m1 + tavrin::cr::pow(0.04 * rho_up, 1.75));
    }
    case 2: {
      // Pressures in psi.
      const double up = p_up * 1.0e-6 / 0.00689476;
      const double down = p_down * 1.0e-6 / 0.00689476;
      const double r = std::sqrt((up * up - down * down) / (0.1253 * T_up));
      return 0.001 * K * r / 1.5829521829521829;
    }
    case 3:
      // Pressures in bar.
      return K * 444.61 * std::sqrt(0.089883 * (dp * 1.0e-5) * (p_down * 1.0e-5) / T_up) / 3600.0;
    case 4:
      // Expansion factor 1 - (2/3) dp/p_up.
      return std::sqrt(dp * 1.0e-5 / rho_up) * (1.0 - (2.0 / 3.0) * dp / p_up) * rho_up * 0.865 * 31.6 * K /
             3600.0;
    default:
      return 0.0;
  }
}

}  // namespace

double effective_flow_coefficient(double K) {
  // Flow coefficient below 1 is taken to the power 0.4.
  return K >= 1.0 ? K : tavrin::cr::pow(K, 0.4);
}

double flow_element_flow(int valve_model, double p_up, double p_down, double rho_up, double T_up, double K) {
  return fitting_flow(valve_model, p_up, p_down, rho_up, T_up, K, effective_flow_coefficient(K));
}

void set_station_state(FillState& s, double p, double T) {
  s.station_p = p;
  s.station_T = T;
  s.station_rho = density_pT(s.props, p, T);
  s.station_u = internal_energy_pT(s.props, p, T);
  s.station_h = s.station_p / s.station_rho + s.station_u;
  auto& e0 = s.elem[0];
  e0.p = s.station_p;
  e0.T = s.station_T;
  e0.rho = s.station_rho;
  e0.u = s.station_u;
}

void station_step(FillState& s, double t) {
  if (s.station_log != nullptr) {
    // Replay: the station delivers the measured pressure and temperature of its log.
    const StationPoint at = station_log_at(*s.station_log, t);
    set_station_state(s, at.p, at.T);
    return;
  }
  const auto& sh = s.sheet;
  const double p = sh.initial_pressure + s.aprr * 1.0e6 / 60.0 * t;
  double T = s.T_cool;
  if (sh.precool_ramp == 1.0 && t < kPrecoolRampTime) {
    T = s.T_amb - (s.T_amb - s.T_cool) / kPrecoolRampTime * t;
  }
  set_station_state(s, p, T);
}

void element_start_state(FillState& s) {
  for (int e = 1; e <= s.nelem; ++e) {
    ElementState& el = s.elem[static_cast<std::size_t>(e)];
    el.m0 = el.m;
    el.p0 = el.p;
    el.T0 = el.T;
    el.rho0 = el.rho;
    el.u0 = el.u;
    const ElementSetup& es = s.elem_setup[static_cast<std::size_t>(e)];
    if (es.state_of_before) {
      el.h = s.elem[static_cast<std::size_t>(e - 1)].h;
    } else if (!es.vessel) {
      el.h = el.p0 / el.rho0 + el.u0;
    }
    el.mu_current = false;
    el.cp_k_current = false;
  }
}

void element_start_copies(FillState& s) {
  element_start_state(s);
  for (int e = 1; e <= s.nelem; ++e) element_transport(s, e);
}

void station_losses_refresh(FillState& s) {
  if (s.step % kLossRefreshSteps != 0) return;
  const int first = s.sheet.comp_first_elem[1];
  const double mdot = s.mean_outflow[0];
  const double rho = s.station_rho;
  double v = 0.0;
  double re = 0.0;
  line_reynolds(mdot, rho, s.equiv_diameter[1], s.flow_area[1], element_viscosity(s, first), v, re);
  ReynoldsPowers powers;
  double friction_pow = 0.0;
  double bend_pow = 0.0;
  loss_powers(mdot, re, s.bend_total[1], powers, friction_pow, bend_pow);
  const LineLoss loss = losses_from_powers(mdot, rho, v, s.length_ratio[1], s.bend_total[1], s.bend_coef[1],
                                           s.bend_x_pow[1], friction_pow, bend_pow);
  s.friction_loss[0] = loss.friction;
  s.bend_loss[0] = loss.bend;
}

void station_flow(FillState& s) {
  // The flow into component 1 passes its own end fitting, driven from the station to the end
  // fitting's pressure.
  const int fitting = s.sheet.comp_last_elem[1];
  const auto f = static_cast<std::size_t>(fitting);
  s.outflow[0] =
      fitting_flow(s.sheet.valve_model, s.station_p - s.friction_loss[0] - s.bend_loss[0], s.elem[f].p0,
                   s.station_rho, s.station_T, s.elem_setup[f].flow_coef, s.elem_setup[f].flow_coef_eff);
  const double n = static_cast<double>(s.window_steps);
  s.mean_outflow[0] = ((n - 1.0) * s.mean_outflow[0] + s.outflow[0]) / n;
}

void line_branch_reynolds(FillState& s, int c) {
  const auto& sh = s.sheet;
  const auto ci = static_cast<std::size_t>(c);
  const int e_last = sh.comp_last_elem[ci];
  const double rho = s.elem[static_cast<std::size_t>(e_last)].rho0;
  const double mdot = s.mean_outflow[ci];
  const int children = sh.child_count[ci];
  for (int j = 1; j <= children; ++j) {
    const auto k = static_cast<std::size_t>(s.child[ci][static_cast<std::size_t>(j)]);
    if (s.line_length[k] > 0.0) {
      BranchLoss& b = s.branch_loss[ci][static_cast<std::size_t>(j)];
      line_reynolds(mdot, rho, s.equiv_diameter[k], s.flow_area[k], element_viscosity(s, e_last), b.v, b.re);
    }
  }
}

void line_branch_powers(FillState& s, int c) {
  const auto& sh = s.sheet;
  const auto ci = static_cast<std::size_t>(c);
  const double mdot = s.mean_outflow[ci];
  const int children = sh.child_count[ci];
  ReynoldsPowers powers;
  for (int j = 1; j <= children; ++j) {
    const auto k = static_cast<std::size_t>(s.child[ci][static_cast<std::size_t>(j)]);
    if (s.line_length[k] > 0.0) {
      BranchLoss& b = s.branch_loss[ci][static_cast<std::size_t>(j)];
      loss_powers(mdot, b.re, s.bend_total[k], powers, b.friction_pow, b.bend_pow);
    }
  }
}

void line_branch_outflows(FillState& s, int c) {
  const auto& sh = s.sheet;
  const auto ci = static_cast<std::size_t>(c);
  const int e_last = sh.comp_last_elem[ci];
  const ElementState& fitting = s.elem[static_cast<std::size_t>(e_last)];
  const double K = s.elem_setup[static_cast<std::size_t>(e_last)].flow_coef;
  const double K_eff = s.elem_setup[static_cast<std::size_t>(e_last)].flow_coef_eff;
  const int valve_model = sh.valve_model;
  const double mdot = s.mean_outflow[ci];

  // Branch flows through the end fitting into each child, after the losses along the child.
  double sum = 0.0;
  const int children = sh.child_count[ci];
  for (int j = 1; j <= children; ++j) {
    const auto k = static_cast<std::size_t>(s.child[ci][static_cast<std::size_t>(j)]);
    if (s.line_length[k] > 0.0) {
      const BranchLoss& b = s.branch_loss[ci][static_cast<std::size_t>(j)];
      const LineLoss loss = losses_from_powers(mdot, fitting.rho0, b.v, s.length_ratio[k], s.bend_total[k],
                                               s.bend_coef[k], s.bend_x_pow[k], b.friction_pow, b.bend_pow);
      s.friction_loss[ci] = loss.friction;
      s.bend_loss[ci] = loss.bend;
    } else {
      s.friction_loss[ci] = 0.0;
      s.bend_loss[ci] = 0.0;
    }
    const double p_up = fitting.p0 - s.friction_loss[ci] - s.bend_loss[ci];
    s.branch_loss[ci][static_cast<std::size_t>(j)].p_up = p_up;
    const double p_down = s.elem[static_cast<std::size_t>(sh.comp_last_elem[k])].p0;
    const double flow = fitting_flow(valve_model, p_up, p_down, fitting.rho0, fitting.T0, K, K_eff);
    s.branch_flow[ci][static_cast<std::size_t>(j)] = flow;
    sum += flow;
  }

  // Outflow and its one-second mean.
  s.outflow[ci] = sum;
  const double n = static_cast<double>(s.window_steps);
  s.mean_outflow[ci] = ((n - 1.0) * s.mean_outflow[ci] + sum) / n;
}

void line_branch_flows(FillState& s, int c) {
  line_branch_reynolds(s, c);
  line_branch_powers(s, c);
  line_branch_outflows(s, c);
}

void line_element_balances(FillState& s, int c) {
  const auto& sh = s.sheet;
  const auto ci = static_cast<std::size_t>(c);
  const int e_first = sh.comp_first_elem[ci];
  const int e_last = sh.comp_last_elem[ci];
  const double sum = s.outflow[ci];

  // 3. Inflow: the station flow for component 1, else the parent's branch into this component.
  const int parent = sh.parent_component[ci];
  const double f_in =
      c == 1 ? s.outflow[0]
             : s.branch_flow[static_cast<std::size_t>(parent)][static_cast<std::size_t>(s.branch_index[ci])];
  const double h_entry =
      c == 1 ? s.station_h
             : s.elem[static_cast<std::size_t>(sh.comp_last_elem[static_cast<std::size_t>(parent)])].h;

  // 4. Element balances. The flow changes linearly with the volume passed, from the inflow at the
  // entry to the outflow at the end fitting; a face flow below zero carries no mass. The end
  // fitting takes the state of the pipe element before it (5), so its own balance is needed only
  // in a line without pipe elements.
  const double total = s.total_volume[ci];
  const double mdot_mean = s.mean_outflow[ci];
  const double dt = s.dt;
  const int e_balanced = last_balanced_element(s, ci);
  s.pipe_wall[static_cast<std::size_t>(e_last)].heat = 0.0;
  double W = 0.0;
  // The face after one element is the face before the next: its flow is taken again when the
  // volume before it comes out the same.
  double W_prev = 0.0;
  double f_prev = face_flow(f_in, sum, 0.0, total);
  for (int e = e_first; e <= e_balanced; ++e) {
    ElementState& el = s.elem[static_cast<std::size_t>(e)];
    const double V = el.V;
    W = W + V;
    const double W_before = W - V;
    const double f_u = W_before == W_prev ? f_prev : face_flow(f_in, sum, W_before, total);
    const double f_d = face_flow(f_in, sum, W, total);
    W_prev = W;
    f_prev = f_d;
    double m_in = f_u * dt;
    double m_out = f_d * dt;
    if (m_in < 0.0) m_in = 0.0;
    if (m_out < 0.0) m_out = 0.0;
    el.m = el.m0 + m_in - m_out;
    el.rho = el.m / V;
    double Q = 0.0;
    if (e < e_last) Q = pipe_wall_exchange(s, e, mdot_mean, el.T0);
    s.pipe_wall[static_cast<std::size_t>(e)].heat = Q;
    const double h_up = e == e_first ? h_entry : s.elem[static_cast<std::size_t>(e - 1)].h;
    el.u = (el.m0 * el.u0 + m_in * h_up - m_out * el.h + Q * dt) / el.m;
  }
}

namespace {

void element_temperature(FillState& s, int e) {
  ElementState& el = s.elem[static_cast<std::size_t>(e)];
  el.T = temperature_rhoE(s.props, el.rho, el.u);
}

void element_pressure(FillState& s, int e) {
  ElementState& el = s.elem[static_cast<std::size_t>(e)];
  el.p = pressure_rhoT(s.props, el.rho, el.T);
}

// 5. The end fitting e_last takes the state of the pipe element before it.
void fitting_takes_state_before(FillState& s, int e_last) {
  ElementState& fit = s.elem[static_cast<std::size_t>(e_last)];
  const ElementState& before = s.elem[static_cast<std::size_t>(e_last - 1)];
  fit.T = before.T;
  fit.p = before.p;
  fit.rho = before.rho;
  fit.u = before.u;
  fit.m = fit.rho * fit.V;
}

}  // namespace

void line_element_temperatures(FillState& s, int c) {
  const auto ci = static_cast<std::size_t>(c);
  const int e_balanced = last_balanced_element(s, ci);
  for (int e = s.sheet.comp_first_elem[ci]; e <= e_balanced; ++e) element_temperature(s, e);
}

void line_element_pressures(FillState& s, int c) {
  const auto ci = static_cast<std::size_t>(c);
  const int e_first = s.sheet.comp_first_elem[ci];
  const int e_last = s.sheet.comp_last_elem[ci];
  const int e_balanced = last_balanced_element(s, ci);
  for (int e = e_first; e <= e_balanced; ++e) element_pressure(s, e);
  // A line without pipe elements keeps the end fitting's own balance: the element before it
  // belongs to another component.
  if (e_last > e_first) fitting_takes_state_before(s, e_last);
}

void line_gas_temperatures(FillState& s) {
  for (int i = 0; i < s.nbalanced; ++i) element_temperature(s, s.balanced_elems[static_cast<std::size_t>(i)]);
}

void line_gas_pressures(FillState& s) {
  for (int i = 0; i < s.nbalanced; ++i) {
    element_pressure(s, s.balanced_elems[static_cast<std::size_t>(i)]);
    const int fitting = s.fitting_after[static_cast<std::size_t>(i)];
    if (fitting != 0) fitting_takes_state_before(s, fitting);
  }
}

void line_element_states(FillState& s, int c) {
  line_element_temperatures(s, c);
  line_element_pressures(s, c);
}

void line_component_step(FillState& s, int c) {
  line_branch_flows(s, c);
  line_element_balances(s, c);
  if (s.step % kPipeWallSweepSteps == 0) {
    const auto ci = static_cast<std::size_t>(c);
    for (int e = s.sheet.comp_first_elem[ci]; e < s.sheet.comp_last_elem[ci]; ++e) {
      pipe_wall_sweep(s.pipe_wall[static_cast<std::size_t>(e)], s.T_amb,
                      static_cast<double>(kPipeWallSweepSteps) * s.dt);
    }
  }
  line_element_states(s, c);
}

void components_step(FillState& s) {
  // The branch flows of every line depend only on the start-of-step state and the means of the
  // step before, and the balance of a line or tank only on those flows and the start-of-step
  // state. So the flows of all lines come first, then the balances, then the gas states of the
  // line elements from their new density and internal energy: the work of one phase is
  // independent from component to component, and the processor overlaps it.
  // The branch flows themselves go in three passes over the lines (Reynolds numbers, their powers,
  // then losses and flows), so that the long chains of divisions and powers of different lines
  // stand side by side. The passes run over the list of line components made at run start.
  for (int i = 0; i < s.nlines; ++i) line_branch_reynolds(s, s.line_comps[static_cast<std::size_t>(i)]);
  for (int i = 0; i < s.nlines; ++i) line_branch_powers(s, s.line_comps[static_cast<std::size_t>(i)]);
  for (int i = 0; i < s.nlines; ++i) line_branch_outflows(s, s.line_comps[static_cast<std::size_t>(i)]);
  // A line whose small elements this step would overrun goes in sub-steps of its own, before any
  // balance reads the flows it settles (line_substeps.cpp).
  for (int i = 0; i < s.nlines; ++i) {
    const int c = s.line_comps[static_cast<std::size_t>(i)];
    const int n = line_substeps_needed(s, c);
    s.substeps[static_cast<std::size_t>(c)] = n;
    if (n > 1) line_substeps(s, c, n);
  }

  int k = 1;
  for (int c = 1; c <= s.sheet.ncomp; ++c) {
    if (s.sheet.comp_is_tank[static_cast<std::size_t>(c)]) {
      tank_component_step(s, c, k);
      if (k == 1) s.mean_injector_velocity = s.mean_injector_velocity + s.tank[1].injector_velocity;
      ++k;
    } else if (s.substeps[static_cast<std::size_t>(c)] <= 1) {
      line_element_balances(s, c);
    }
  }
  if (s.step % kPipeWallSweepSteps == 0) pipe_walls_sweep(s);
  // Gas states likewise: the temperatures of all lines, then their pressures.
  line_gas_temperatures(s);
  line_gas_pressures(s);
}

void network_step(FillState& s) {
  s.t = s.t + s.dt;
  s.step = s.step + 1;
  s.window_steps = s.window_steps + 1;
  station_step(s, s.t);
  element_start_state(s);
  station_losses_refresh(s);
  station_flow(s);
  components_step(s);
}

}  // namespace tavrin
