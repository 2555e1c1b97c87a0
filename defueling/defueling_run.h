// One defueling simulation: every tank and pipe element is held at a regulator pressure that falls at a
// ramp rate (given, or searched so that the summed discharge meets a flow target) until the largest
// tank quantity chosen by the stop criterion falls to the end value.
#pragma once

#include <cstdio>
#include <string>

#include "defueling/defueling_state.h"

namespace tavrin {

// Set-up of a run from the inputs and network in `s`: time step, reference density, initial element and
// tank records with their walls, the outer coefficient, the estimated initial mass, the output interval
// and the search tolerance. Does not touch any file.
void defueling_setup(DefuelingState& s);

// One time step (property refresh, flow search, tanks and lines, averaged flow, stop test).
// Returns true when a result row is due (output time reached, or the run stopped in this step).
// Throws DefuelingStop when an iteration fails or the run cannot reach its stop criterion.
bool defueling_step(DefuelingState& s);

// Flow control: the ramp rate (MPa/min) at which the tanks, each advanced one trial step from its
// present state, discharge the flow target within the tolerance. Every trial is undone, so the tank
// records and walls are left as they were. Throws DefuelingStop when the secant does not converge.
void ramp_rate_search(DefuelingState& s);

// The whole run: set-up, result header and first row, time loop with a row at each output time and in
// the stopping step, progress lines on `console`. On a DefuelingStop the partial result file is removed
// before the exception is passed on, so no incomplete file is left behind. A result file that cannot
// be opened is an InputError.
void defueling_run(DefuelingState& s, const std::string& result_path, std::FILE* console);

}  // namespace tavrin
