// Replay of a measured station log: one fill run whose station follows the log instead of the
// pressure ramp and the precooling temperature, ended by the sheet's fill-end rule or the end of the
// log, with no ramp-rate search.
#pragma once

#include "fueling/fill_state.h"
#include "fueling/station_log.h"

namespace tavrin {

// What ended a replay.
enum class ReplayEnd {
  kRunning,  // not ended yet
  kFillEnd,  // the sheet's fill-end rule was met
  kLogEnd,   // the log ended first
};

// Text of an end rule for the console and the result files: "fill-end rule" or "end of log".
const char* replay_end_text(ReplayEnd end);

// Start of a replay: fill target, network set-up (the tanks' initial state), and the log attached
// as the station's source. The log must come from read_station_log.
void replay_setup(FillState& s, StationLog& log);

// One time step of a replay: the network step with the station at the log's state, the peak-flow
// sample, the running results, the fill-end test and the end-of-log test, the one-second window.
// Returns kRunning, or the rule that ends the run at this step (the fill-end rule first when both
// hold); then run_flag is RunFlag::kEnding.
ReplayEnd replay_step(FillState& s);

// End of a replay: the time mean of tank 1's injector velocity and the smallest last injector
// velocity over the tanks.
void replay_finish(FillState& s);

// The whole replay with its result files (time series while it runs; summary and record at the
// end): returns the rule that ended it. Throws RunStop (with the partial time series removed) when
// a file cannot be written or a tank update fails.
ReplayEnd replay_run(FillState& s, StationLog& log);

}  // namespace tavrin
