// Program driver of tavrin_replay.
#include "fueling/replay_driver.h"

#include <cstdio>
#include <string>

#include "common/temperatures.h"
#include "fueling/fill_network.h"
#include "fueling/program_start.h"
#include "fueling/replay_run.h"
#include "fueling/station_log.h"

namespace tavrin {

int run_replay(FillState& s, int argc, char** argv) {
  if (argc != 3) throw InputError(kReplayUsage);
  s.config = load_run_config(argc, argv);  // the first argument
  if (!start_fill_program(s)) return kExitSheetMissing;
  build_fill_network(s);
  // The log is checked in full before the grids are loaded and before any result file exists.
  StationLog log = load_station_log(argv[2], s.sheet.initial_pressure);
  load_fill_properties(s);

  // No sweep: the precooling temperature, which a replay does not use, is the log's first
  // temperature, so that messages naming it show the delivered temperature at the start.
  s.precool_temp = log.temperature.front() - kKelvinOffset;
  s.run_count = 1;
  s.export_run = false;
  write_status(s.config.status_path, kStatusRunning);

  std::fprintf(s.console, "Tamb: %.1f C\nPini: %.1f MPa\nStation log: %s (%zu rows, %.3f s)\n\n",
               s.sheet.ambient_temp, s.sheet.initial_pressure * 1.0e-6, log.source.c_str(), log.time.size(),
               station_log_end(log));
  std::fflush(s.console);
  replay_run(s, log);

  write_status(s.config.status_path, kStatusFinished);
  return 0;
}

}  // namespace tavrin
