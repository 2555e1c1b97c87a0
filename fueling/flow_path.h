// Station and flow path of a fill run: the station's pressure ramp and delivered state, the line
// losses, the flow through the end fittings, and the mass and energy balance of the line elements.
#pragma once

#include <cstddef>

#include "fueling/fill_state.h"

namespace tavrin {

struct LineLoss {
  double friction = 0.0;  // Pa
  double bend = 0.0;      // Pa
};

// Friction and 90-degree bend losses of a line of equivalent diameter D (m) and length L (m) with
// n_bends bends carrying mdot (kg/s) of gas at rho (kg/m3) and mu (Pa s).
LineLoss line_losses(double mdot, double rho, double D, double L, int n_bends, double mu);

// The same with the bend geometry of the line precomputed: bend_coef = 0.00241 alpha 90 and
// x_pow = x^0.84 (see bend_geometry); gives results identical to line_losses.
LineLoss line_losses(double mdot, double rho, double D, double L, int n_bends, double mu, double bend_coef,
                     double x_pow);

// Bend geometry of a line of equivalent diameter D (m): x = 0.05 / (D/2) (bend radius over pipe
// radius), alpha = 0.95 + 17.2 x^-1.96; sets bend_coef = 0.00241 alpha 90 and x_pow = x^0.84.
void bend_geometry(double D, double& bend_coef, double& x_pow);

// Mass flow (kg/s, never negative) through an end fitting with flow coefficient K for valve model
// 1..4 (any other model gives 0). Pressures in Pa, rho_up in kg/m3, T_up in K.
double flow_element_flow(int valve_model, double p_up, double p_down, double rho_up, double T_up, double K);
// Valve model 1's effective flow coefficient: K from 1 on, K^0.4 below.
double effective_flow_coefficient(double K);

// Station pressure, temperature and state at time t (s); copies p, T, rho, u into element 0.
void station_step(FillState& s, double t);

// Delivered state of the station at pressure p (Pa) and temperature T (K): density, internal energy
// and enthalpy from the grids, copied with p and T into element 0.
void set_station_state(FillState& s, double p, double T);

// Start-of-step copies and transport properties of every element 1..N.
void element_start_copies(FillState& s);

// Start-of-step copies of every element 1..N (m0, p0, T0, rho0, u0, h), without the transport
// properties: those are looked up by the first reader of the step (element_viscosity,
// element_transport). The time step uses this; cp, k_gas and mu of an element are current only
// in the steps in which something reads them.
void element_start_state(FillState& s);

// Viscosity mu of element e at its start-of-step state, looked up once per step when first read.
inline double element_viscosity(FillState& s, int e) {
  ElementState& el = s.elem[static_cast<std::size_t>(e)];
  if (!el.mu_current) {
    el.mu = viscosity_pT(s.props, el.p0 * 1.0e-6, el.T0);  // pressure in MPa
    el.mu_current = true;
  }
  return el.mu;
}

// Element e with cp, k_gas and mu at its start-of-step state, looked up once per step when first
// read.
inline const ElementState& element_transport(FillState& s, int e) {
  ElementState& el = s.elem[static_cast<std::size_t>(e)];
  if (!el.cp_k_current) {
    const TransportProperties tp = transport_pT(s.props, el.p0 * 1.0e-6, el.T0);  // pressure in MPa
    el.cp = tp.cp;
    el.k_gas = tp.k_gas;
    el.mu = tp.mu;
    el.mu_current = true;
    el.cp_k_current = true;
  }
  return el;
}

// Losses along component 1 (every step that is a multiple of 1000; otherwise unchanged).
void station_losses_refresh(FillState& s);

// Station flow outflow[0] into component 1 through its end fitting, and its one-second mean.
void station_flow(FillState& s);

// Branch flows of line component c into its children, its outflow and mean, and the mass and
// energy balance of its elements with pipe-wall heat: line_branch_flows, line_element_balances, in
// every 25th step the conduction sweep of its pipe walls, and line_element_states in turn.
void line_component_step(FillState& s, int c);

// Branch flows of line component c into its children (after the losses along each child), its
// outflow and its one-second mean. Reads only the start-of-step state and the means of the step
// before. The three passes in turn:
void line_branch_flows(FillState& s, int c);
// 1. velocity and Reynolds number along each child with pipes (branch_loss);
void line_branch_reynolds(FillState& s, int c);
// 2. the powers of those Reynolds numbers that the loss laws need;
void line_branch_powers(FillState& s, int c);
// 3. losses, the flow through the end fitting into each child, the outflow and its mean.
void line_branch_outflows(FillState& s, int c);

// Last element of line component c with a balance of its own: the element before the end fitting
// (which takes that element's state), or the end fitting itself in a line without pipe elements.
inline int last_balanced_element(const FillState& s, std::size_t c) {
  const int e_first = s.sheet.comp_first_elem[c];
  const int e_last = s.sheet.comp_last_elem[c];
  return e_last > e_first ? e_last - 1 : e_last;
}

// Mass and energy balance of the elements of line component c with pipe-wall heat, from its inflow
// (the station flow or the parent's branch flow) and its outflow of this step: m, rho and u. The
// conduction sweeps of the pipe walls are left to the caller (pipe_walls_sweep).
void line_element_balances(FillState& s, int c);

// Temperature and pressure of the elements of line component c from their new density and
// internal energy; the end fitting takes the state of the pipe element before it.
void line_element_states(FillState& s, int c);
// The two passes of it: the temperatures, then the pressures and the end fitting's state.
void line_element_temperatures(FillState& s, int c);
void line_element_pressures(FillState& s, int c);

// The gas states of all line components: line_element_temperatures of every line, then
// line_element_pressures of every line.
void line_gas_temperatures(FillState& s);
void line_gas_pressures(FillState& s);

// Steps every component: the branch flows of all lines, the balances of the lines and the tanks in
// ascending order (with the injector-velocity sum of tank 1), in every 25th step the conduction
// sweep of all pipe walls, then the gas states of the lines.
void components_step(FillState& s);

// The physics of one time step of a fill run, in order: t, step and window_steps advance, station,
// start-of-step copies, losses of component 1, station flow, all components. The peak-flow sample,
// running results, search step and window restart of the fill loop follow it.
void network_step(FillState& s);

}  // namespace tavrin
