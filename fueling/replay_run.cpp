// Replay time loop: the fueling network step with the station following a measured log, ended by
// the fill-end rule or the end of the log.
#include "fueling/replay_run.h"

#include "fueling/fill_network.h"
#include "fueling/fill_run.h"
#include "fueling/flow_path.h"
#include "fueling/ramp_search.h"
#include "fueling/replay_results.h"

namespace tavrin {

const char* replay_end_text(ReplayEnd end) {
  switch (end) {
    case ReplayEnd::kFillEnd:
      return "fill-end rule";
    case ReplayEnd::kLogEnd:
      return "end of log";
    case ReplayEnd::kRunning:
      break;
  }
  return "running";
}

void replay_setup(FillState& s, StationLog& log) {
  setup_fill_target(s);
  fill_run_setup(s);
  log.p_series.cursor = 0;
  log.T_series.cursor = 0;
  s.station_log = &log;
  s.run_flag = RunFlag::kRunning;
}

ReplayEnd replay_step(FillState& s) {
  // Time, station (from the log), start-of-step copies, losses, station flow, every component.
  network_step(s);
  // The peak station flow is sampled once per simulated second of steps, as in a ramp fill.
  if (s.mean_outflow[0] > s.peak_station_flow && s.step % kPeakSampleSteps == 0) {
    s.peak_station_flow = s.mean_outflow[0];
  }
  update_running_results(s);
  ReplayEnd end = ReplayEnd::kRunning;
  if (fill_end_test(s)) {
    end = ReplayEnd::kFillEnd;
  } else if (s.t >= station_log_end(*s.station_log) - 0.5 * s.dt) {
    // The step nearest the last sample is the last one: the run never outlasts its log.
    end = ReplayEnd::kLogEnd;
  }
  if (end != ReplayEnd::kRunning) s.run_flag = RunFlag::kEnding;
  // A new one-second window begins each time t passes a whole second.
  if (s.t >= s.next_second) {
    s.window_steps = 0;
    s.next_second += 1.0;
  }
  return end;
}

void replay_finish(FillState& s) {
  s.mean_injector_velocity = s.mean_injector_velocity / static_cast<double>(s.step);
  s.end_injector_velocity = 1.0e6;
  for (int k = 1; k <= s.ntanks; ++k) {
    const double v = s.tank[static_cast<std::size_t>(k)].injector_velocity;
    if (v < s.end_injector_velocity) s.end_injector_velocity = v;
  }
}

ReplayEnd replay_run(FillState& s, StationLog& log) {
  replay_setup(s, log);
  ReplayEnd end = ReplayEnd::kRunning;
  try {
    replay_open_series(s, log);
    while (end == ReplayEnd::kRunning) {
      end = replay_step(s);
      replay_output_step(s, log);
    }
    replay_finish(s);
    replay_close_results(s, log, end);
  } catch (...) {
    // A stopped replay leaves no time series that could pass for a complete one.
    replay_abandon_series(s, log);
    s.station_log = nullptr;
    throw;
  }
  s.station_log = nullptr;
  return end;
}

}  // namespace tavrin
