/*
 * Derives the defueling inputs and the tank/element numbering from a parameter sheet that has
 * already been read and applied. It reads rows 20-24 into s.in and collects the initial tank
 * temperatures from the id-1 rows. It then maps tank elements to tank numbers and checks the
 * network against the components. Every check throws InputError, naming the source and, where a
 * row is involved, its line.
 */
#include "defueling/defueling_sheet.h"

#include <cmath>
#include <cstdio>

#include "common/input_error.h"
#include "common/temperatures.h"
#include "common/text_input.h"
#include "defueling/defueling_setup.h"

namespace tavrin {

namespace {

constexpr int kFirstDefuelingRow = 20;
constexpr int kLastDefuelingRow = 24;

// "source:line: " of data row r.
std::string at_row(const DefuelingState& s, const std::string& source, int r) {
  // row_line maps a data row to its line in the file, so the messages point at the text the user
  // edited.
  return where(source, s.sheet.row_line[static_cast<std::size_t>(r)]);
}

std::string num(double v) {
  char buf[64];
  // "%g" keeps the value as written, for example 0.5 rather than 0.500000.
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

}  // namespace

void apply_defueling_sheet(DefuelingState& s, const std::string& source) {
  const ParameterSheet& sh = s.sheet;
  // Rows 20 to 24 are read by number, so a shorter sheet is rejected before any of them is used.
  if (sh.nrows < kLastDefuelingRow) {
    throw InputError(source + ": " + std::to_string(sh.nrows) + " data lines, at least " +
                     std::to_string(kLastDefuelingRow) + " needed");
  }
  DefuelingInputs& in = s.in;
  in = DefuelingInputs{};
  in.ambient_temp_c = sh.row_value(kFirstDefuelingRow);
  in.flow_control = selects_flow_control(sh.row_value(21));
  if (in.flow_control) {
    in.flow_target = sh.row_value(22);
    in.ramp_rate = -1.0;
    // Negated, so a NaN target is rejected as well. ramp_rate_search divides by this value.
    if (!(in.flow_target > 0.0)) {
      throw InputError(at_row(s, source, 22) + "flow target " + num(in.flow_target) +
                       " g/s under flow control; it must be above 0");
    }
  } else {
    in.ramp_rate = sh.row_value(22);
    in.flow_target = -1.0;
  }
  in.stop_code = stop_criterion_code(sh.row_value(23));
  in.end_value = sh.row_value(24);
  in.initial_pressure = sh.initial_pressure;

  // Initial gas temperatures of the tanks, in file order, from every id-1 row from row 24 on.
  for (int r = kLastDefuelingRow; r <= sh.nrows; ++r) {
    const ParamRow& row = sh.param_rows[static_cast<std::size_t>(r)];
    // Truncated, so an id of 1.7 also counts as id 1.
    if (std::trunc(row.param_id()) != 1.0) continue;
    if (in.n_initial_tank_temps >= kMaxDefuelTanks) {
      throw InputError(at_row(s, source, r) + "more than " + std::to_string(kMaxDefuelTanks) +
                       " initial tank temperatures (id 1)");
    }
    ++in.n_initial_tank_temps;
    // Stored in K, one slot per tank number in file order.
    in.initial_tank_temps[static_cast<std::size_t>(in.n_initial_tank_temps)] = row.value() + kKelvinOffset;
  }

  // The highest component's last element gives N, the number of elements the run steps.
  const int n = sh.comp_last_elem[static_cast<std::size_t>(sh.ncomp)];
  if (n > kMaxDefuelElements) {
    throw InputError(source + ": the sheet describes " + std::to_string(n) +
                     " elements; a defueling run holds at most " + std::to_string(kMaxDefuelElements));
  }
  s.n_elements = n;
  s.n_tanks = 0;
  s.tank_elem.fill(0);
  s.tank_numbers.fill(0);
  // Tanks are numbered 1..K in ascending element order, which defueling_setup follows.
  for (int e = 1; e <= n; ++e) {
    if (!sh.elem_is_vessel[static_cast<std::size_t>(e)]) continue;
    ++s.n_tanks;
    s.tank_elem[static_cast<std::size_t>(s.n_tanks)] = e;
  }
  if (s.n_tanks == 0) {
    throw InputError(source + ": no tank element (id 70) among elements 1.." + std::to_string(n));
  }
  if (s.n_tanks != sh.ntank_comps) {
    throw InputError(source + ": " + std::to_string(sh.ntank_comps) + " tank components (id 2) but " +
                     std::to_string(s.n_tanks) + " tank elements (id 70) among elements 1.." +
                     std::to_string(n) + "; each tank component needs one tank element");
  }
  // Every line component that the run steps needs its run of elements.
  for (int c = 2; c <= sh.ncomp; ++c) {
    const std::size_t cc = static_cast<std::size_t>(c);
    // A line component with no first element would leave defueling_step without a range to step.
    if (!sh.comp_is_tank[cc] && sh.comp_first_elem[cc] < 1) {
      throw InputError(source + ": component " + std::to_string(c) + " has no first element: component " +
                       std::to_string(c - 1) + " has no end fitting line (id 23, 24, 27 or 28)");
    }
  }
  // Extra temperatures beyond the tank count are accepted and left unused.
  if (in.n_initial_tank_temps < s.n_tanks) {
    throw InputError(source + ": " + std::to_string(s.n_tanks) + " tanks but " +
                     std::to_string(in.n_initial_tank_temps) +
                     " initial tank temperatures (id 1, row 24 on)");
  }
  // Also bounded by kMaxTanks of the shared sheet; tanks past it keep shown number 0.
  for (int k = 1; k <= s.n_tanks && k <= kMaxTanks; ++k) {
    s.tank_numbers[static_cast<std::size_t>(k)] = sh.tank_numbers[static_cast<std::size_t>(k)];
  }
}

}  // namespace tavrin
