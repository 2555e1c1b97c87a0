// Fill run time loop: start sequence, the sub-steps of a time step in their order, the running
// results and the end of a run.
#include "fueling/fill_run.h"

#include <cstdio>
#include <string>

#include "common/run_program.h"
#include "fueling/fill_network.h"
#include "fueling/fill_results.h"
#include "fueling/flow_path.h"
#include "fueling/ramp_search.h"
#include "fueling/run_context.h"

namespace tavrin {

void update_running_results(FillState& s) {
  double coldest_T = 1.0e6;  // K, compared afresh in every step
  for (int k = 1; k <= s.ntanks; ++k) {
    const int e = s.tank_elem[static_cast<std::size_t>(k)];
    const ElementState& el = s.elem[static_cast<std::size_t>(e)];
    const int number = s.sheet.tank_numbers[static_cast<std::size_t>(k)];
    if (el.SOC > s.max_tank_soc) {
      s.max_tank_soc = el.SOC;
      s.max_tank_soc_tank = number;
    }
    if (el.T > s.max_tank_T) {
      s.max_tank_T = el.T;
      s.max_tank_T_tank = number;
      s.max_tank_T_elem = e;
      s.hottest_tank = k;
    }
    if (el.T < coldest_T) {
      coldest_T = el.T;
      s.coldest_tank = k;
      s.coldest_elem = e;
    }
    if (el.p > s.max_tank_p) {
      s.max_tank_p = el.p;
      s.max_tank_p_tank = number;
    }
  }
}

namespace {

[[noreturn]] void stop_run(const FillState& s, const char* fmt, double a, double b) {
  char text[300];
  std::snprintf(text, sizeof text, fmt, a, b);
  throw RunStop(run_context(s) + text);
}

void time_loop(FillState& s, double max_fill_time) {
  while (s.run_flag == RunFlag::kRunning) {
    // 1-5, 7: time, station, start-of-step copies, losses, station flow, every component.
    network_step(s);
    // 6: the peak station flow is sampled once per simulated second of steps.
    if (s.mean_outflow[0] > s.peak_station_flow && s.step % kPeakSampleSteps == 0) {
      s.peak_station_flow = s.mean_outflow[0];
    }
    // 8: running results over the tanks.
    update_running_results(s);
    // 9: fill-end test and search update.
    search_step(s);
    // 10: a new one-second window begins each time t passes a whole second.
    if (s.t >= s.next_second) {
      s.window_steps = 0;
      s.next_second += 1.0;
    }
    output_step(s);
    if (s.run_flag == RunFlag::kRunning && s.t > max_fill_time) {
      stop_run(s,
               ": the fill did not end within %g s of simulated time at the ramp rate %.6g MPa/min; the "
               "ramp rate cannot complete the fill",
               max_fill_time, s.aprr);
    }
  }
}

}  // namespace

void fill_run(FillState& s) {
  fill_run_with_limit(s, kMaxFillTime);
}

void fill_run_with_limit(FillState& s, double max_fill_time) {
  if (s.run_count > kMaxFillRuns) {
    stop_run(s, ": the ramp-rate search has not finished after %.0f fill runs (last ramp rate %.6g MPa/min)",
             static_cast<double>(kMaxFillRuns), s.aprr);
  }
  setup_fill_target(s);
  fill_run_setup(s);
  try {
    open_time_series(s);
    s.run_flag = RunFlag::kRunning;
    time_loop(s, max_fill_time);

    // End of the run: time mean of tank 1's injector velocity, smallest last injector velocity.
    s.mean_injector_velocity = s.mean_injector_velocity / static_cast<double>(s.step);
    s.end_injector_velocity = 1.0e6;
    for (int k = 1; k <= s.ntanks; ++k) {
      const double v = s.tank[static_cast<std::size_t>(k)].injector_velocity;
      if (v < s.end_injector_velocity) s.end_injector_velocity = v;
    }
    close_results(s);
  } catch (...) {
    // A stopped run leaves no time series that could pass for a complete one.
    abandon_time_series(s);
    throw;
  }
  finish_run(s);
}

}  // namespace tavrin
