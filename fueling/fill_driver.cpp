// Program driver of the fueling simulator: start-up, the sweep over the precooling temperature,
// the status file sequence and the console status screen.
#include "fueling/fill_driver.h"

#include <unistd.h>

#include <cstdio>
#include <string>

#include "fueling/fill_network.h"
#include "fueling/program_start.h"
#include "fueling/ramp_search.h"
#include "fueling/result_files.h"
#include "fueling/sweep_carry.h"

namespace tavrin {

namespace {

// The sweep includes its end point within 0.1 degC.
constexpr double kSweepTolerance = 0.1;

void check_sweep_step(const FillState& s) {
  const auto& sh = s.sheet;
  if (sh.sweep_start <= sh.sweep_end + kSweepTolerance && !(sh.sweep_step > 0.0)) {
    char text[300];
    std::snprintf(text, sizeof text,
                  ": sweep_step (row 9) must be greater than 0 for a sweep from %g to %g degC, got %g",
                  sh.sweep_start, sh.sweep_end, sh.sweep_step);
    throw InputError(sheet_where(s, 9) + text);
  }
}

// A first ramp rate of zero or below never raises the station pressure, so a fill at it could end
// only at the simulated-time guard: it must be positive. The search floor may be 0 (should the
// search accept it, the fill at 0 MPa/min is stopped by that same guard, with its own message);
// only a negative floor is refused.
void check_ramp_rates(const FillState& s) {
  const auto& sh = s.sheet;
  char text[200];
  if (!(sh.aprr_initial > 0.0)) {
    std::snprintf(text, sizeof text, ": aprr_initial (row 11) must be greater than 0 MPa/min, got %g",
                  sh.aprr_initial);
    throw InputError(sheet_where(s, 11) + text);
  }
  if (!(sh.aprr_lower_bound >= 0.0)) {
    std::snprintf(text, sizeof text,
                  ": aprr_lower_bound (row 10, or its id-26 line) must be 0 MPa/min or more, got %g",
                  sh.aprr_lower_bound);
    throw InputError(sheet_where(s, 0) + text);
  }
}

// --point beyond the last point of the sweep would run nothing and pass for a finished point.
void check_point(const FillState& s) {
  const int only = s.sweep_options.point;
  if (only == 0) return;
  const int count = sweep_point_count(s);
  if (only > count) {
    const auto& sh = s.sheet;
    char text[300];
    std::snprintf(
        text, sizeof text,
        "tavrin_optimal: --point %d, but the sweep from %g to %g degC in steps of %g K has %d point%s", only,
        sh.sweep_start, sh.sweep_end, sh.sweep_step, count, count == 1 ? "" : "s");
    throw InputError(text);
  }
}

}  // namespace

void end_point_without_answer(FillState& s) {
  // The screen shows the results found so far and "--" for the stage without an answer.
  std::fputc('\n', s.console);
  print_status_screen(s, s.search_stage);
  std::fprintf(s.errors, "%s\n", s.point_message.data());
  std::fflush(s.errors);
  // Result files of this point left by an earlier run would pass for its answer.
  for (const ResultFile which : {ResultFile::kTimeSeries, ResultFile::kSummary, ResultFile::kLineRecord}) {
    std::remove(result_file_name(s, which).c_str());
  }
  s.unanswered_points += 1;
}

void reset_sweep_point(FillState& s) {
  s.APRRoptimal = 0.0;
  s.APRRhosepress = 0.0;
  s.APRRmfr = 0.0;
  s.APRRstandard = 0.0;
  s.aprr_floor = s.sheet.aprr_lower_bound;
  s.run_count = 0;
  s.search_stage = SearchStage::kAprrStandard;
  s.export_run = false;
  s.aprr_accepted = 1.0;
  s.search_iter = 0;
  s.aprr = s.aprr_start;
  s.search_done = false;
  s.std_has_safe = false;
  s.std_has_hot = false;
  s.point_unanswered = false;
  s.carry_read = kCarryAprrStart;  // the first run's ramp rate
  s.carry_written = 0;
}

void print_status_screen(FillState& s, SearchStage stage) {
  std::FILE* out = s.console;
  // Clear the screen only on a terminal, so that redirected output stays plain text.
  if (isatty(fileno(out)) != 0) std::fputs("\033[2J\033[H", out);
  std::fprintf(out, "Tamb: %.1f C\n", s.sheet.ambient_temp);
  std::fprintf(out, "Tprecool: %.1f C\n", s.precool_temp);
  std::fprintf(out, "Pini: %.1f MPa\n\n", s.sheet.initial_pressure * 1.0e-6);
  if (stage >= SearchStage::kAprrMfr) {
    std::fprintf(out, "APRRstandard: %.3f MPa/min\n", s.APRRstandard);
  } else {
    std::fputs("APRRstandard: -- MPa/min\n", out);
  }
  if (stage >= SearchStage::kAprrHosePress) {
    if (s.APRRmfr > 0.0) {
      std::fprintf(out, "APRRmfr: %.3f MPa/min\n", s.APRRmfr);
    } else {
      std::fputs("APRRmfr: APRRmfr is higher than APRRstandard\n", out);
    }
  } else {
    std::fputs("APRRmfr: -- MPa/min\n", out);
  }
  if (stage >= SearchStage::kFinished) {
    if (s.APRRhosepress > 0.0) {
      std::fprintf(out, "APRRhosepress: %.3f MPa/min\n\n", s.APRRhosepress);
    } else {
      std::fputs("APRRhosepress: APRRhosepress is higher than APRRstandard\n\n", out);
    }
  } else {
    std::fputs("APRRhosepress: -- MPa/min\n\n", out);
  }
  std::fflush(out);
}

void run_sweep(FillState& s, FillRunFn fill_run) {
  check_sweep_step(s);
  const int only = s.sweep_options.point;
  int point = 0;
  while (s.precool_temp <= s.sheet.sweep_end + kSweepTolerance) {
    point += 1;
    if (only > 0 && point != only) {
      if (point > only) break;
      // Stepped over as the whole sweep steps it, so that the point's temperature is the same double.
      s.precool_temp += s.sheet.sweep_step;
      continue;
    }
    reset_sweep_point(s);
    print_status_screen(s, SearchStage::kAprrStandard);
    while (!s.search_done) {
      s.run_count += 1;
      fill_run(s);
      if (s.point_unanswered) {
        end_point_without_answer(s);
        break;
      }
      // In the APRRstandard stage the progress line of the next run continues on the same console
      // line.
      if (s.search_stage != SearchStage::kAprrStandard) print_status_screen(s, s.search_stage);
    }
    if (!s.sweep_options.carry_out.empty()) write_carry_state(s, s.sweep_options.carry_out);
    s.precool_temp += s.sheet.sweep_step;
  }
}

bool load_fill_inputs(FillState& s) {
  if (!read_fill_sheet(s)) return false;
  build_fill_network(s);
  load_fill_properties(s);
  s.aprr_start = s.sheet.aprr_initial;
  s.precool_temp = s.sheet.sweep_start;
  reset_sweep_point(s);
  return true;
}

int run_optimal(FillState& s, int argc, char** argv, FillRunFn fill_run) {
  s.config = load_run_config(argc, argv);
  s.sweep_options = parse_sweep_options(argc, argv);
  if (!start_fill_program(s)) return kExitSheetMissing;
  // Inputs that would stop the sweep later are rejected before the grids are loaded.
  check_sweep_step(s);
  check_ramp_rates(s);
  check_soc_reference_mode(s);
  check_point(s);
  CarryState carry;
  const bool carry_in = !s.sweep_options.carry_in.empty();
  if (carry_in) carry = load_carry_state(s.sweep_options.carry_in);
  build_fill_network(s);
  load_fill_properties(s);

  s.aprr_accepted = 1.0;
  s.aprr_start = s.sheet.aprr_initial;
  s.prev_run_duration = 0.0;
  s.run_count = 0;
  s.search_stage = SearchStage::kAprrStandard;
  s.export_run = false;
  s.search_iter = 0;
  s.APRRoptimal = 0.0;
  s.APRRstandard = 0.0;
  s.APRRmfr = 0.0;
  s.APRRhosepress = 0.0;
  s.precool_temp = s.sheet.sweep_start;
  if (carry_in) apply_carry_state(s, carry);
  write_status(s.config.status_path, kStatusRunning);

  run_sweep(s, fill_run);

  write_status(s.config.status_path, kStatusFinished);
  return s.unanswered_points > 0 ? kExitPointsWithoutAnswer : 0;
}

}  // namespace tavrin
