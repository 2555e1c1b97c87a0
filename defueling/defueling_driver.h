// Program entry of the defueling simulator: start-up and status sequence around one defueling run.
#pragma once

#include <cstdio>

#include "defueling/defueling_state.h"

namespace tavrin {

// Reads the run configuration (argv[1], else "Inf.txt"), reports "0", reads and applies the sheet,
// loads the grids and tables, reports "-1", runs the simulation with progress lines on `console`,
// reports "1" and returns 0. A missing sheet prints its message on `console`, leaves "0" and returns
// -1. Input errors throw InputError, failures of the run DefuelingStop.
int run_defueling_program(int argc, char** argv, DefuelingState& s, std::FILE* console);

}  // namespace tavrin
