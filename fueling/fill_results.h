// Result files of the fueling simulator: the time series written during the exporting run, the
// summary and the one-line record written after it, and the console progress lines of every run.
#pragma once

#include <cstdio>

#include "fueling/fill_state.h"

namespace tavrin {

// Whole seconds between time-series rows, chosen from the duration (s) of the previous run that
// ended with APRRoptimal set: 5 above 10000 s, 4 above 8000, 3 above 6000, 2 above 3000, else 1.
int output_interval_for(double prev_run_duration);

// Restarts the mass-averaged temperature with sample 0 = (0 kg/s, ambient temperature).
void mat_reset(FillState& s);

// Appends the sample (station flow m in kg/s, delivered-gas temperature T in degC) and updates
// mat = sum 1/2 (m_(i-1) + m_i) T_i / sum 1/2 (m_(i-1) + m_i) over the samples i >= 1.
void mat_add_sample(FillState& s, double m, double T_c);

// At the start of every run: output interval, next row time and next progress time; in the
// exporting run also creates the time-series file and writes its header and initial row.
// Throws RunStop naming the path when the file cannot be created.
void open_time_series(FillState& s);

// At the end of every time step: the progress line every simulated second (search runs) and, in
// the exporting run, a time-series row at each output interval.
void output_step(FillState& s);

// After the time loop of the exporting run: final row, console line, summary file and line
// record; sets search_done. Does nothing in a search run. Throws RunStop naming the path when a
// file cannot be created or written (no result of the sweep point is then left behind).
void close_results(FillState& s);

// Writes the time-series header and the initial row (time 0, the network's initial state) to
// s.series_file; the last column, "APRR[MPa/min]", holds aprr_column.
void write_series_header(FillState& s, double aprr_column);

// One time-series row at the current step to s.series_file; `first_fmt` formats the first seven
// columns (time with no decimals for regular rows, with three for the final row); the last column
// holds aprr_column.
void write_series_row(FillState& s, const char* first_fmt, double aprr_column);

// The "User input" section that ends a summary: the sheet values and set-up quantities the run
// was made with.
void write_user_input(const FillState& s, std::FILE* f);

// Fill progress P of the last step in percent of the end target, as the progress lines show it.
double progress_percent(const FillState& s);

// Closes and removes a time-series file left open by a run that is stopped before its end.
void abandon_time_series(FillState& s);

}  // namespace tavrin
