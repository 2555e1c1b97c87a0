// Set-up rules of a defueling run: how the sheet's control rows are read and how the run chooses its
// reference density, time step, search tolerance and output interval. Pure functions, so each rule can be
// checked on its own.
#pragma once

namespace tavrin {

// Stop criterion code 0..4 from sheet row 23: the first integer 0..4 that lies closer than 0.001 to the
// value; any other value gives code 0 (gas pressure).
int stop_criterion_code(double value);

// True when sheet row 21 selects flow control: a value below 0.001 selects ramp-rate control.
bool selects_flow_control(double control_selector);

// Nominal working pressure (Pa) whose density at 15 degC is the SOC reference: 70 MPa for codes 0-2,
// 50 MPa for code 3, 35 MPa for code 4.
double reference_pressure_for_criterion(int code);

// Result row spacing (s). Under flow control (flow target > 0 g/s) the estimated discharge time
// t_e = mass * 1000 / target decides: t_e <= 3000 s -> 1 s, <= 10000 s -> 5 s, above -> 10 s.
// Otherwise the ramp rate (MPa/min) decides: below 0.5 -> 10 s, below 1.0 -> 5 s, else 1 s.
double output_interval(double flow_target_gps, double ramp_rate_mpa_min, double estimated_mass_kg);

// Time step (s) and flow-search tolerance (%) of a run. A fast ramp (> 5 MPa/min) or a large flow target
// (> 10 g/s) needs the finer step 0.025 s; the large flow target also tightens the tolerance to 1 %.
// The quantity not selected by the control rows is -1 and so never triggers its branch.
struct StepChoice {
  double dt;         // s
  double tolerance;  // %
};
StepChoice time_step_and_tolerance(double ramp_rate_mpa_min, double flow_target_gps);

}  // namespace tavrin
