// Program driver of the fueling simulator: start-up, the sweep over the precooling temperature,
// the status file sequence and the console status screen.
#pragma once

#include "fueling/fill_state.h"

namespace tavrin {

// Signature of the fill run that the driver calls once per pass of its run loop.
using FillRunFn = void (*)(FillState&);

// The inputs of config.sheet_path and config.grid_dir loaded as the driver loads them, without its
// input checks, status file and screens (benchmarks, the training run of the profile-guided build):
// sheet, network, grids and tables, and the search state at the first sweep point at the sheet's
// initial ramp rate. Returns false when the sheet cannot be read; other input errors throw
// InputError.
bool load_fill_inputs(FillState& s);

// Program driver: start-up (run configuration, status "0", parameter sheet, grids and tables,
// status "-1"), the sweep over the precooling temperature with fill_run called until
// search_done is set at each point, status "1". Returns the exit status: 0 after a complete sweep,
// kExitPointsWithoutAnswer when the sweep finished but the search of a point found no answer,
// kExitSheetMissing (-1) when the sheet cannot be found. Other input errors throw InputError.
int run_optimal(FillState& s, int argc, char** argv, FillRunFn fill_run);

// The sweep loop alone (inputs already loaded): runs every sweep point with fill_run. Throws
// InputError for a zero or negative sweep_step when at least one point would run.
void run_sweep(FillState& s, FillRunFn fill_run);

// Resets the search state at the start of a sweep point (the search memory aprr_prev and the
// stored residuals are kept).
void reset_sweep_point(FillState& s);

// Exit status of a sweep that finished with at least one point without an answer.
inline constexpr int kExitPointsWithoutAnswer = 4;

// Ends a sweep point whose search found no answer: status screen with the results found, the
// point's message on s.errors, removal of any result files of the point, count of such points.
void end_point_without_answer(FillState& s);

// Clears the console (ANSI sequence, only when it is a terminal) and prints the status screen of
// search stage `stage`: the ramp rates of the stages before it, "--" for it and the stages after it
// (the initial form is that of the APRRstandard stage).
void print_status_screen(FillState& s, SearchStage stage);

}  // namespace tavrin
