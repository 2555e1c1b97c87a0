// Ramp-rate search: fill target, fill-complete test, stage evaluation with bisection and secant
// steps, and the hand-over to the exporting run.
#include "fueling/ramp_search.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "common/run_program.h"
#include "common/temperatures.h"
#include "fueling/fill_network.h"
#include "fueling/run_context.h"

namespace tavrin {

namespace {

// Fill-end margins of mode 0 (MPa) and of the SOC modes (percentage points).
constexpr double kPressureEndMargin = 0.005;
constexpr double kPressureEndTolerance = 0.01;
constexpr double kSocEndMargin = 0.0005;
constexpr double kSocEndTolerance = 0.001;

// Margins below the user's limits at which the residuals are zero.
constexpr double kTempMargin = 0.001;    // degC
constexpr double kFlowMargin = 0.00025;  // kg/s
constexpr double kHoseMargin = 0.01;     // MPa

// Convergence bands of the residuals.
constexpr double kTempBand = 0.001;    // degC, |W|
constexpr double kFlowBand = 0.00025;  // kg/s, 0 <= R < band
constexpr double kHoseBand = 0.001;    // MPa, |H|

// Counter value that starts the APRRhosepress stage after APRRmfr has been accepted.
constexpr int kAfterMfrCounter = -10;

// Printed resolution of a ramp rate, MPa/min: ramp rates of the APRRstandard stage that bracket
// the target closer than this cannot be told apart in the results, although the hottest gas
// temperature can still jump between them by several hundredths of a kelvin, far more than the
// 0.001 K band.
constexpr double kBracketResolution = 0.0005;

// Runs of a sweep point after which the APRRstandard stage halves its bracket instead of following
// the secant: on a temperature that jumps across the target the secant steps can circle the
// crossing without narrowing the bracket, so the search would never end. Halving bounds the
// APRRstandard runs of a point to this count plus log2(bracket width / 0.0005 MPa/min).
constexpr int kStandardSecantRuns = 40;

// Which previous residual a stage keeps.
double& stage_prev_residual(FillState& s, SearchStage stage) {
  if (stage == SearchStage::kAprrStandard) return s.resid_prev_std;
  if (stage == SearchStage::kAprrMfr) return s.resid_prev_mfr;
  return s.resid_prev_hose;
}

int stage_residual_bit(SearchStage stage) {
  if (stage == SearchStage::kAprrStandard) return kCarryResidStd;
  if (stage == SearchStage::kAprrMfr) return kCarryResidMfr;
  return kCarryResidHose;
}

// Bookkeeping of the search memory carried from the previous sweep point: a value read before this
// point has written it came from the previous point (see FillState::carry_read).
void note_read(FillState& s, int bits) {
  s.carry_read |= bits & ~s.carry_written;
}

void note_written(FillState& s, int bits) {
  s.carry_written |= bits;
}

const char* stage_name(SearchStage stage) {
  if (stage == SearchStage::kAprrStandard) return "APRRstandard";
  if (stage == SearchStage::kAprrMfr) return "APRRmfr";
  return "APRRhosepress";
}

double stage_tolerance(SearchStage stage) {
  return stage == SearchStage::kAprrStandard ? kStandardBisectTolerance : kLimitBisectTolerance;
}

// End quantities of the run a stage is evaluated on: the current run, or the safe end of the
// APRRstandard bracket when that is accepted.
struct RunEnd {
  double a = 0.0;          // MPa/min
  double peak_flow = 0.0;  // kg/s
  double station_p = 0.0;  // Pa, ending hose pressure
};

double flow_residual_of(const FillState& s, double peak_flow) {
  return (s.sheet.allowable_peak_flow - kFlowMargin) - peak_flow;
}

double hose_residual_of(const FillState& s, double station_p) {
  return (s.sheet.hose_pressure_limit - kHoseMargin) - 1.0e-6 * station_p;
}

bool hose_limit_exceeded(const FillState& s, const RunEnd& end) {
  return 1.0e-6 * end.station_p > s.sheet.hose_pressure_limit - kHoseMargin;
}

// Bisection toward the floor from ramp rate a with residual x. Returns true when the floor is
// reached (the stage's result is the floor and the search is finished).
bool bisect(FillState& s, SearchStage stage, double a, double x, double tolerance) {
  note_written(s, kCarryAprrPrev | stage_residual_bit(stage));
  s.aprr_prev = a;
  stage_prev_residual(s, stage) = x;
  if (std::fabs(a - s.aprr_floor) < tolerance) {
    if (stage == SearchStage::kAprrStandard) s.APRRstandard = s.aprr_floor;
    if (stage == SearchStage::kAprrMfr) s.APRRmfr = s.aprr_floor;
    if (stage == SearchStage::kAprrHosePress) s.APRRhosepress = s.aprr_floor;
    s.aprr_accepted = s.aprr_floor;
    s.aprr = s.aprr_floor;
    s.search_stage = SearchStage::kFinished;
    return true;
  }
  s.aprr = s.aprr_floor + 0.5 * (a - s.aprr_floor);
  return false;
}

// Secant step from (aprr_prev, previous residual) and (a, x). A step to no ramp rate above the
// floor (at or below it, or not finite, as with two equal residuals) is replaced: from a ramp rate
// well above the floor by a step to the floor (by a halving toward a floor of 0, at which no fill
// would end). Returns false, with the search state unchanged, when the run was already at the floor
// (within the stage's bisection tolerance): the caller then judges the floor run itself.
bool secant(FillState& s, SearchStage stage, double a, double x) {
  double& xp = stage_prev_residual(s, stage);
  note_read(s, kCarryAprrPrev | stage_residual_bit(stage));
  const double next = (a * xp - x * s.aprr_prev) / (xp - x);
  if (std::isfinite(next) && next > s.aprr_floor) {
    s.aprr = next;
  } else if (a - s.aprr_floor >= stage_tolerance(stage)) {
    s.aprr = s.aprr_floor > 0.0 ? s.aprr_floor : 0.5 * a;
  } else {
    return false;
  }
  note_written(s, kCarryAprrPrev | stage_residual_bit(stage));
  s.aprr_prev = a;
  xp = x;
  return true;
}

// The search of the sweep point ends without an answer: even at the floor the run misses the limit
// of `stage`. Stores the message for the driver; no ramp rate is accepted, so there is no exporting
// run. `reached` is the quantity at the floor run (degC, kg/s or MPa).
void end_without_answer(FillState& s, SearchStage stage, double a, double reached) {
  char where[160];
  if (a == s.aprr_floor) {
    std::snprintf(where, sizeof where, "at the floor of %g MPa/min", s.aprr_floor);
  } else {
    std::snprintf(where, sizeof where, "at %.6g MPa/min, within %g MPa/min of the floor of %g MPa/min", a,
                  stage_tolerance(stage), s.aprr_floor);
  }
  char what[240];
  const auto& sh = s.sheet;
  if (stage == SearchStage::kAprrStandard) {
    std::snprintf(what, sizeof what,
                  "the hottest gas temperature is %.3f degC, not below the target temperature of %g degC",
                  reached, sh.target_temp);
  } else if (stage == SearchStage::kAprrMfr) {
    std::snprintf(what, sizeof what,
                  "the peak station flow is %.6g kg/s, above the allowable peak flow of %g kg/s less its "
                  "%g kg/s margin",
                  reached, sh.allowable_peak_flow, kFlowMargin);
  } else {
    std::snprintf(what, sizeof what,
                  "the ending hose pressure is %.4f MPa, above the hose pressure limit of %g MPa less its "
                  "%g MPa margin",
                  reached, sh.hose_pressure_limit, kHoseMargin);
  }
  const std::string text =
      run_context(s) + ": the " + stage_name(stage) + " search ends without an answer: " + where + " " +
      what + "; no ramp rate the search may use meets it, so this sweep point has no result files";
  std::snprintf(s.point_message.data(), s.point_message.size(), "%s", text.c_str());
  s.point_unanswered = true;
  // A point after APRRstandard was found starts the next point from it, as a finished point does.
  if (stage != SearchStage::kAprrStandard) s.aprr_start = s.APRRstandard;
}

enum class LimitStep { kAccepted, kGoesOn, kNoAnswer };

// A run of a limit stage (APRRmfr, APRRhosepress) whose residual x (positive below the limit) lies
// outside the stage's band: the first run over the limit bisects toward the floor, later runs follow
// the secant (k counts them); when the secant leads below the floor, the run is accepted if it keeps
// below the limit, else the point ends without an answer (`reached`: the run's quantity).
LimitStep limit_stage_step(FillState& s, SearchStage stage, double a, double x, double reached, int& k) {
  if (k == 0 && x < 0.0) {
    bisect(s, stage, a, x, kLimitBisectTolerance);
    return LimitStep::kGoesOn;
  }
  if (secant(s, stage, a, x)) {
    k = k + 1;
    return LimitStep::kGoesOn;
  }
  if (x > 0.0) return LimitStep::kAccepted;
  end_without_answer(s, stage, a, reached);
  return LimitStep::kNoAnswer;
}

// APRRstandard bracket: records a run that missed the target (W > 0 cooler, W < 0 hotter) and returns
// true when the two ends are closer than the printed resolution of a ramp rate. While only one kind
// of end is known it moves toward the other side (the highest cool, the lowest hot run); once both
// are known, a run between them replaces the end of its own kind, as in a bisection, so the bracket
// narrows whichever way the temperature jumps (a cool run above a hot one included).
bool bracket_closed(FillState& s, double a, double W) {
  const bool safe = W > 0.0;
  const bool both = s.std_has_safe && s.std_has_hot;
  const bool inside =
      both && a > std::min(s.std_safe_aprr, s.std_hot_aprr) && a < std::max(s.std_safe_aprr, s.std_hot_aprr);
  if (safe && (!s.std_has_safe || inside || (!both && a > s.std_safe_aprr))) {
    s.std_has_safe = true;
    s.std_safe_aprr = a;
    s.std_safe_max_T = s.max_tank_T;
    s.std_safe_peak_flow = s.peak_station_flow;
    s.std_safe_station_p = s.station_p;
  } else if (!safe && (!s.std_has_hot || inside || (!both && a < s.std_hot_aprr))) {
    s.std_has_hot = true;
    s.std_hot_aprr = a;
  }
  return s.std_has_safe && s.std_has_hot && std::fabs(s.std_hot_aprr - s.std_safe_aprr) < kBracketResolution;
}

}  // namespace

void check_soc_reference_mode(const FillState& s) {
  const double mode = s.sheet.soc_reference_mode;
  if (mode == 0.0 || mode == 2.0 || mode == 3.0 || mode == 4.0) return;
  char text[200];
  std::snprintf(text, sizeof text, ": soc_reference_mode (row 3) must be 0, 2, 3 or 4, got %g", mode);
  throw InputError(sheet_where(s, 3) + text);
}

void setup_fill_target(FillState& s) {
  check_soc_reference_mode(s);
  const double mode = s.sheet.soc_reference_mode;
  const double target = s.sheet.fill_target;
  double ref_p = 70.0e6;  // Pa, pressure of the reference density (modes 0 and 2)
  if (mode == 3.0) {
    ref_p = 50.0e6;
  } else if (mode == 4.0) {
    ref_p = 35.0e6;
  }
  s.rho_ref = density_pT(s.props, ref_p, kSocReferenceTemp);
  if (mode == 0.0) {
    s.end_target = target - kPressureEndMargin;
    s.end_tolerance = kPressureEndTolerance;
    s.target_soc =
        100.0 * density_pT(s.props, target * 1.0e6, s.sheet.target_temp + kKelvinOffset) / s.rho_ref;
  } else {
    s.end_target = target - kSocEndMargin;
    s.end_tolerance = kSocEndTolerance;
    s.target_soc = target;
  }
}

double fill_progress(const FillState& s) {
  if (s.sheet.soc_reference_mode == 0.0) return 1.0e-6 * s.max_tank_p;
  const int e = s.sheet.end_on_hottest_tank ? s.max_tank_T_elem : s.coldest_elem;
  return s.elem[static_cast<std::size_t>(e)].SOC;
}

double temperature_residual(const FillState& s) {
  return (s.sheet.target_temp - kTempMargin) - (s.max_tank_T - kKelvinOffset);
}

double flow_residual(const FillState& s) {
  return flow_residual_of(s, s.peak_station_flow);
}

double hose_residual(const FillState& s) {
  return hose_residual_of(s, s.station_p);
}

void evaluate_search(FillState& s) {
  RunEnd end{s.aprr, s.peak_station_flow, s.station_p};
  int k = s.search_iter;
  const SearchStage stage_at_entry = s.search_stage;
  const bool at_floor = s.aprr == s.aprr_floor;  // a run made at the floor itself

  // APRRstandard, the ramp rate at which the hottest gas temperature meets the target.
  if (s.search_stage == SearchStage::kAprrStandard) {
    const double a = end.a;
    const double W = temperature_residual(s);
    if (at_floor && W <= -kTempBand) {
      end_without_answer(s, SearchStage::kAprrStandard, a, s.max_tank_T - kKelvinOffset);
      return;
    }
    // An answer of the stage (the run within the band of the target, the safe end of a closed
    // bracket, or, when the secant leads below the floor, a run that stays below the target) is
    // accepted, and the counter of the next stage starts afresh.
    bool answer = std::fabs(W) < kTempBand;
    bool accept = false;
    if (!answer) {
      if (k == 0 && W > 0.0) {
        accept = true;  // the first run of the point stays cooler than the target
      } else if (bracket_closed(s, a, W)) {
        // The temperature jumps across the target between two ramp rates that print alike: the one
        // whose fill stayed below the target is the answer; the later stages go on from its run.
        std::fprintf(
            s.console,
            "\nAPRRstandard: the fill at %.5f MPa/min stays below the target temperature (%.3f degC), "
            "the fill at %.5f MPa/min goes above it; closer than %g MPa/min, so %.5f MPa/min is "
            "accepted\n",
            s.std_safe_aprr, s.std_safe_max_T - kKelvinOffset, s.std_hot_aprr, kBracketResolution,
            s.std_safe_aprr);
        std::fflush(s.console);
        end = RunEnd{s.std_safe_aprr, s.std_safe_peak_flow, s.std_safe_station_p};
        answer = true;
      } else if ((k == 0 || k == 1) && W < 0.0) {
        bisect(s, SearchStage::kAprrStandard, a, W, kStandardBisectTolerance);
        k = 1;
      } else if (s.run_count >= kStandardSecantRuns && s.std_has_safe && s.std_has_hot) {
        note_written(s, kCarryAprrPrev | kCarryResidStd);
        s.aprr_prev = a;
        s.resid_prev_std = W;
        s.aprr = 0.5 * (s.std_safe_aprr + s.std_hot_aprr);
        k = k + 1;
      } else if (secant(s, SearchStage::kAprrStandard, a, W)) {
        k = k + 1;
      } else if (W > 0.0) {
        answer = true;  // the secant leads below the floor although the floor stays below the target
      } else {
        end_without_answer(s, SearchStage::kAprrStandard, a, s.max_tank_T - kKelvinOffset);
        return;
      }
    }
    if (answer) {
      k = -1;
      accept = true;
    }
    if (accept) {
      s.APRRstandard = end.a;
      s.aprr_accepted = end.a;
      if (end.peak_flow > s.sheet.allowable_peak_flow - kFlowMargin) {
        s.search_stage = SearchStage::kAprrMfr;
      } else if (hose_limit_exceeded(s, end)) {
        s.search_stage = SearchStage::kAprrHosePress;
      } else {
        s.search_stage = SearchStage::kFinished;
      }
    }
  }

  // APRRmfr, the ramp rate at which the peak station flow meets its limit.
  if (s.search_stage == SearchStage::kAprrMfr) {
    const double a = end.a;
    const double R = flow_residual_of(s, end.peak_flow);
    const bool floor_run = a == s.aprr_floor;
    if (floor_run && R < 0.0) {
      end_without_answer(s, SearchStage::kAprrMfr, a, end.peak_flow);
      return;
    }
    // Accepted: a run within the band below the limit, or, when the secant leads below the floor, a
    // run below the limit.
    bool accept = R >= 0.0 && R < kFlowBand;
    if (!accept) {
      const LimitStep step = limit_stage_step(s, SearchStage::kAprrMfr, a, R, end.peak_flow, k);
      if (step == LimitStep::kNoAnswer) return;
      accept = step == LimitStep::kAccepted;
    }
    if (accept) {
      s.APRRmfr = a;
      s.aprr_accepted = a;
      k = kAfterMfrCounter;
      s.search_stage = hose_limit_exceeded(s, end) ? SearchStage::kAprrHosePress : SearchStage::kFinished;
    }
  }

  // APRRhosepress, the ramp rate at which the ending hose pressure meets its limit.
  if (s.search_stage == SearchStage::kAprrHosePress) {
    const double a = end.a;
    const double H = hose_residual_of(s, end.station_p);
    const bool floor_run = a == s.aprr_floor;
    if (floor_run && H <= -kHoseBand) {
      end_without_answer(s, SearchStage::kAprrHosePress, a, 1.0e-6 * end.station_p);
      return;
    }
    // Accepted: a run within the band of the limit, or, when the secant leads below the floor, a run
    // below the limit.
    bool accept = std::fabs(H) < kHoseBand;
    if (!accept) {
      const LimitStep step =
          limit_stage_step(s, SearchStage::kAprrHosePress, a, H, 1.0e-6 * end.station_p, k);
      if (step == LimitStep::kNoAnswer) return;
      accept = step == LimitStep::kAccepted;
    }
    if (accept) {
      s.APRRhosepress = a;
      s.aprr_accepted = a;
      s.search_stage = SearchStage::kFinished;
    }
  }

  s.search_iter = k;
  if (s.search_stage == SearchStage::kFinished && stage_at_entry != SearchStage::kFinished) {
    s.APRRoptimal = s.aprr_accepted;
    s.aprr_start = s.APRRstandard;  // the next sweep point starts from this point's APRRstandard
  }
}

bool fill_end_test(FillState& s) {
  const double P = fill_progress(s);
  s.fill_progress = P;
  return s.end_tolerance >= s.end_target - P;
}

void search_step(FillState& s) {
  if (!fill_end_test(s)) return;
  if (s.APRRoptimal < 1.0e-6) evaluate_search(s);
  s.run_flag = RunFlag::kEnding;
}

void finish_run(FillState& s) {
  if (s.APRRoptimal > 0.0) {
    s.export_run = true;
    s.aprr = s.APRRoptimal;
    s.prev_run_duration = s.t;
  }
}

}  // namespace tavrin
