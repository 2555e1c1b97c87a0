// Parameter sheet: reading the rows and deriving the network tables.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "common/run_config.h"
#include "common/text_input.h"

namespace tavrin {

namespace {

std::string num(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

// Integer part of v as a table index in lo..hi; otherwise an input error naming the quantity.
int table_index(double v, int lo, int hi, const char* what, const std::string& source, int line) {
  // Truncates toward zero, so 99.9 gives component 99 and -0.5 gives 0, both accepted, while 100.2
  // with hi 99 throws. The negated range test also fails for NaN.
  const double t = std::trunc(v);
  if (!(t >= lo && t <= hi)) {
    throw InputError(where(source, line) + what + " " + num(v) + " is beyond the table (" +
                     std::to_string(lo) + ".." + std::to_string(hi) + ")");
  }
  return static_cast<int>(t);
}

// Compared exactly, so only whole-valued ids 23, 24, 27 and 28 count as branch lines here.
bool is_branch_id(double id) {
  return id == 23.0 || id == 24.0 || id == 27.0 || id == 28.0;
}

}  // namespace

std::string sheet_not_found_message(const std::string& sheet_path) {
  return sheet_path + " The file can not be found. Please check the file location and name.\n";
}

// The scalar run parameters such as ambient_temp are not touched here; only apply_parameter_sheet
// with take_fueling_scalars sets them.
void reset_parameter_sheet(ParameterSheet& s, const SheetOptions& opts) {
  for (auto& row : s.param_rows) row.slot.fill(0.0);
  s.row_line.fill(0);
  s.nrows = 0;
  for (auto& row : s.param_table) row.fill(0.0);
  s.elem_component.fill(0);
  s.elem_is_vessel.fill(false);
  s.elem_is_line.fill(false);
  s.comp_is_tank.fill(false);
  s.comp_first_elem.fill(0);
  s.comp_last_elem.fill(0);
  s.child_count.fill(0);
  s.parent_component.fill(0);
  s.tank_numbers.fill(0);
  // tank_numbers[1] reads 1 while ntank_numbers is still 0; the first id-100 line applied
  // overwrites it.
  if (opts.preset_first_tank_number) s.tank_numbers[1] = 1;
  s.ntank_numbers = 0;
  s.receptacle_component = 0;
  s.ncomp = 0;
  s.ntank_comps = 0;
  // The minimum search at the end of read_parameter_sheet starts from this cap.
  s.initial_pressure = kMaxInitialPressure;
}

void read_parameter_sheet(ParameterSheet& s, std::istream& in, const std::string& source,
                          const SheetOptions& opts) {
  reset_parameter_sheet(s, opts);
  // Caps the option at the storage size, so row index nrows + 1 never passes the last param_rows
  // slot.
  const int max_rows = opts.max_rows < kSheetRowCapacity ? opts.max_rows : kSheetRowCapacity;

  std::string line;
  int lineno = 0;
  int tank_number_lines = 0;
  std::vector<std::string_view> fields;
  // Header: eleven comma-terminated titles and a final title, all ignored. Blank lines before
  // it are skipped like blank lines between data lines, so they do not turn the header into data.
  while (read_line(in, line, lineno, CarriageReturn::at_line_end)) {
    // The first non-blank line is the header; the break discards it and the data loop continues
    // after it. Input that is all blank leaves nrows at 0, which throws at the end.
    if (!is_blank_line(line, Blanks::white_space)) break;
  }
  while (read_line(in, line, lineno, CarriageReturn::at_line_end)) {
    if (is_blank_line(line, Blanks::white_space)) continue;

    split_fields(line, fields);
    // fields 0 and 1 are the text fields, so a line split into 12 fields gives 10 numbers. Fewer
    // than three fields count as 0, never negative.
    const int found = fields.size() > 2 ? static_cast<int>(fields.size()) - 2 : 0;
    if (found != 10) {
      throw InputError(where(source, lineno) + "expected 10 numbers after the two text fields, found " +
                       std::to_string(found));
    }
    // Checked before the row is written; a line over the limit throws before any of its numbers
    // are stored.
    if (s.nrows >= max_rows) {
      throw InputError(where(source, lineno) + "more than " + std::to_string(max_rows) + " data lines");
    }
    // Rows are numbered from 1. nrows is raised only after all ten numbers parse, so a throw
    // leaves nrows unchanged.
    ParamRow& row = s.param_rows[static_cast<std::size_t>(s.nrows) + 1];
    for (int k = 1; k <= 10; ++k) {
      // Number k is field k + 1, past the two text fields.
      const std::string_view text = trim(fields[static_cast<std::size_t>(k) + 1], Blanks::space_tab);
      double v = 0.0;
      if (!parse_finite_number(text, v)) {
        throw InputError(where(source, lineno) + "number " + std::to_string(k) +
                         " after the two text fields is not a finite number: \"" + std::string(text) + "\"");
      }
      row.slot[static_cast<std::size_t>(k)] = v;
    }
    ++s.nrows;
    const int r = s.nrows;
    s.row_line[static_cast<std::size_t>(r)] = lineno;

    // Checks that keep every later table access inside the tables.
    const int c = table_index(row.component(), 0, kMaxComponent, "component", source, lineno);
    const int parent =
        table_index(row.parent_component(), 0, kMaxComponent, "parent component", source, lineno);
    // Truncated id, so 2.7 counts as id 2 for the tank flag below.
    const double id = std::trunc(row.param_id());
    if (r >= kFirstComponentRow) {
      table_index(row.param_id(), 0, kMaxParamId, "parameter id", source, lineno);
      table_index(row.element(), 0, kMaxElement, "element", source, lineno);
      // Counting id-100 lines keeps tank_numbers[++ntank_numbers] in apply_parameter_sheet at most
      // kMaxTanks (49). The 1e9 bound keeps the later cast of the value to int within int range.
      if (id == 100.0) {
        if (++tank_number_lines > kMaxTanks) {
          throw InputError(where(source, lineno) + "more than " + std::to_string(kMaxTanks) +
                           " tank numbers (id 100)");
        }
        if (!(std::fabs(row.value()) < 1.0e9)) {
          throw InputError(where(source, lineno) + "tank number " + num(row.value()) + " is out of range");
        }
      }
    } else if (r == 18 && opts.take_fueling_scalars && !(std::fabs(row.value()) < 1.0e9)) {
      throw InputError(where(source, lineno) + "valve model " + num(row.value()) + " is out of range");
    }

    // Per-line effects of reading.
    if (is_branch_id(row.param_id())) {
      // A count of 1 or less, including 0 and negatives, becomes 1. A count of 3.7 stores 3, and
      // 30 throws because the limit is 29.
      const double n = row.child_count() > 1.0 ? row.child_count() : 1.0;
      s.child_count[static_cast<std::size_t>(c)] =
          table_index(n, 1, kMaxChildren, "child count", source, lineno);
    }
    // A later line for the same component overwrites the parent set by an earlier one.
    s.parent_component[static_cast<std::size_t>(c)] = parent;
    if (id == 2.0) s.comp_is_tank[static_cast<std::size_t>(c)] = true;
    // ncomp ends as the component of the last data line, not the largest component. Lines for 1,
    // 2, 3 then 2 leave ncomp at 2.
    s.ncomp = c;
  }

  if (s.nrows < kFirstComponentRow) {
    throw InputError(source + ": " + std::to_string(s.nrows) + " data lines, at least " +
                     std::to_string(kFirstComponentRow) + " needed");
  }

  // Only components 1..ncomp are counted, so a tank flag above ncomp is ignored.
  s.ntank_comps = 0;
  for (int c = 1; c <= s.ncomp; ++c) {
    if (s.comp_is_tank[static_cast<std::size_t>(c)]) ++s.ntank_comps;
  }
  // Smallest id-2 value of the component lines, MPa -> Pa, never above 100 MPa.
  s.initial_pressure = kMaxInitialPressure;
  // Scalar rows are excluded. Id-2 values 70 and 35 (MPa) give 3.5e7 Pa, and a single value of 120
  // leaves 1e8.
  for (int r = kFirstComponentRow; r <= s.nrows; ++r) {
    const ParamRow& row = s.param_rows[static_cast<std::size_t>(r)];
    if (std::trunc(row.param_id()) == 2.0 && row.value() * 1.0e6 < s.initial_pressure) {
      s.initial_pressure = row.value() * 1.0e6;
    }
  }
}

bool load_parameter_sheet(ParameterSheet& s, const std::string& sheet_path, const SheetOptions& opts) {
  std::ifstream in(sheet_path, std::ios::binary);
  if (!in) return false;
  read_parameter_sheet(s, in, sheet_path, opts);
  return true;
}

void apply_parameter_sheet(ParameterSheet& s, const SheetOptions& opts) {
  // Clears only the tables derived here. comp_is_tank, child_count, parent_component and ncomp
  // come from read_parameter_sheet and are kept.
  for (auto& row : s.param_table) row.fill(0.0);
  s.elem_component.fill(0);
  s.elem_is_vessel.fill(false);
  s.elem_is_line.fill(false);
  s.comp_first_elem.fill(0);
  s.comp_last_elem.fill(0);
  s.tank_numbers.fill(0);
  if (opts.preset_first_tank_number) s.tank_numbers[1] = 1;
  s.ntank_numbers = 0;
  s.receptacle_component = 0;

  // Rows are data rows, not file lines; rows 2 and 6 are not taken.
  if (opts.take_fueling_scalars) {
    s.ambient_temp = s.row_value(1);
    s.soc_reference_mode = s.row_value(3);
    s.fill_target = s.row_value(4);
    s.end_on_hottest_tank = s.row_value(5) > 0.0;
    s.sweep_start = s.row_value(7);
    s.sweep_end = s.row_value(8);
    s.sweep_step = s.row_value(9);
    s.aprr_lower_bound = s.row_value(10);
    s.aprr_initial = s.row_value(11);
    s.target_temp = s.row_value(12);
    s.initial_temp_rule = s.row_value(13);
    s.allowable_peak_flow = s.row_value(14);
    s.hose_pressure_limit = s.row_value(15);
    s.precool_ramp = s.row_value(16);
    s.initial_temp_offset = s.row_value(17);
    // The 0.001 lifts a value stored just below a whole number, so 2.9999996 gives 3, while 2.5
    // still gives 2.
    s.valve_model = static_cast<int>(s.row_value(18) + 0.001);
    s.nominal_end_pressure = s.row_value(19);
  }

  for (int r = kFirstComponentRow; r <= s.nrows; ++r) {
    const ParamRow& row = s.param_rows[static_cast<std::size_t>(r)];
    const double v = row.value();
    // The casts truncate toward zero like table_index, so the ranges checked when reading keep
    // every index below in bounds.
    const int id = static_cast<int>(row.param_id());
    const int c = static_cast<int>(row.component());
    const auto e = static_cast<std::size_t>(row.element());
    // Applied after row 10, so the last id-26 line replaces the row-10 value.
    if (id == 26) s.aprr_lower_bound = v;
    if (id == 28) s.receptacle_component = c;
    // Id 5 clears the vessel flag but id 70 leaves the line flag alone. An id-70 line after an
    // id-5 line for the same element leaves both flags true.
    if (id == 5) {
      s.elem_is_line[e] = true;
      s.elem_is_vessel[e] = false;
    } else if (id == 70) {
      s.elem_is_vessel[e] = true;
    }
    s.elem_component[e] = c;
    // A later line with the same element and id overwrites the earlier value.
    s.param_table[e][static_cast<std::size_t>(id)] = v;
    if (id == 100) {
      s.tank_numbers[static_cast<std::size_t>(++s.ntank_numbers)] = static_cast<int>(v);
    }
    // These ids close a component's element range. A fitting of component 2 at element 7 gives
    // comp_last_elem[2] = 7 and comp_first_elem[3] = 8.
    if (id == 23 || id == 24 || id == 27 || id == 28 || id == 100) {
      s.comp_last_elem[static_cast<std::size_t>(c)] = static_cast<int>(e);
      if (c + 1 <= s.ncomp) s.comp_first_elem[static_cast<std::size_t>(c) + 1] = static_cast<int>(e) + 1;
    }
    // The last component may have no closing line, so its range ends at the element of its latest
    // line.
    if (c == s.ncomp) s.comp_last_elem[static_cast<std::size_t>(s.ncomp)] = static_cast<int>(e);
  }
  // Component 1 has no closing line before it, so its range starts at the element of row 25. This
  // overwrites any value a component-0 line wrote.
  s.comp_first_elem[1] = static_cast<int>(s.param_rows[kFirstComponentRow].element());
}

}  // namespace tavrin
