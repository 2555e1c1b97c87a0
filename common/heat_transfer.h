// Selectable inner heat-transfer models of the tank gas. A run configuration may carry one optional
// line after its seven entries,
//
//   heat_transfer fill=NAME discharge=NAME [constant=H] [tank_update=interval|every_step]
//
// that replaces the built-in inner coefficient of a filling tank (tavrin_optimal, tavrin_replay) or
// of a discharging tank (tavrin_defueling). Without the line every engine runs its built-in model
// and its results do not change by a bit.
//
// Every correlation gives a Nusselt number on the tank's inner diameter D, h = Nu k_gas / D, with
// the gas properties of the tank; the Rayleigh number is formed as in the built-in models,
// Ra = 9.81 beta dT D^3 rho^2 / mu^2 * Pr, with dT = |liner surface - gas| + 0.1 K.
#pragma once

#include <string>

namespace tavrin {

enum class TankHeatModel {
  design,             // the engine's built-in model
  woodfield,          // Nu = 0.56 Re_d^0.67 + 0.104 Ra^0.352
  woodfield_natural,  // Nu = 0.104 Ra^0.352
  turbulent_natural,  // Nu = 0.13 Ra^(1/3)
  churchill_chu,      // horizontal cylinder, whole range of Ra
  constant,           // h = the line's constant, W/(m^2 K)
};

struct HeatTransferOptions {
  bool given = false;  // the run configuration has a heat_transfer line
  TankHeatModel fill = TankHeatModel::design;
  TankHeatModel discharge = TankHeatModel::design;
  double constant_h = 0.0;  // W/(m^2 K), for TankHeatModel::constant
  // tank_update=every_step: a filling tank's gas state (temperature, pressure, heat to the wall) is
  // updated every time step instead of every 500 steps (100 near the end of a fill). Between
  // updates the tank holds its pressure while the line ramps on; the tank valve then closes after
  // each update and passes the interval's gas in bursts, which makes the line flows and
  // temperatures of a step depend on rounding. Every step costs about eight times the run time.
  bool tank_every_step = false;
};

// Name of a model as written in the run configuration ("design", "woodfield", ...).
const char* heat_model_name(TankHeatModel model);

// Reads the text of the heat_transfer line (without its line end). Throws InputError naming
// source:line for an unknown key or model, a repeated key, a constant that is missing, not a number
// or outside 0 < H <= 1e5 W/(m^2 K), a constant given without a constant model, or a tank_update
// value other than interval and every_step.
HeatTransferOptions parse_heat_transfer_line(const std::string& text, const std::string& source, int line);

// Nusselt number of model (not design, not constant) from the jet Reynolds number on the inlet
// bore re_inlet (0 without inflow), the Rayleigh number ra and the Prandtl number pr.
//
// - woodfield: Woodfield, Monde, Mitsutake, Measurement of averaged heat transfer coefficients in
//   high-pressure vessel during charging with hydrogen, nitrogen or argon gas, J. Thermal Science
//   and Technology 2 (2007) 180-191: Nu_D = 0.56 Re_d^0.67 + 0.104 Ra_H^0.352, the jet term on the
//   inlet bore d, the natural-convection term on the vessel's inner height (the diameter of a
//   horizontal cylinder); the two terms are added.
// - woodfield_natural: its natural-convection term alone.
// - turbulent_natural: Nu = 0.13 Ra^(1/3), the turbulent natural-convection law of McAdams, Heat
//   Transmission, 3rd ed., McGraw-Hill (1954), for Ra above about 1e9.
// - churchill_chu: S.W. Churchill, H.H.S. Chu, Correlating equations for laminar and turbulent free
//   convection from a horizontal cylinder, Int. J. Heat Mass Transfer 18 (1975) 1049-1053:
//   Nu = (0.60 + 0.387 Ra^(1/6) / (1 + (0.559/Pr)^(9/16))^(8/27))^2.
double tank_model_nu(TankHeatModel model, double re_inlet, double ra, double pr);

}  // namespace tavrin
