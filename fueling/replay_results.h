// Result files of a replay: the time series in the fueling format, a summary of the peaks, the end
// state and the mass-averaged temperature, and a one-line record with the rule that ended the run.
// Their names are those of fueling/result_files.h, with the log's name for the precooling
// temperature, which a replay does not have.
#pragma once

#include "fueling/fill_state.h"
#include "fueling/replay_run.h"
#include "fueling/station_log.h"

namespace tavrin {

// At the start of the replay: output interval from the log's length, next row and progress times,
// the mass-averaged temperature restarted, and the time series created with its header and initial
// row. Throws RunStop naming the path when the file cannot be created.
void replay_open_series(FillState& s, StationLog& log);

// At the end of every step: the progress line every simulated second and a time-series row at each
// output interval; the "APRR[MPa/min]" column holds the log's pressure ramp rate at that time.
void replay_output_step(FillState& s, StationLog& log);

// After the time loop: the final row, the console line naming the rule that ended the run, the
// summary and the record. Throws RunStop naming the path when a file cannot be written; no result
// file of the replay is then left behind.
void replay_close_results(FillState& s, StationLog& log, ReplayEnd end);

// Closes and removes a time series left open by a replay that is stopped before its end.
void replay_abandon_series(FillState& s, const StationLog& log);

}  // namespace tavrin
