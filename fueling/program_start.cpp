// Start-up shared by the fueling programs.
#include "fueling/program_start.h"

#include <cstdio>

#include "common/property_grids.h"
#include "common/run_config.h"

namespace tavrin {

bool read_fill_sheet(FillState& s) {
  // Apply runs only after a successful load, so a missing sheet leaves the freshly reset values
  // unapplied.
  reset_parameter_sheet(s.sheet, kFuelingSheet);
  if (!load_parameter_sheet(s.sheet, s.config.sheet_path, kFuelingSheet)) return false;
  apply_parameter_sheet(s.sheet, kFuelingSheet);
  return true;
}

bool start_fill_program(FillState& s) {
  // The loading status is written before the sheet is read, so it is set even when the sheet turns
  // out to be missing.
  write_status(s.config.status_path, kStatusLoading);
  if (read_fill_sheet(s)) return true;
  // The message names the configured sheet path.
  std::fputs(sheet_not_found_message(s.config.sheet_path).c_str(), s.console);
  std::fflush(s.console);
  return false;
}

void load_fill_properties(FillState& s) {
  // The transport tables are built from the grids just loaded, so this order must hold.
  load_property_grids(s.props, s.config.grid_dir);
  init_transport_tables(s.props);
}

}  // namespace tavrin
