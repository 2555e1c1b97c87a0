// The whole state of one defueling simulation: inputs derived from the sheet, per-element and per-tank
// records with their wall profiles, and the run scalars. One plain struct of fixed-capacity arrays,
// created once (on the heap, it is large) and passed by reference to free functions.
#pragma once

#include <array>
#include <cstdio>

#include "common/heat_transfer.h"
#include "common/property_grids.h"
#include "common/run_config.h"
#include "common/tank_wall.h"

namespace tavrin {

inline constexpr int kMaxDefuelTanks = 199;     // tanks 1..199
inline constexpr int kMaxDefuelElements = 199;  // elements 1..199

// Defueling scalars taken from sheet rows 20 to 24 and the id-1 rows.
struct DefuelingInputs {
  double ambient_temp_c = 0.0;      // row 20, degC
  bool flow_control = false;        // row 21: value >= 0.001 selects flow control
  double ramp_rate = -1.0;          // row 22 under ramp-rate control, MPa/min; -1 otherwise
  double flow_target = -1.0;        // row 22 under flow control, g/s; -1 otherwise
  int stop_code = 0;                // row 23: 0 pressure, 1 temperature, 2-4 SOC
  double end_value = 0.0;           // row 24: MPa, degC or % by stop_code
  double initial_pressure = 1.0e8;  // Pa, smallest id-2 value, at most 100 MPa
  // Initial gas temperature (K) of tank k at index k, from the id-1 rows (row 24 on) in file order.
  std::array<double, kMaxDefuelTanks + 1> initial_tank_temps{};
  int n_initial_tank_temps = 0;
};

// Gas and geometry record of one element (pipe element, end fitting or tank element).
struct DefuelElement {
  double p = 0.0, T = 0.0, rho = 0.0, u = 0.0;      // Pa, K, kg/m^3, J/kg
  double p0 = 0.0, T0 = 0.0, rho0 = 0.0, u0 = 0.0;  // copies at the start of the step
  double h = 0.0;                                   // J/kg, p0/rho0 + u0
  double cp = 0.0, k_gas = 0.0, mu = 0.0;           // J/(kg K), W/(m K), Pa s at the start of the step
  double D_in = 0.0, D_out = 0.0, L = 0.0;          // m
  double A_in = 0.0;                                // m^2, pi * D_in * L from the sheet values
  double V = 0.0;                                   // m^3
  double wall_rho_cp = 0.0;                         // J/(m^3 K), pipe wall
  double wall_k = 0.0;                              // W/(m K), pipe wall
};

// Working record of one tank.
struct DefuelTank {
  double p = 0.0, T = 0.0, rho = 0.0, u = 0.0;  // Pa, K, kg/m^3, J/kg
  double V = 0.0;                               // m^3
  double A = 0.0;                               // m^2, inner surface
  double D = 0.0;                               // m, inner diameter
  WallLayers wall;                              // liner (inner layer) and CFRP (outer layer)
  double soc = 0.0;                             // %, 100 rho / reference density
  double reg_inlet_p = 0.0;                     // Pa, regulator inlet of this tank's line (or the
  double reg_inlet_T = 0.0;                     // K   tank's own gas state when no line follows it)
};

// State of a control volume at the start of its last discharge or pipe step; the run reads rho to form
// the discharge flow and uses the whole record to undo a trial step of the flow search.
struct DischargeBefore {
  double rho = 0.0;  // kg/m^3
  double u = 0.0;    // J/kg
  double T = 0.0;    // K
  WallProfile wall{};
};

// Where a defueling run stands.
enum class DefuelingRun {
  kNotStarted,
  kRunning,
  kStopped,  // the stop criterion is met: the step that met it is the last
};

struct DefuelingState {
  DefuelingInputs in;

  ParameterSheet sheet;  // rows, param_table and the network tables (ncomp, comp_first_elem, ...)
  PropertyData props;    // grids and built-in transport tables

  // Network of the run. Index 0 unused.
  int n_elements = 0;  // N = last element of the highest component
  int n_tanks = 0;     // K: tank elements, numbered in ascending element order
  std::array<int, kMaxDefuelTanks + 1> tank_elem{};
  std::array<int, kMaxDefuelTanks + 1> tank_numbers{};  // shown numbers; 0 where the sheet gives none

  // Records, index 1..N / 1..K.
  // elem has one spare slot past the last element: the enthalpy "beyond the end fitting" of the
  // highest line component reads it (zero) instead of running off the array.
  std::array<DefuelElement, kMaxDefuelElements + 2> elem{};
  std::array<WallProfile, kMaxDefuelElements + 1> elem_wall{};
  std::array<DefuelTank, kMaxDefuelTanks + 1> tank{};
  std::array<WallProfile, kMaxDefuelTanks + 1> tank_wall{};
  std::array<double, kMaxComponent + 1> comp_flow{};  // kg/s discharged by tank component c
  DischargeBefore before{};                           // before-state of the last tank or pipe step
  // Wall mesh of element e (a pipe element's or a tank's): the geometry and materials are fixed for
  // the run, so the set-up builds each once.
  std::array<WallMesh, kMaxDefuelElements + 1> wall_mesh{};

  // Run scalars.
  double t = 0.0;  // s
  long step = 0;
  double dt = 0.05;              // s
  double T_amb = 0.0;            // K
  double p_reg = 0.0;            // Pa, regulator pressure
  double T_reg_out = 0.0;        // K, regulator outlet temperature
  double ramp_rate = 0.0;        // MPa/min
  double flow_target = 0.0;      // g/s
  double tolerance = 10.0;       // %
  double h_out = 0.0;            // W/(m^2 K), one outer coefficient for every wall
  double rho_ref = 0.0;          // kg/m^3
  double estimated_mass = 0.0;   // kg
  double output_interval = 1.0;  // s
  double next_output = 1.0;      // s
  double summed_flow = 0.0;      // kg/s, this step
  double avg_flow = 0.0;         // kg/s
  long avg_count = 0;
  int last_tank_comp = 0;  // most recently visited tank component, 0 before any
  DefuelingRun running = DefuelingRun::kNotStarted;
  double max_sim_time = 0.0;  // s, guard against runs that can never reach the stop criterion

  // Inner heat-transfer model of the tanks chosen in the run configuration (design by default).
  HeatTransferOptions heat{};
};

}  // namespace tavrin
