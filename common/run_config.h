// Simulation inputs shared by both simulators: the run-configuration file, the status file and the
// parameter sheet with the network tables derived from it.
#pragma once

#include <array>
#include <cstddef>
#include <istream>
#include <string>

#include "common/heat_transfer.h"
#include "common/input_error.h"

namespace tavrin {

// ---------------------------------------------------------------------------------------------
// Run configuration
// ---------------------------------------------------------------------------------------------

// Longest entry of the run-configuration file, characters.
inline constexpr std::size_t kMaxConfigLine = 2999;
// Longest path built from an entry (entry alone or entry plus an appended file name), characters.
inline constexpr std::size_t kMaxPathLength = 511;

// The seven entries of the run-configuration file, in file order.
struct RunConfig {
  std::string grid_dir;        // 1: prefix of the grid files; file names are appended directly
  std::string sheet_path;      // 2: parameter sheet
  std::string unused_line3;    // 3: read, used by neither simulator
  std::string result_path;     // 4: result file of the defueling simulator
  std::string status_path;     // 5: status file
  std::string series_prefix;   // 6: prefix of the fueling time-series file name
  std::string summary_prefix;  // 7: prefix of the fueling summary file names
  // Optional eighth line "heat_transfer fill=... discharge=..." (common/heat_transfer.h); without it
  // the engines run their built-in inner heat-transfer models.
  HeatTransferOptions heat;

  std::string source;               // name of the file the entries came from
  std::array<int, 8> entry_line{};  // entry_line[i]: file line number of entry i (1..7)
};

// Path of the run-configuration file: the first argument if there is one, else "Inf.txt".
std::string run_config_path(int argc, char** argv);

// Reads the seven entries from a stream. Entry 1 is the text of the first line (an empty first
// line ends the read); before each further entry all white space is skipped, so blank lines and
// leading blanks are dropped, trailing blanks kept. A CR before a line end is dropped.
// Throws InputError on fewer than seven entries or an entry longer than kMaxConfigLine, and when
// a path built from entries 1, 2 or 5 would exceed kMaxPathLength. The first non-blank line after
// the entries is read as the heat-transfer options when it starts with the word heat_transfer
// (parse_heat_transfer_line); other text after the entries is ignored.
RunConfig read_run_config(std::istream& in, const std::string& source);

// Opens run_config_path(argc, argv) and reads it. Throws InputError when it cannot be opened.
RunConfig load_run_config(int argc, char** argv);

// Throws InputError when entry (1..7) of cfg plus `appended` characters would not fit in
// kMaxPathLength; used by the Parts that build a path from an entry (e.g. the result prefixes).
void check_path_fits(const RunConfig& cfg, int entry, std::size_t appended);

// Status codes written to the status file.
inline constexpr int kStatusLoading = 0;   // configuration read, inputs being loaded
inline constexpr int kStatusRunning = -1;  // inputs loaded, simulation running
inline constexpr int kStatusFinished = 1;  // simulation finished

// Truncates the status file and writes the code ("0", "-1" or "1") without a line end.
// Throws InputError when the file cannot be written.
void write_status(const std::string& path, int code);

// ---------------------------------------------------------------------------------------------
// Parameter sheet
// ---------------------------------------------------------------------------------------------

// One data line of the sheet: slots 1..10 hold its ten numbers in order; slot 0 and 11..29 unused.
struct ParamRow {
  std::array<double, 30> slot{};

  double value() const { return slot[1]; }
  double param_id() const { return slot[2]; }
  double component() const { return slot[3]; }
  double element() const { return slot[4]; }
  double child_count() const { return slot[8]; }
  double parent_component() const { return slot[9]; }
};

// Table capacities. Elements 0..255 (0 is the station), parameter ids 0..100, components 1..99,
// tanks 1..49, children per component at most 29.
inline constexpr int kMaxElement = 255;
inline constexpr int kMaxParamId = 100;
inline constexpr int kMaxComponent = 99;
inline constexpr int kMaxTanks = 49;
inline constexpr int kMaxChildren = 29;
// Data rows the storage holds (row 0 is reserved for the header).
inline constexpr int kSheetRowCapacity = 19999;
// Row limits of the two simulators.
inline constexpr int kFuelingSheetRows = 9999;
inline constexpr int kDefuelingSheetRows = 19999;
// First component line (rows 1..24 are scalar run parameters).
inline constexpr int kFirstComponentRow = 25;
// initial_pressure when no id-2 line is lower, Pa (100 MPa).
inline constexpr double kMaxInitialPressure = 1.0e8;

// How a simulator reads and applies the sheet.
struct SheetOptions {
  int max_rows = kFuelingSheetRows;      // more data rows than this is an input error
  bool preset_first_tank_number = true;  // tank_numbers[1] = 1 before reading (fueling)
  bool take_fueling_scalars = true;      // rows 1..19 give the fueling scalar run parameters
};
inline constexpr SheetOptions kFuelingSheet{kFuelingSheetRows, true, true};
// The defueling simulator reads rows 20..24 and the initial tank temperatures itself.
inline constexpr SheetOptions kDefuelingSheet{kDefuelingSheetRows, false, false};

// The parameter sheet, as rows and as the tables derived from it. About 5 MB: embed it in a
// heap-allocated simulation state (tests: std::make_unique<ParameterSheet>()).
struct ParameterSheet {
  std::array<ParamRow, kSheetRowCapacity + 1> param_rows{};  // rows 1..nrows
  int nrows = 0;                                             // data rows read
  std::array<int, kSheetRowCapacity + 1> row_line{};         // file line number of each row

  // param_table[e][id]: parameter id of element e, zero where no line sets it.
  std::array<std::array<double, kMaxParamId + 1>, kMaxElement + 1> param_table{};
  std::array<int, kMaxElement + 1> elem_component{};
  std::array<bool, kMaxElement + 1> elem_is_vessel{};
  std::array<bool, kMaxElement + 1> elem_is_line{};
  std::array<bool, kMaxComponent + 1> comp_is_tank{};
  std::array<int, kMaxComponent + 1> comp_first_elem{};
  std::array<int, kMaxComponent + 1> comp_last_elem{};
  std::array<int, kMaxComponent + 1> child_count{};
  std::array<int, kMaxComponent + 1> parent_component{};
  std::array<int, kMaxTanks + 1> tank_numbers{};  // entries 1..ntank_numbers
  int ntank_numbers = 0;                          // id-100 lines applied
  int receptacle_component = 0;
  int ncomp = 0;
  int ntank_comps = 0;
  double initial_pressure = kMaxInitialPressure;  // Pa

  // Scalar run parameters of the fueling simulator (rows 1..19).
  double ambient_temp = 0.0;          // row 1, degC
  double soc_reference_mode = 0.0;    // row 3, code 0, 2, 3, 4
  double fill_target = 0.0;           // row 4, MPa (mode 0) or % SOC
  bool end_on_hottest_tank = false;   // row 5: value > 0
  double sweep_start = 0.0;           // row 7, degC
  double sweep_end = 0.0;             // row 8, degC
  double sweep_step = 0.0;            // row 9, degC
  double aprr_lower_bound = 0.0;      // row 10, MPa/min; replaced by an id-26 line
  double aprr_initial = 0.0;          // row 11, MPa/min
  double target_temp = 0.0;           // row 12, degC
  double initial_temp_rule = 0.0;     // row 13, code
  double allowable_peak_flow = 0.0;   // row 14, kg/s
  double hose_pressure_limit = 0.0;   // row 15, MPa
  double precool_ramp = 0.0;          // row 16, flag (1 = ramp)
  double initial_temp_offset = 0.0;   // row 17, K
  int valve_model = 0;                // row 18, integer part of value + 0.001
  double nominal_end_pressure = 0.0;  // row 19, MPa

  // Value of data row r (1..nrows), as a shorthand for param_rows[r].value().
  double row_value(int r) const { return param_rows[static_cast<std::size_t>(r)].value(); }
};

// End fittings carry their flow coefficient in id 23, 24, 27 or 28; in both simulators their own
// geometry is fixed, whatever ids 3 to 5 say.
inline constexpr double kFittingInnerDiameter = 0.006;  // m
inline constexpr double kFittingOuterDiameter = 0.007;  // m
inline constexpr double kFittingLength = 5.0;           // m

inline bool is_end_fitting(const ParameterSheet& sheet, int e) {
  const auto& id = sheet.param_table[static_cast<std::size_t>(e)];
  return id[23] > 0.0 || id[24] > 0.0 || id[27] > 0.0 || id[28] > 0.0;
}

// The console line for a sheet that cannot be opened (exact text, with its line end); main
// prints it on standard output and exits with kExitSheetMissing.
std::string sheet_not_found_message(const std::string& sheet_path);
inline constexpr int kExitSheetMissing = -1;

// Clears every field derived from the sheet and, with opts.preset_first_tank_number, sets
// tank_numbers[1] = 1. Called by the readers before the first row.
void reset_parameter_sheet(ParameterSheet& sheet, const SheetOptions& opts = kFuelingSheet);

// Reads a sheet from a stream: a header line, then data lines of two comma-terminated text fields
// and ten comma-separated numbers. Applies the per-line effects of reading (child_count,
// parent_component, comp_is_tank, ncomp), then counts ntank_comps and computes initial_pressure.
// Blank lines (also before the header) are skipped; a CR before a line end is dropped. Throws
// InputError for a line that does not have exactly ten numbers or holds a non-numeric entry, for
// fewer than 25 or more than opts.max_rows data lines, and for component, element or parameter
// numbers beyond the tables.
void read_parameter_sheet(ParameterSheet& sheet, std::istream& in, const std::string& source,
                          const SheetOptions& opts = kFuelingSheet);

// Opens the sheet and reads it. Returns false (and changes nothing) when it cannot be opened;
// other input errors throw InputError.
bool load_parameter_sheet(ParameterSheet& sheet, const std::string& sheet_path,
                          const SheetOptions& opts = kFuelingSheet);

// Derives param_table, the element and component tables, tank_numbers, receptacle_component,
// aprr_lower_bound and (with opts.take_fueling_scalars) the scalar parameters of rows 1..19 from
// the rows read. Expects rows that read_parameter_sheet has checked (table limits, at most 49
// tank numbers, at least 25 rows).
void apply_parameter_sheet(ParameterSheet& sheet, const SheetOptions& opts = kFuelingSheet);

}  // namespace tavrin
