// Gas in the vehicle tanks during a fill: mass balance every step, and at each tank update the
// inner heat transfer and the gas temperature that closes the energy balance with the wall.
#include "fueling/tank_gas.h"

#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>

#include "common/run_program.h"
#include "crmath/crmath.h"
#include "fueling/fill_network.h"
#include "fueling/flow_path.h"

namespace tavrin {

void tank_component_step(FillState& s, int c, int k) {
  TankState& tk = s.tank[static_cast<std::size_t>(k)];
  const int e = tk.elem;
  ElementState& el = s.elem[static_cast<std::size_t>(e)];

  if (s.step == 1) {
    tk.gas_T = el.T0;
    tk.gas_p = el.p0;
    tk.gas_rho = el.rho0;
    tk.gas_u = el.u0;
  }

  // Mass balance every step: the tank takes the total outflow of the component before it.
  el.m = el.m0 + s.outflow[static_cast<std::size_t>(c - 1)] * s.dt;
  el.rho = el.m / el.V;
  el.SOC = 100.0 * el.rho / s.rho_ref;

  if (s.step == 1 || s.step % s.tank_update_interval == 0) {
    const double h_in = tank_inner_h(s, k);
    const double rho_before = tk.gas_rho;
    tk.gas_rho = el.rho;
    // The update covers a whole interval, also at step 1.
    tank_fill_update(s, k, static_cast<double>(s.tank_update_interval) * s.dt,
                     s.elem[static_cast<std::size_t>(e - 1)].h, h_in, rho_before);
    el.T = tk.gas_T;
    el.p = tk.gas_p;
    el.u = tk.gas_u;
    if (s.target_soc - s.max_tank_soc <= 0.001 && !s.config.heat.tank_every_step) {
      s.tank_update_interval = kLateTankUpdateSteps;
    }
  }
}

namespace {

// Inner coefficient of tank k under a model chosen in the run configuration, with the jet Reynolds
// number re on the inlet bore (the feeding line's equivalent diameter) and natural convection formed
// like the built-in model's: tank inner diameter, tank gas properties, dT + 0.1 K.
double selected_inner_h(const FillState& s, int k, double re) {
  const TankState& tk = s.tank[static_cast<std::size_t>(k)];
  const HeatTransferOptions& heat = s.config.heat;
  if (heat.fill == TankHeatModel::constant) return heat.constant_h;
  const ElementState& el = s.elem[static_cast<std::size_t>(tk.elem)];
  const double dT = std::fabs(tk.wall[1] - tk.gas_T) + 0.1;
  const double beta = expansion_pT(s.props, tk.gas_p * 1.0e-6, tk.gas_T);
  const double D = tk.diameter;
  const double pr = el.mu * el.cp / el.k_gas;
  const double ra = 9.81 * beta * dT * (D * D * D) * (tk.gas_rho * tk.gas_rho) / (el.mu * el.mu) * pr;
  return tank_model_nu(heat.fill, re, ra, pr) * el.k_gas / D;
}

}  // namespace

double tank_inner_h(FillState& s, int k) {
  TankState& tk = s.tank[static_cast<std::size_t>(k)];
  const int e = tk.elem;
  const ElementState& el = element_transport(s, e);
  const ElementState& inlet = s.elem[static_cast<std::size_t>(e - 1)];
  const double inlet_mu = element_viscosity(s, e - 1);
  const auto feed = static_cast<std::size_t>(tk.component - 1);

  // Injector: the feeding line's equivalent diameter at the density of its end fitting.
  const double d_inj = s.equiv_diameter[feed];
  const double rho_in = inlet.rho0;
  const double v = s.mean_outflow[feed] / (std::numbers::pi / 4.0 * (d_inj * d_inj) * rho_in);
  tk.injector_velocity = v;
  if (v > s.max_injector_velocity) s.max_injector_velocity = v;

  // Forced convection of the inflowing jet.
  const double re = rho_in * v * d_inj / inlet_mu;
  const HeatTransferOptions& heat = s.config.heat;
  if (heat.fill != TankHeatModel::design) return selected_inner_h(s, k, re);
  const double nu_forced = 0.17 * tavrin::cr::pow(re, 0.67);

  // Natural convection; 0.1 K is added so that it never vanishes.
  const double dT = std::fabs(tk.wall[1] - tk.gas_T);
  const double nu_natural =
      tank_natural_nu(s.props, tk.gas_p, tk.gas_T, tk.diameter, tk.gas_rho, dT + 0.1, el.mu, el.cp, el.k_gas);

  const double nu = tavrin::cr::pow(tavrin::cr::pow(nu_forced, 4.0) + tavrin::cr::pow(nu_natural, 4.0), 0.25);
  return nu * el.k_gas / tk.diameter;
}

double tank_natural_nu(const PropertyData& props, double p, double T, double D, double rho, double dT,
                       double mu, double cp, double k_gas) {
  const double beta = expansion_pT(props, p * 1.0e-6, T);
  const double gr = 9.81 * beta * dT * (D * D * D) * (rho * rho) / (mu * mu);
  const double pr = mu * cp / k_gas;
  const double ra = gr * pr;
  return 0.104 * tavrin::cr::pow(ra, 0.352);
}

void solve_tank_wall(FillState& s, int k, double T_g, double h_in, double dt) {
  TankState& tk = s.tank[static_cast<std::size_t>(k)];
  solve_tank_wall(tk.mesh, s.tank_wall_old.data(), tk.wall.data(), T_g, h_in, s.h_out_tank, s.T_amb, dt);
}

void tank_fill_update(FillState& s, int k, double dt_tank, double h_flow, double h_in, double rho_before) {
  TankState& tk = s.tank[static_cast<std::size_t>(k)];
  const double rho_new = tk.gas_rho;
  const double u_entry = tk.gas_u;
  const double V = tk.volume;
  const double A = tk.area;
  const PropertyData& pd = s.props;
  if (!std::isfinite(h_flow) || !std::isfinite(h_in) || !std::isfinite(rho_new) ||
      !std::isfinite(rho_before)) {
    // Not the tank's data: the gas that reached it is not physical.
    const int feed = tk.component - 1;
    char text[400];
    std::snprintf(text, sizeof text,
                  "tank #%d (element %d) at t = %.5f s: the gas fed through element %d (end fitting of "
                  "component %d) is not physical (enthalpy %g J/kg, tank density %g kg/m3, inner "
                  "heat-transfer coefficient %g W/(m2 K)); check the line data of component %d (",
                  s.sheet.tank_numbers[static_cast<std::size_t>(k)], tk.elem, s.t, tk.elem - 1, feed, h_flow,
                  rho_new, h_in, feed);
    throw RunStop(text + component_where(s, feed) + ")");
  }
  s.tank_wall_old = tk.wall;  // every trial starts from the profile at entry

  // Energy residual over the interval, J: enthalpy carried in by the mass added, minus the heat
  // given to the wall, minus the change of the gas's internal energy.
  auto evaluate = [&](double T) {
    tk.gas_T = T;
    tk.gas_p = pressure_rhoT(pd, rho_new, T);
    tk.gas_u = internal_energy_pT(pd, tk.gas_p, T);
    solve_tank_wall(s, k, T, h_in, dt_tank);
    return (rho_new - rho_before) * V * h_flow - h_in * A * (T - tk.wall[1]) * dt_tank -
           (rho_new * tk.gas_u - rho_before * u_entry) * V;
  };
  const SecantResult result = secant_temperature(tk.gas_T, 10.0, kSecantMaxTrials, evaluate);
  if (result.status != SecantStatus::converged) {
    char text[300];
    const int number = s.sheet.tank_numbers[static_cast<std::size_t>(k)];
    if (result.status == SecantStatus::not_finite) {
      std::snprintf(
          text, sizeof text,
          "tank #%d (element %d) at t = %.5f s: the gas temperature iteration produced a non-finite "
          "trial temperature after %d trials; check the tank and wall data of the sheet",
          number, tk.elem, s.t, result.trials);
    } else {
      std::snprintf(
          text, sizeof text,
          "tank #%d (element %d) at t = %.5f s: the gas temperature iteration did not converge in %d "
          "trials (last trial %.6f K)",
          number, tk.elem, s.t, result.trials, result.temperature);
    }
    throw RunStop(text);
  }
  tk.gas_T = result.temperature;
}

}  // namespace tavrin
