// Sub-steps of a line component whose small elements the explicit step of the flow path would
// overrun.
#pragma once

#include "fueling/fill_state.h"

namespace tavrin {

// The mass an element passes through its two faces in one (sub-)step is kept to this fraction of
// its gas.
inline constexpr double kLineThroughputLimit = 0.25;
inline constexpr int kMaxLineSubsteps = 1000;  // more than this stops the run (input at fault)

// After the branch flows of every line: the number of sub-steps line component c needs in this
// step (the caller keeps it in substeps); 1 where the element with the largest throughput passes at
// most kLineThroughputLimit of its gas through its faces in one step. Throws RunStop naming the
// element, its sheet rows and the flow coefficients of the fittings around it when more than
// kMaxLineSubsteps would be needed.
int line_substeps_needed(FillState& s, int c);
// The balance of line component c in n sub-steps of dt / n: in each, the flows into and out of the
// line follow from its end fitting's current state (its neighbours held at their start-of-step
// state), then the element balances, temperatures and pressures. Leaves the elements in their end
// state, the step's flows as their means over the sub-steps (outflow, branch flows, and the inflow
// of the station or the parent with its outflow), and the end fitting's enthalpy as the mean of
// the gas that left. line_element_balances must then not be called for c in this step.
void line_substeps(FillState& s, int c, int n);

}  // namespace tavrin
