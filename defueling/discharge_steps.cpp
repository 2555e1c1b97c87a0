#include "defueling/discharge_steps.h"

#include <cmath>
#include <cstdio>
#include <numbers>

#include "common/property_grids.h"
#include "crmath/crmath.h"

namespace tavrin {

namespace {

// Trial offsets of the secant iteration (K): a tank's gas moves far in one step at high flow, a pipe
// element's gas only a little.
constexpr double kTankTrialOffset = 10.0;
constexpr double kPipeTrialOffset = 2.5;

void keep_before(DefuelingState& s, double rho, double u, double T, const WallProfile& wall) {
  s.before.rho = rho;
  s.before.u = u;
  s.before.T = T;
  s.before.wall = wall;
}

// A converged state must be a gas state: a temperature or density at or below zero comes from look-ups
// extended far beyond the grids and would carry nonsense into every later step.
void check_physical(const DefuelingState& s, const char* what, int index, int element, double T, double rho) {
  if (T > 0.0 && rho > 0.0) return;
  char message[256];
  std::snprintf(message, sizeof message,
                "%s %d (element %d) at t = %.3f s: the gas temperature iteration ended at a "
                "non-physical state (T = %.6g K, density %.6g kg/m^3)",
                what, index, element, s.t, T, rho);
  throw DefuelingStop(message);
}

[[noreturn]] void stop_iteration(const DefuelingState& s, const char* what, int index, int element,
                                 const SecantResult& result) {
  char message[320];
  if (result.status == SecantStatus::not_finite) {
    std::snprintf(message, sizeof message,
                  "%s %d (element %d) at t = %.3f s: the gas temperature iteration produced a "
                  "non-finite trial temperature after %d trials",
                  what, index, element, s.t, result.trials);
  } else {
    std::snprintf(message, sizeof message,
                  "%s %d (element %d) at t = %.3f s: the gas temperature iteration did not converge "
                  "in %d trials (last trial %.6g K)",
                  what, index, element, s.t, result.trials, result.temperature);
  }
  throw DefuelingStop(message);
}

}  // namespace

double tank_natural_convection_nu(const DefuelingState& s, double p, double T, double D, double rho,
                                  double dT, double mu, double cp, double k) {
  const double beta = expansion_pT(s.props, p * 1e-6, T);
  const double gr = 9.81 * D * D * D * rho * rho * dT * beta / (mu * mu);
  const double pr = mu * cp / k;
  const double ra = gr * pr;
  return 0.8 * tavrin::cr::pow(ra, 0.25) *
         tavrin::cr::pow(pr / (1.0 + 2.005 * std::sqrt(pr) + 2.033 * pr), 0.25);
}

double tank_inner_h(const DefuelingState& s, int k, double p) {
  const std::size_t kk = static_cast<std::size_t>(k);
  const DefuelTank& tk = s.tank[kk];
  const DefuelElement& el = s.elem[static_cast<std::size_t>(s.tank_elem[kk])];
  const double dT = std::fabs(s.tank_wall[kk][1] - tk.T) + 0.1;
  const double nu = tank_natural_convection_nu(s, p, tk.T, tk.D, tk.rho, dT, el.mu, el.cp, el.k_gas);
  return nu * el.k_gas / tk.D;
}

double pipe_inner_h(const DefuelElement& e, double mdot) {
  const double v = std::fabs(mdot) / (std::numbers::pi / 4.0 * e.D_in * e.D_in * e.rho0);  // m/s
  const double re = v * e.rho0 * e.D_in / e.mu;
  const double pr = e.mu * e.cp / e.k_gas;
  const double nu = 0.021 * tavrin::cr::pow(re, 0.8) * tavrin::cr::pow(pr, 0.6);
  return nu * e.k_gas / e.D_in;
}

WallLayers pipe_wall_layers(const DefuelElement& e) {
  const double layer = (e.D_out - e.D_in) / 4.0;
  WallLayers w;
  w.inner_diameter = e.D_in;
  w.inner_thickness = layer;
  w.inner_heat_capacity = e.wall_rho_cp;
  w.inner_conductivity = e.wall_k;
  w.outer_thickness = layer;
  w.outer_heat_capacity = e.wall_rho_cp;
  w.outer_conductivity = e.wall_k;
  return w;
}

void tank_discharge_step(DefuelingState& s, int k, double h_flow, double h_in) {
  DefuelTank& tk = s.tank[static_cast<std::size_t>(k)];
  WallProfile& wall = s.tank_wall[static_cast<std::size_t>(k)];
  const WallMesh& mesh = s.wall_mesh[static_cast<std::size_t>(s.tank_elem[static_cast<std::size_t>(k)])];
  keep_before(s, tk.rho, tk.u, tk.T, wall);

  const double rho_b = s.before.rho;
  const double u_b = s.before.u;
  auto evaluate = [&](double T) {
    tk.T = T;
    tk.rho = density_pT(s.props, tk.p, T);
    tk.u = internal_energy_pT(s.props, tk.p, T);
    solve_tank_wall(mesh, s.before.wall.data(), wall.data(), T, h_in, s.h_out, s.T_amb, s.dt);
    // Enthalpy leaving with the discharged mass, heat given to the wall, change of internal energy (J).
    return (tk.rho - rho_b) * tk.V * h_flow - h_in * (T - wall[1]) * s.dt * tk.A -
           (tk.rho * tk.u - rho_b * u_b) * tk.V;
  };
  const SecantResult result = secant_temperature(s.before.T, kTankTrialOffset, kSecantMaxTrials, evaluate);
  if (result.status != SecantStatus::converged) {
    stop_iteration(s, "tank", k, s.tank_elem[static_cast<std::size_t>(k)], result);
  }
  tk.T = result.temperature;
  check_physical(s, "tank", k, s.tank_elem[static_cast<std::size_t>(k)], tk.T, tk.rho);
}

double pipe_courant(const DefuelElement& e, double mdot, double dt) {
  return std::fabs(mdot) * dt / (e.rho * e.V);
}

void pipe_element_step(DefuelingState& s, int n, double mdot, double h_up, double h_own, double h_in,
                       double h_down) {
  DefuelElement& el = s.elem[static_cast<std::size_t>(n)];
  WallProfile& wall = s.elem_wall[static_cast<std::size_t>(n)];
  const WallMesh& mesh = s.wall_mesh[static_cast<std::size_t>(n)];
  keep_before(s, el.rho, el.u, el.T, wall);

  // The outflow leaves with the element's enthalpy at the start of the step (h_own). When more gas
  // flows through in one step than the element holds, that explicit transport carries the element
  // beyond the incoming gas state and the following steps oscillate with growing amplitude; the
  // outflow then leaves with the enthalpy of the new state instead, which is stable for any flow.
  const bool implicit_outflow = pipe_courant(el, mdot, s.dt) > 1.0;
  const double rho_b = s.before.rho;
  const double u_b = s.before.u;
  auto evaluate = [&](double T) {
    el.T = T;
    el.rho = density_pT(s.props, el.p, T);
    el.u = internal_energy_pT(s.props, el.p, T);
    solve_tank_wall(mesh, s.before.wall.data(), wall.data(), T, h_in, s.h_out, s.T_amb, s.dt);
    const double h_leaving = implicit_outflow ? el.p / el.rho + el.u : h_own;
    const double heat = h_in * (T - wall[1]) * s.dt * el.A_in;
    const double change = (el.rho * el.u - rho_b * u_b) * el.V;
    // The same mass flow enters with h_up and leaves with h_leaving; heat to the wall; change of
    // internal energy of the element's gas (J).
    if (mdot >= 0.0) return mdot * h_up * s.dt - mdot * h_leaving * s.dt - heat - change;
    // Reversed flow enters from downstream (h_down) and leaves toward the tank with the element's
    // own gas: the enthalpy is taken from the side the gas comes from, as for forward flow.
    return -mdot * h_down * s.dt + mdot * h_leaving * s.dt - heat - change;
  };
  const SecantResult result = secant_temperature(s.before.T, kPipeTrialOffset, kSecantMaxTrials, evaluate);
  if (result.status != SecantStatus::converged) stop_iteration(s, "pipe element", n, n, result);
  el.T = result.temperature;
  check_physical(s, "pipe element", n, n, el.T, el.rho);
}

}  // namespace tavrin
