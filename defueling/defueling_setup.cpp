/*
 * Implements the pure set-up rules of a defueling run. The sheet reader uses the first two to
 * decode control rows 21 and 23; defueling_setup uses the rest to fix the reference pressure,
 * output spacing, time step and tolerance.
 */
#include "defueling/defueling_setup.h"

#include <cmath>

namespace tavrin {

int stop_criterion_code(double value) {
  for (int code = 0; code <= 4; ++code) {
    // Example: 2.0004 gives code 2; 2.5 or 7 gives 0.
    if (std::fabs(value - static_cast<double>(code)) < 0.001) return code;
  }
  return 0;
}

bool selects_flow_control(double control_selector) {
  // Negated, so a NaN selector counts as flow control.
  return !(control_selector < 0.001);
}

double reference_pressure_for_criterion(int code) {
  if (code == 3) return 50.0e6;
  if (code == 4) return 35.0e6;
  return 70.0e6;
}

double output_interval(double flow_target_gps, double ramp_rate_mpa_min, double estimated_mass_kg) {
  if (flow_target_gps > 0.0) {
    const double t_e = estimated_mass_kg * 1000.0 / flow_target_gps;
    if (t_e <= 3000.0) return 1.0;
    if (t_e <= 10000.0) return 5.0;
    return 10.0;
  }
  if (ramp_rate_mpa_min < 0.5) return 10.0;
  if (ramp_rate_mpa_min < 1.0) return 5.0;
  return 1.0;
}

StepChoice time_step_and_tolerance(double ramp_rate_mpa_min, double flow_target_gps) {
  StepChoice choice{0.05, 10.0};
  // Tested first, so a fast ramp never tightens the tolerance; under flow control the ramp rate is
  // -1 and only the flow branch can fire.
  if (ramp_rate_mpa_min > 5.0) {
    choice.dt = 0.025;
  } else if (flow_target_gps > 10.0) {
    choice.dt = 0.025;
    choice.tolerance = 1.0;
  }
  return choice;
}

}  // namespace tavrin
