/*
 * Runs the defueling program from start to finish. It loads the configuration, then writes a
 * status marker to the status path before loading, while running and after finishing. Between the
 * markers it calls the sheet, grid and run stages in the order each stage needs.
 */
#include "defueling/defueling_driver.h"

#include "common/property_grids.h"
#include "common/run_config.h"
#include "defueling/defueling_run.h"
#include "defueling/defueling_sheet.h"

namespace tavrin {

int run_defueling_program(int argc, char** argv, DefuelingState& s, std::FILE* console) {
  const RunConfig cfg = load_run_config(argc, argv);
  write_status(cfg.status_path, kStatusLoading);
  // Copied before the run, so the inner heat-transfer model chosen in the configuration is in
  // place for every step.
  s.heat = cfg.heat;
  if (!load_parameter_sheet(s.sheet, cfg.sheet_path, kDefuelingSheet)) {
    std::fputs(sheet_not_found_message(cfg.sheet_path).c_str(), console);
    return kExitSheetMissing;
  }
  apply_parameter_sheet(s.sheet, kDefuelingSheet);
  // Must follow apply_parameter_sheet: it reads the network tables (components, elements, tank
  // flags) that the shared step fills.
  apply_defueling_sheet(s, cfg.sheet_path);
  load_property_grids(s.props, cfg.grid_dir);
  init_transport_tables(s.props);
  write_status(cfg.status_path, kStatusRunning);
  s.running = DefuelingRun::kRunning;
  defueling_run(s, cfg.result_path, console);
  write_status(cfg.status_path, kStatusFinished);
  return 0;
}

}  // namespace tavrin
