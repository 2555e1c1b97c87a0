// The fueling simulator's exception for a run that cannot go on: a guard of the ramp-rate search
// or the fill loop, or a result file that cannot be written.
#pragma once

#include <stdexcept>
#include <string>

namespace tavrin {

struct FillState;

// Thrown when the sweep must stop: a fill run that passes the simulated-time limit, a sweep point
// that needs more fill runs than allowed, or a result file that cannot be created or written. The message
// names the sweep point and the run (or the file). main catches it, prints what() once on standard error and
// exits with a non-zero status.
struct RunStop : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// "Tprecool -40.0 C, fill run #7" for the current sweep point and run.
std::string run_context(const FillState& s);

}  // namespace tavrin
