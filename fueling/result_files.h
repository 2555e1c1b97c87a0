// Result files of the fueling programs: their names, and creating and closing them.
//
// A sweep point of tavrin_optimal and a replay of tavrin_replay name their three files alike: the
// prefix of run-configuration line 6 (time series) or 7 (summary, line record), then the CHSS
// volume (L), the ambient temperature (degC), what tells the run apart and the initial pressure
// (MPa). A sweep point is told apart by its precooling temperature, a replay by the name of its log
// ("Log=" and the log's file name without folder and extension, characters other than letters,
// digits, '.', '_', '+' and '-' replaced by '_'):
//   time series  <series_prefix>CHSS%.1fL_Tamb=%.1fC_Tcool=%.1fC_Pini=%.1fMPa.csv
//   summary      <summary_prefix>t-final_CHSS%.1fL_Tamb=%.1fC_Tcool=%.1fC_Pini=%.1fMPa.csv
//   record       <summary_prefix>__t-final_CHSS%.1fL_Tamb=%.1fC_Tcool=%.1fC_Pini=%.1fMPa.dat
// and for a replay
//   time series  <series_prefix>CHSS%.1fL_Tamb=%.1fC_Log=<name>_Pini=%.1fMPa.csv
//   summary      <summary_prefix>replay_CHSS%.1fL_Tamb=%.1fC_Log=<name>_Pini=%.1fMPa.csv
//   record       <summary_prefix>__replay_CHSS%.1fL_Tamb=%.1fC_Log=<name>_Pini=%.1fMPa.dat
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

#include "common/run_program.h"
#include "fueling/fill_state.h"

namespace tavrin {

enum class ResultFile { kTimeSeries, kSummary, kLineRecord };

// Longest log name used in file names, characters.
inline constexpr std::size_t kMaxLogNameLength = 64;

// CHSS volume in L and initial pressure in MPa, as the file names and the files show them.
inline double chss_litres(const FillState& s) {
  return s.chss_volume * 1000.0;
}
inline double pini_mpa(const FillState& s) {
  return s.sheet.initial_pressure * 1.0e-6;
}

// Display number (sheet) of tank k.
inline int tank_number(const FillState& s, int k) {
  return s.sheet.tank_numbers[static_cast<std::size_t>(k)];
}

// Name of a result file of the current sweep point (see above).
std::string result_file_name(const FillState& s, ResultFile which);

// The log's name as used in result file names (see above).
std::string replay_log_name(const std::string& log_path);

// Name of a result file of the replay of `log` on the sheet of s (see above).
std::string replay_file_name(const FillState& s, const StationLog& log, ResultFile which);

// Creates (or replaces) a result file for writing. Throws RunStop naming the path when it cannot.
std::FILE* create_result_file(const std::string& path);

// Closes a result file; a write error or a failed close removes the file and throws RunStop naming
// the path.
void close_result_file(std::FILE* f, const std::string& path);

// Writes the summary (write_summary(FILE*)) and then the line record (write_record(FILE*)) of a run
// whose time series is complete at series_path. A run whose summary or record cannot be created or
// written leaves none of its files behind, so that no time series stands without its summary: the
// RunStop that names the path is passed on.
template <typename WriteSummary, typename WriteRecord>
void write_summary_and_record(const std::string& series_path, const std::string& summary_path,
                              const std::string& record_path, WriteSummary&& write_summary,
                              WriteRecord&& write_record) {
  bool summary_made = false;
  try {
    std::FILE* summary = create_result_file(summary_path);
    summary_made = true;
    write_summary(summary);
    close_result_file(summary, summary_path);
    std::FILE* record = create_result_file(record_path);
    write_record(record);
    close_result_file(record, record_path);
  } catch (const RunStop&) {
    std::remove(series_path.c_str());
    if (summary_made) std::remove(summary_path.c_str());
    throw;
  }
}

}  // namespace tavrin
