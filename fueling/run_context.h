// The sweep point and fill run that a stop message names.
#pragma once

#include <string>

namespace tavrin {

struct FillState;

// "Tprecool -40.0 C, fill run #7" for the current sweep point and run.
std::string run_context(const FillState& s);

}  // namespace tavrin
