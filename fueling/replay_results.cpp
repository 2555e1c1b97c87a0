// Result files and console lines of a replay.
#include "fueling/replay_results.h"

#include <cstdio>
#include <string>

#include "common/run_program.h"
#include "common/temperatures.h"
#include "fueling/fill_results.h"
#include "fueling/result_files.h"

namespace tavrin {

namespace {

// One line of the summary with a value, and with the tank's display number when there are several
// tanks (as in the fueling summary).
void tank_line(const FillState& s, std::FILE* f, const char* title, double value, int number) {
  // With a single tank the tank-number field is dropped, so the line has two comma-separated
  // fields instead of three.
  if (s.ntanks == 1) {
    std::fprintf(f, "%s, %.3f\n", title, value);
  } else {
    std::fprintf(f, "%s, %.3f, Tank #%d\n", title, value, number);
  }
}

// Writes the two notes, then the peaks and end state (three lines per tank), then the user input;
// every value line is a title, a comma and the value.
void write_summary(const FillState& s, const StationLog& log, std::FILE* f, ReplayEnd end) {
  std::fputs("Note:\n", f);
  std::fputs(
      "Replay of a measured station log: the station pressure and gas temperature follow the log, linear "
      "in time between its samples; there is no ramp-rate search and no APRR result.\n",
      f);
  std::fputs(
      "The replay ends at the end of the log, or earlier in the step in which the fill-end rule of the "
      "sheet (SOC mode, fill target, deciding tank) is met.\n\n",
      f);
  std::fputs("Simulation results\n", f);
  std::fprintf(f, "Station log, %s\n", log.source.c_str());
  std::fprintf(f, "Log end [s], %.3f\n", station_log_end(log));
  std::fprintf(f, "End time [s], %.3f\n", s.t);
  std::fprintf(f, "Ended by, %s\n", replay_end_text(end));
  std::fprintf(f, "Peak mass flow rate [g/s], %.3f\n", 1000.0 * s.peak_station_flow);
  std::fprintf(f, "Ending hose press [MPa], %.3f\n", 1.0e-6 * s.station_p);
  std::fprintf(f, "Ending hose temp [degC], %.3f\n", s.station_T - kKelvinOffset);
  tank_line(s, f, "Maximum gas press [MPa]", 1.0e-6 * s.max_tank_p, s.max_tank_p_tank);
  tank_line(s, f, "Maximum gas temp [degC]", s.max_tank_T - kKelvinOffset, s.max_tank_T_tank);
  tank_line(s, f, "Maximum SOC [-]", s.max_tank_soc, s.max_tank_soc_tank);
  // Tanks are indexed from 1; tank_elem maps each tank to the element whose gas state is reported.
  for (int k = 1; k <= s.ntanks; ++k) {
    const ElementState& gas = s.elem[static_cast<std::size_t>(s.tank_elem[static_cast<std::size_t>(k)])];
    tank_line(s, f, "Ending gas press [MPa]", 1.0e-6 * gas.p, tank_number(s, k));
    tank_line(s, f, "Ending gas temp [degC]", gas.T - kKelvinOffset, tank_number(s, k));
    tank_line(s, f, "Ending SOC [-]", gas.SOC, tank_number(s, k));
  }
  std::fprintf(f, "MAT [degC], %.3f\n", s.mat);
  std::fprintf(f, "Maximum inejctor velocity [m/s], %.3f\n", s.max_injector_velocity);
  std::fprintf(f, "Ending inejctor velocity [m/s], %.3f\n", s.end_injector_velocity);
  // The average velocity line carries the first tank's number only when there are several tanks;
  // two blank lines then separate the user input.
  if (s.ntanks == 1) {
    std::fprintf(f, "Time-average inejctor velocity [m/s], %.3f\n\n\n", s.mean_injector_velocity);
  } else {
    std::fprintf(f, "Time-average inejctor velocity [m/s], %.3f, Tank #%d\n\n\n", s.mean_injector_velocity,
                 tank_number(s, 1));
  }
  write_user_input(s, f);
}

}  // namespace

void replay_open_series(FillState& s, StationLog& log) {
  // Rows as far apart as in a ramp fill of the same length.
  s.output_interval = output_interval_for(station_log_end(log));
  // Rows start one interval after t = 0 because the header call already writes the initial row;
  // the progress line first appears at 1 s.
  s.next_row_time = static_cast<double>(s.output_interval);
  s.next_progress_time = 1.0;
  mat_reset(s);
  s.series_file = create_result_file(replay_file_name(s, log, ResultFile::kTimeSeries));
  // The ramp-rate column of the initial row is the log's ramp rate at t = 0.
  write_series_header(s, station_log_ramp_rate(log, 0.0));
}

void replay_output_step(FillState& s, StationLog& log) {
  // Each crossing adds exactly 1 s, so with steps longer than a second the line prints at every
  // step until next_progress_time catches up with t (a 2.5 s step from t = 0 prints at 2.5 and
  // again at 5.0).
  if (s.t >= s.next_progress_time) {
    std::fprintf(s.console,
                 "\r******************* Replaying: %8.2f of %8.2f s, fill %6.2f %s *******************", s.t,
                 station_log_end(log), progress_percent(s), "%");
    std::fflush(s.console);
    s.next_progress_time += 1.0;
  }
  if (s.t >= s.next_row_time) {
    // Each written row also feeds a sample to the mass-averaged temperature, so that temperature
    // is sampled at the row spacing and not at every step.
    mat_add_sample(s, s.mean_outflow[0], s.station_T - kKelvinOffset);
    // Time is printed without decimals for interval rows, while the final row below keeps three
    // because the run can end between intervals.
    write_series_row(s, "%.0f,%.3f,%.3f,%.3f,%.3f,%.3f,%.3f", station_log_ramp_rate(log, s.t));
    s.next_row_time += static_cast<double>(s.output_interval);
  }
}

void replay_close_results(FillState& s, StationLog& log, ReplayEnd end) {
  // The final row is written whatever the end time and adds the last sample to the average before
  // MAT is reported.
  mat_add_sample(s, s.mean_outflow[0], s.station_T - kKelvinOffset);
  write_series_row(s, "%.3f,%.3f,%.3f,%.3f,%.3f,%.3f,%.3f", station_log_ramp_rate(log, s.t));
  const std::string series_path = replay_file_name(s, log, ResultFile::kTimeSeries);
  std::FILE* series = s.series_file;
  // series_file is cleared before the close, so replay_abandon_series does not close or remove the
  // file again if a later write stops the run.
  s.series_file = nullptr;
  close_result_file(series, series_path);

  if (end == ReplayEnd::kFillEnd) {
    std::fprintf(s.console,
                 "\nReplay ended by the fill-end rule at %.3f s (log ends at %.3f s; fill %.2f %% of the "
                 "target)\n",
                 s.t, station_log_end(log), progress_percent(s));
  } else {
    std::fprintf(s.console,
                 "\nReplay ended at the end of the log, %.3f s; the fill-end rule was not met (fill %.2f %% "
                 "of the target)\n",
                 s.t, progress_percent(s));
  }
  std::fflush(s.console);

  write_summary_and_record(
      series_path, replay_file_name(s, log, ResultFile::kSummary),
      replay_file_name(s, log, ResultFile::kLineRecord),
      [&](std::FILE* summary) { write_summary(s, log, summary, end); },
      [&](std::FILE* record) {
        // Tab-separated record: tank volume, ambient temperature, end time, MAT, initial pressure,
        // initial-temperature rule as an integer, and the word naming the ending rule.
        std::fprintf(record, "%.1f\t%.2f\t%.3f\t%.3f\t%.1f\t%d\t%s\n", chss_litres(s), s.sheet.ambient_temp,
                     s.t, s.mat, pini_mpa(s), static_cast<int>(s.sheet.initial_temp_rule),
                     end == ReplayEnd::kFillEnd ? "fill-end" : "log-end");
      });
}

void replay_abandon_series(FillState& s, const StationLog& log) {
  // Returns at once when no series is open, as after replay_close_results or before
  // replay_open_series, so extra calls do nothing.
  if (s.series_file == nullptr) return;
  std::fclose(s.series_file);
  s.series_file = nullptr;
  // The file is removed by its rebuilt name, which must still match the name used when it was
  // created.
  std::remove(replay_file_name(s, log, ResultFile::kTimeSeries).c_str());
}

}  // namespace tavrin
