// A measured station log: the station outlet pressure and delivered gas temperature over time,
// which a replay feeds to the fill in place of the pressure ramp and the precooling temperature.
//
// File format (CSV): one header line of column titles, then one row per sample: time [s],
// station outlet pressure [MPa], gas temperature [degC], and any further columns, which are not
// read. Times start at 0 and increase strictly; between samples the station state is linear in
// time. The property grids cover 0 to 100 MPa and 200 to 500 K; beyond them the look-ups extrapolate,
// as in a ramp fill.
#pragma once

#include <cstddef>
#include <istream>
#include <string>
#include <vector>

#include "fueling/fill_run.h"

namespace tavrin {

// Longest log, s: the longest fill the simulator runs.
inline constexpr double kMaxLogTime = kMaxFillTime;

// Station state at one time: pressure in Pa, temperature in K.
struct StationPoint {
  double p = 0.0;
  double T = 0.0;
};

// One logged quantity as a piecewise-linear function of time. Samples that lie exactly on the line
// through their neighbours (equal slopes before and after) are dropped, so a straight stretch is one
// segment however many rows it spans: its values are then start + slope * (t - start time), the same
// arithmetic as a ramp.
struct LogSeries {
  std::vector<double> time;   // s, breakpoints
  std::vector<double> value;  // value at each breakpoint
  std::vector<double> slope;  // per second, of segment i (from breakpoint i to i + 1)
  std::size_t cursor = 0;     // segment of the last look-up
};

struct StationLog {
  std::string source;               // file name used in messages
  std::vector<double> time;         // s, time[0] = 0, strictly increasing
  std::vector<double> pressure;     // Pa
  std::vector<double> temperature;  // K
  std::vector<int> line;            // file line of each row
  LogSeries p_series;               // pressure, Pa
  LogSeries T_series;               // temperature, K
};

// Reads a station log from a stream named `source` in messages. The first row's pressure must not be
// below initial_pressure (Pa), the tanks' initial pressure. Throws InputError naming source and line
// for: no header, fewer than three columns in a row, a value that is not a finite number, a first time
// other than 0, a time not after the one before, a pressure not above 0 or a temperature not above
// absolute zero, a log longer than kMaxLogTime, fewer than two rows, and a start pressure below the
// initial pressure.
StationLog read_station_log(std::istream& in, const std::string& source, double initial_pressure);

// Opens `path` and reads it with read_station_log. Throws InputError when it cannot be opened.
StationLog load_station_log(const std::string& path, double initial_pressure);

// Builds a series from samples (at least two, times strictly increasing).
LogSeries make_log_series(const std::vector<double>& time, const std::vector<double>& value);

// Index of the segment holding time t (s): time[i] <= t < time[i + 1], clamped to the first and
// last segments. Moves the cursor forward from the last look-up, so a run costs O(rows) in all.
inline std::size_t log_series_segment(LogSeries& s, double t) {
  const std::size_t last_segment = s.slope.size() - 1;
  std::size_t i = s.cursor;
  if (i > last_segment || t < s.time[i]) i = 0;  // a new run starts again from the first sample
  while (i < last_segment && t >= s.time[i + 1]) ++i;
  s.cursor = i;
  return i;
}

// Value at time t (s), linear between breakpoints; after the last sample the last value holds.
inline double log_series_at(LogSeries& s, double t) {
  if (t >= s.time.back()) return s.value.back();
  const std::size_t i = log_series_segment(s, t);
  return s.value[i] + s.slope[i] * (t - s.time[i]);
}

// Station pressure (Pa) and temperature (K) at time t (s).
inline StationPoint station_log_at(StationLog& log, double t) {
  return {log_series_at(log.p_series, t), log_series_at(log.T_series, t)};
}

// Pressure ramp rate of the log at time t, MPa/min: the slope of the pressure segment holding t.
inline double station_log_ramp_rate(StationLog& log, double t) {
  return log.p_series.slope[log_series_segment(log.p_series, t)] * 1.0e-6 * 60.0;
}

// Time of the last sample, s.
inline double station_log_end(const StationLog& log) {
  return log.time.back();
}

}  // namespace tavrin
