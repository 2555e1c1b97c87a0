// The fill run time loop of the fueling simulator: one complete fill at the ramp rate aprr, from
// the initial state to the step in which the fill-end test passes.
#pragma once

#include "fueling/fill_state.h"

namespace tavrin {

// Longest simulated fill, s. A fill that has not ended by then cannot be completed at its ramp
// rate (for example a ramp rate of 0 or a flow path without flow); the sweep stops.
inline constexpr double kMaxFillTime = 36000.0;

// Most fill runs at one sweep point; a search that needs more does not converge.
inline constexpr int kMaxFillRuns = 200;

// Running results of a step over the tanks (strict comparisons, so a later tank must exceed the
// current best): largest SOC, hottest tank, coldest tank of the step, largest pressure.
void update_running_results(FillState& s);

// One fill run: fill target and network set-up, the time loop (network step, peak-flow sample,
// running results, search step, one-second window, output), then the end-of-run injector
// velocities, the result files of the exporting run and the hand-over to the next run.
// Throws RunStop (with the partial time series removed) when a guard stops the sweep.
void fill_run(FillState& s);

// fill_run with another limit of the simulated fill time, s.
void fill_run_with_limit(FillState& s, double max_fill_time);

}  // namespace tavrin
