// Ramp-rate search of the fueling simulator: the fill target of a run, the fill-complete test at
// every time step, and the three searches (APRRstandard, APRRmfr, APRRhosepress) that choose the
// ramp rate of the next fill run from the end state of the last one.
#pragma once

#include "fueling/fill_state.h"

namespace tavrin {

// Stage tolerances of the bisection toward the floor, MPa/min.
inline constexpr double kStandardBisectTolerance = 0.01;
inline constexpr double kLimitBisectTolerance = 0.25;

// Throws InputError naming the sheet row unless soc_reference_mode is 0, 2, 3 or 4 (mode 1 would
// end every fill before its first step without moving the search). The driver checks it with the
// other sheet values, before the grids are loaded.
void check_soc_reference_mode(const FillState& s);

// Sets rho_ref, end_target, end_tolerance and target_soc from soc_reference_mode (0, 2, 3 or 4),
// fill_target and target_temp. Any other mode throws InputError naming the sheet row.
void setup_fill_target(FillState& s);

// Fill progress P of the current step: the highest tank pressure reached so far in MPa (mode 0),
// else the SOC (%) of the deciding tank (the hottest tank with end_on_hottest_tank, otherwise the
// coldest tank of the step).
double fill_progress(const FillState& s);

// Residuals at the end of a run: temperature W (degC), flow R (kg/s), hose pressure H (MPa).
double temperature_residual(const FillState& s);
double flow_residual(const FillState& s);
double hose_residual(const FillState& s);

// Fill-end test of the current step: stores the fill progress P and returns true when P is within
// the end tolerance of the end target.
bool fill_end_test(FillState& s);

// Search step at the end of every time step: forms the fill progress, and in the step in which
// the fill is complete runs the stage evaluation (while APRRoptimal is not set) and sets
// run_flag to RunFlag::kEnding.
void search_step(FillState& s);

// Stage evaluation on the end state of a complete run at ramp rate aprr: moves the search to the
// ramp rate of the next run, accepts results, and sets APRRoptimal and aprr_start when the search
// of the sweep point is finished. A secant step that leads to or below the floor (or to no finite
// ramp rate) steps to the floor instead; when a run at the floor still misses a limit the point
// ends without an answer (point_unanswered and point_message set, APRRoptimal left 0). In the
// APRRstandard stage, once the ramp rates that bracket the target are closer than 0.0005 MPa/min,
// the one whose fill stayed below the target (normally the lower) is accepted, with a note on the
// console; from the 40th run of a point on, that stage halves its bracket instead of making secant
// steps.
void evaluate_search(FillState& s);

// After the time loop: once APRRoptimal is set, the next run is the exporting run at APRRoptimal.
void finish_run(FillState& s);

}  // namespace tavrin
