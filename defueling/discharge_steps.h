// The physics of one defueling time step: natural convection inside a discharging tank, the advance of a
// tank at its prescribed pressure and the advance of a pipe element at its prescribed pressure. Both
// advances close the gas energy balance of one control volume together with one implicit step of its
// wall, by a secant iteration on the gas temperature.
#pragma once

#include <stdexcept>
#include <string>

#include "defueling/defueling_state.h"

namespace tavrin {

// An orderly stop of the simulation itself (an iteration that does not converge, a run that can never
// reach its stop criterion); the message says which and where.
class DefuelingStop : public std::runtime_error {
 public:
  explicit DefuelingStop(const std::string& message) : std::runtime_error(message) {}
};

// Nusselt number of natural convection in a tank (dimensionless): the Rayleigh number
// Ra = 9.81 D^3 rho^2 dT beta / mu^2 * Pr with beta the expansion coefficient at (p, T), then
// Nu = 0.8 Ra^0.25 (Pr / (1 + 2.005 sqrt(Pr) + 2.033 Pr))^0.25.
// p in Pa, T in K, D in m, rho in kg/m^3, dT in K, mu in Pa s, cp in J/(kg K), k in W/(m K).
double tank_natural_convection_nu(const DefuelingState& s, double p, double T, double D, double rho,
                                  double dT, double mu, double cp, double k);

// Inner heat-transfer coefficient of tank k at pressure p (W/(m^2 K)): natural convection with the
// gas properties of the tank element at the start of the step and dT = |liner surface - gas| + 0.1 K;
// the 0.1 K keeps the coefficient above zero when gas and liner have the same temperature.
double tank_inner_h(const DefuelingState& s, int k, double p);

// Inner heat-transfer coefficient of a pipe element (W/(m^2 K)) carrying the mass flow mdot (kg/s):
// Nu = 0.021 Re^0.8 Pr^0.6 with the element's gas properties at the start of the step. The flow enters
// by its magnitude (a tank that cools at constant pressure draws gas back, mdot < 0); zero flow gives 0.
double pipe_inner_h(const DefuelElement& e, double mdot);

// Advances tank k over dt at its prescribed pressure tank[k].p: new T, rho, u and wall profile such that
// the enthalpy carried out by the discharged mass (h_flow, J/kg), the heat given to the wall through h_in
// (W/(m^2 K)) and the change of internal energy balance. The wall uses the mesh the set-up built for the
// tank's element (s.wall_mesh). Keeps the start state in s.before.
// Throws DefuelingStop when the temperature iteration does not converge, leaves the finite numbers or
// ends at a non-physical state (temperature or density at or below zero).
void tank_discharge_step(DefuelingState& s, int k, double h_flow, double h_in);

// Courant number of a pipe element: the gas mass that flows through in one step of dt (s) against
// the element's gas content, |mdot| dt / (rho V).
double pipe_courant(const DefuelElement& e, double mdot, double dt);

// Advances pipe element n over dt at its prescribed pressure elem[n].p: mdot (kg/s) enters with h_up and
// leaves with h_own (J/kg); the gas exchanges heat with the pipe wall (one material in two equal layers)
// through h_in (W/(m^2 K)), on the mesh the set-up built for it (s.wall_mesh[n]). Keeps the start state
// in s.before. Throws DefuelingStop as above.
// When more gas flows through in one step than the element holds (pipe_courant() above 1), the
// outflow leaves with the enthalpy of the new state instead of h_own, since the explicit transport
// would overshoot and oscillate with growing amplitude.
// Reversed flow (mdot < 0) enters from downstream with h_down and leaves toward the tank with the
// element's gas (h_own, or the new state as above).
void pipe_element_step(DefuelingState& s, int n, double mdot, double h_up, double h_own, double h_in,
                       double h_down = 0.0);

// Wall layers of pipe element n: one material in two equal layers of (D_out - D_in)/4 each.
WallLayers pipe_wall_layers(const DefuelElement& e);

}  // namespace tavrin
