// Program driver of tavrin_replay: the fueling inputs, the station log, one replay run.
#pragma once

#include "fueling/fill_state.h"

namespace tavrin {

// Usage line printed when the arguments are wrong.
inline constexpr const char* kReplayUsage = "usage: tavrin_replay RUNCONFIG STATIONLOG";

// Start-up as in the fueling simulator (run configuration, status "0", parameter sheet, network
// checks), then the station log (checked before the grids are loaded and before any result file is
// made), grids and tables, status "-1", the replay with its result files, status "1". Returns the
// exit status: 0 after a complete replay, kExitSheetMissing (-1) when the sheet cannot be found.
// Bad arguments, a bad sheet or a bad log throw InputError.
int run_replay(FillState& s, int argc, char** argv);

}  // namespace tavrin
