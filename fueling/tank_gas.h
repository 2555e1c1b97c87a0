// Gas in the vehicle tanks during a fill: mass balance every step, and at each tank update the
// inner heat transfer and the gas temperature that closes the energy balance with the wall.
#pragma once

#include "fueling/fill_state.h"

namespace tavrin {

// One time step of tank component c (tank k): mass balance every step, tank update at step 1 and
// at multiples of tank_update_interval.
void tank_component_step(FillState& s, int c, int k);

// Inner heat-transfer coefficient of tank k, W/(m2 K) (forced and natural convection); sets the
// tank's injector velocity and the run's maximum injector velocity.
double tank_inner_h(FillState& s, int k);

// Nusselt number of natural convection in a tank: 0.104 Ra^0.352. p in Pa, T in K, D in m, rho in
// kg/m3, dT in K, mu in Pa s, cp in J/(kg K), k_gas in W/(m K).
double tank_natural_nu(const PropertyData& props, double p, double T, double D, double rho, double dT,
                       double mu, double cp, double k_gas);

// Gas temperature iteration of tank k over an update interval dt_tank (s): finds the temperature
// that closes the energy balance with the wall solve; writes gas_T, gas_p, gas_u and the wall.
// Throws RunStop naming the tank and time when the iteration does not converge (or the gas fed to
// the tank is not physical).
void tank_fill_update(FillState& s, int k, double dt_tank, double h_flow, double h_in, double rho_before);

// Wall solve of tank k from tank_wall_old at gas temperature T_g (K) with inner coefficient h_in
// over dt (s); the new profile replaces the tank's wall profile.
void solve_tank_wall(FillState& s, int k, double T_g, double h_in, double dt);

}  // namespace tavrin
