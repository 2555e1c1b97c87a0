// Ramp-rate search: fill target, fill-complete test, stage evaluation with bisection and secant
// steps, and the hand-over to the exporting run.
#include "fueling/ramp_search.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "common/temperatures.h"
#include "fueling/run_stop.h"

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

// Counter value that starts stage 2 after APRRmfr has been accepted.
constexpr int kAfterMfrCounter = -10;

// Which previous residual a stage keeps.
double& stage_prev_residual(FillState& s, int stage) {
  if (stage == 0) return s.resid_prev_std;
  if (stage == 1) return s.resid_prev_mfr;
  return s.resid_prev_hose;
}

const char* stage_name(int stage) {
  if (stage == 0) return "APRRstandard";
  if (stage == 1) return "APRRmfr";
  return "APRRhosepress";
}

// Bisection toward the floor from ramp rate a with residual x. Returns true when the floor is
// reached (the stage's result is the floor and the search is finished).
bool bisect(FillState& s, int stage, double a, double x, double tolerance) {
  s.aprr_prev = a;
  stage_prev_residual(s, stage) = x;
  if (std::fabs(a - s.aprr_floor) < tolerance) {
    if (stage == 0) s.APRRstandard = s.aprr_floor;
    if (stage == 1) s.APRRmfr = s.aprr_floor;
    if (stage == 2) s.APRRhosepress = s.aprr_floor;
    s.aprr_accepted = s.aprr_floor;
    s.aprr = s.aprr_floor;
    s.search_stage = 3;
    return true;
  }
  s.aprr = s.aprr_floor + 0.5 * (a - s.aprr_floor);
  return false;
}

// Secant step from (aprr_prev, previous residual) and (a, x). A zero denominator or a new ramp
// rate that is not a finite positive number would leave the search without a run to make: the
// sweep stops with a message.
void secant(FillState& s, int stage, double a, double x) {
  double& xp = stage_prev_residual(s, stage);
  const double ap = s.aprr_prev;
  const double den = xp - x;
  char text[400];
  if (den == 0.0) {
    std::snprintf(text, sizeof text,
                  ": the %s search cannot continue: the secant step from %.6g MPa/min (residual %.6g) "
                  "and %.6g MPa/min (residual %.6g) has a zero denominator",
                  stage_name(stage), ap, xp, a, x);
    throw RunStop(run_context(s) + text);
  }
  const double next = (a * xp - x * ap) / den;
  if (!std::isfinite(next) || next <= 0.0) {
    std::snprintf(text, sizeof text,
                  ": the %s search cannot continue: the secant step from %.6g MPa/min (residual %.6g) "
                  "and %.6g MPa/min (residual %.6g) gives the ramp rate %.6g MPa/min",
                  stage_name(stage), ap, xp, a, x, next);
    throw RunStop(run_context(s) + text);
  }
  s.aprr = next;
  s.aprr_prev = a;
  xp = x;
}

bool hose_limit_exceeded(const FillState& s) {
  return 1.0e-6 * s.station_p > s.sheet.hose_pressure_limit - kHoseMargin;
}

}  // namespace

std::string run_context(const FillState& s) {
  char text[120];
  std::snprintf(text, sizeof text, "Tprecool %.1f C, fill run #%d", s.precool_temp, s.run_count);
  return text;
}

void setup_fill_target(FillState& s) {
  const double mode = s.sheet.soc_reference_mode;
  const double target = s.sheet.fill_target;
  double ref_p = 0.0;  // Pa, pressure of the reference density
  if (mode == 0.0 || mode == 2.0) {
    ref_p = 70.0e6;
  } else if (mode == 3.0) {
    ref_p = 50.0e6;
  } else if (mode == 4.0) {
    ref_p = 35.0e6;
  } else {
    char text[200];
    std::snprintf(text, sizeof text, ": soc_reference_mode (row 3) must be 0, 2, 3 or 4, got %g", mode);
    throw InputError(sheet_where(s, 3) + text);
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
  const int e = s.sheet.end_on_hottest_tank != 0 ? s.max_tank_T_elem : s.coldest_elem;
  return s.elem[static_cast<std::size_t>(e)].SOC;
}

double temperature_residual(const FillState& s) {
  return (s.sheet.target_temp - kTempMargin) - (s.max_tank_T - kKelvinOffset);
}

double flow_residual(const FillState& s) {
  return (s.sheet.allowable_peak_flow - kFlowMargin) - s.peak_station_flow;
}

double hose_residual(const FillState& s) {
  return (s.sheet.hose_pressure_limit - kHoseMargin) - 1.0e-6 * s.station_p;
}

void evaluate_search(FillState& s) {
  const double a = s.aprr;
  int k = s.search_iter;
  const int stage_at_entry = s.search_stage;

  // Stage 0: APRRstandard, the ramp rate at which the hottest gas temperature meets the target.
  if (s.search_stage == 0) {
    const double W = temperature_residual(s);
    bool accept = false;
    if (std::fabs(W) < kTempBand) {
      k = -1;
      accept = true;
    } else if (k == 0 && W > 0.0) {
      accept = true;  // the first run of the point stays cooler than the target
    } else if ((k == 0 || k == 1) && W < 0.0) {
      bisect(s, 0, a, W, kStandardBisectTolerance);
      k = 1;
    } else {
      secant(s, 0, a, W);
      k = k + 1;
    }
    if (accept) {
      s.APRRstandard = a;
      s.aprr_accepted = a;
      if (s.peak_station_flow > s.sheet.allowable_peak_flow - kFlowMargin) {
        s.search_stage = 1;
      } else if (hose_limit_exceeded(s)) {
        s.search_stage = 2;
      } else {
        s.search_stage = 3;
      }
    }
  }

  // Stage 1: APRRmfr, the ramp rate at which the peak station flow meets its limit.
  if (s.search_stage == 1) {
    const double R = flow_residual(s);
    if (R >= 0.0 && R < kFlowBand) {
      s.APRRmfr = a;
      s.aprr_accepted = a;
      k = kAfterMfrCounter;
      s.search_stage = hose_limit_exceeded(s) ? 2 : 3;
    } else if (k == 0 && R < 0.0) {
      bisect(s, 1, a, R, kLimitBisectTolerance);
      k = 0;
    } else {
      secant(s, 1, a, R);
      k = k + 1;
    }
  }

  // Stage 2: APRRhosepress, the ramp rate at which the ending hose pressure meets its limit.
  if (s.search_stage == 2) {
    const double H = hose_residual(s);
    if (std::fabs(H) < kHoseBand) {
      s.APRRhosepress = a;
      s.aprr_accepted = a;
      s.search_stage = 3;
    } else if (k == 0 && H < 0.0) {
      bisect(s, 2, a, H, kLimitBisectTolerance);
      k = 0;
    } else {
      secant(s, 2, a, H);
      k = k + 1;
    }
  }

  s.search_iter = k;
  if (s.search_stage == 3 && stage_at_entry != 3) {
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
  s.run_flag = -1;
}

void finish_run(FillState& s) {
  if (s.APRRoptimal > 0.0) {
    s.export_run = 1;
    s.aprr = s.APRRoptimal;
    s.prev_run_duration = s.t;
  }
}

}  // namespace tavrin
