// The fueling network built from the parameter sheet, its topology checks, and the per-run set-up
// of the gas state, the walls, the flows and the running results.
#include "fueling/fill_network.h"

#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>

#include "common/temperatures.h"
#include "crmath/crmath.h"
#include "fueling/flow_path.h"
#include "fueling/pipe_wall.h"

namespace tavrin {

namespace {

// Formats up to three integers into fmt and prefixes the sheet path with no line, since row 0
// never resolves to a line; unused arguments default to 0 and are ignored by a format with fewer
// specifiers; the text is cut at 399 characters.
[[noreturn]] void network_error(const FillState& s, const char* fmt, int a, int b = 0, int c = 0) {
  char text[400];
  std::snprintf(text, sizeof text, fmt, a, b, c);
  throw InputError(sheet_where(s, 0) + ": " + text);
}

// Names the element and the component it belongs to, so a wrong value in a multi-component sheet
// can be found; the location is the sheet as a whole.
[[noreturn]] void element_error(const FillState& s, int e, const char* what, double value) {
  char text[400];
  std::snprintf(text, sizeof text, "element %d (component %d): %s, got %g", e,
                s.sheet.elem_component[static_cast<std::size_t>(e)], what, value);
  throw InputError(sheet_where(s, 0) + ": " + text);
}

// No bounds check: callers keep e within 1..nelem and id within the table's columns.
double param(const FillState& s, int e, int id) {
  return s.sheet.param_table[static_cast<std::size_t>(e)][static_cast<std::size_t>(id)];
}

// First of ids 23, 24, 27, 28 that is greater than 0; 0 when none is.
double flow_coefficient(const FillState& s, int e) {
  // The order decides, not the size: with id 23 = 0 and id 24 = 0.5, the result is 0.5 even if id
  // 27 is larger.
  for (const int id : {23, 24, 27, 28}) {
    const double k = param(s, e, id);
    if (k > 0.0) return k;
  }
  return 0.0;
}

// Both scalars are checked before any element is built, so a bad model number stops the run with
// its own row rather than a later symptom.
void check_scalars(const FillState& s) {
  const int vm = s.sheet.valve_model;
  if (vm < 1 || vm > 4) {
    char text[200];
    std::snprintf(text, sizeof text, ": valve_model (row 18) must be 1, 2, 3 or 4, got %d", vm);
    throw InputError(sheet_where(s, 18) + text);
  }
  const double rule = s.sheet.initial_temp_rule;
  // Compared as doubles, so a value such as 0.5 is refused rather than rounded.
  if (rule != 0.0 && rule != 1.0) {
    char text[200];
    std::snprintf(text, sizeof text, ": initial_temp_rule (row 13) must be 0 or 1, got %g", rule);
    throw InputError(sheet_where(s, 13) + text);
  }
}

// Element ranges of the components, tank numbering by ascending element, element constants.
void build_elements(FillState& s) {
  const auto& sh = s.sheet;
  const int ncomp = sh.ncomp;
  if (ncomp < 1) network_error(s, "the sheet describes no component (ncomp = %d)", ncomp);
  // The element count is the last component's last element; component arrays are indexed from 1.
  const int n = sh.comp_last_elem[static_cast<std::size_t>(ncomp)];
  if (n < 1 || n > kMaxElement) {
    network_error(s, "component %d ends at element %d: elements must lie in 1..255", ncomp, n);
  }
  s.nelem = n;
  // Ranges must be contiguous: if component 1 covers elements 1..3, component 2 must start at 4,
  // and each range must fit inside 1..n.
  int expected_first = sh.comp_first_elem[1];
  for (int c = 1; c <= ncomp; ++c) {
    const int first = sh.comp_first_elem[static_cast<std::size_t>(c)];
    const int last = sh.comp_last_elem[static_cast<std::size_t>(c)];
    if (first < 1 || last < first || last > n || first != expected_first) {
      network_error(s,
                    "component %d has no valid element range (first element %d, last element %d); "
                    "every component needs its elements numbered after the previous component's and a "
                    "closing line (id 23, 24, 27, 28 or 100)",
                    c, first, last);
    }
    expected_first = last + 1;
  }

  // Tanks are numbered 1, 2, ... in ascending element order; comp_tank stays 0 for line
  // components.
  s.ntanks = 0;
  s.comp_tank.fill(0);
  for (int e = 1; e <= n; ++e) {
    auto& es = s.elem_setup[static_cast<std::size_t>(e)];
    es.flow_coef = flow_coefficient(s, e);
    es.flow_coef_eff = effective_flow_coefficient(es.flow_coef);
    es.end_fitting = is_end_fitting(sh, e);
    es.inner_diameter = es.end_fitting ? kFittingInnerDiameter : param(s, e, 3);
    es.outer_diameter = es.end_fitting ? kFittingOuterDiameter : param(s, e, 4);
    es.length = es.end_fitting ? kFittingLength : param(s, e, 5);
    es.vessel = sh.elem_is_vessel[static_cast<std::size_t>(e)];
    es.state_of_before = false;
    if (sh.elem_is_vessel[static_cast<std::size_t>(e)]) {
      // Checked before the increment, so tank_elem is never written beyond kMaxTanks.
      if (s.ntanks == kMaxTanks) network_error(s, "more than %d tank elements", kMaxTanks);
      ++s.ntanks;
      s.tank_elem[static_cast<std::size_t>(s.ntanks)] = e;
    }
  }

  // Second pass pairs the k-th tank component with the k-th vessel element; each tank component
  // must be that single vessel element, which ties tank numbering to both component and element
  // order.
  int k = 0;
  for (int c = 1; c <= ncomp; ++c) {
    if (!sh.comp_is_tank[static_cast<std::size_t>(c)]) continue;
    const int first = sh.comp_first_elem[static_cast<std::size_t>(c)];
    const int last = sh.comp_last_elem[static_cast<std::size_t>(c)];
    ++k;
    if (first != last || !sh.elem_is_vessel[static_cast<std::size_t>(first)] || k > s.ntanks ||
        s.tank_elem[static_cast<std::size_t>(k)] != first) {
      network_error(s,
                    "tank component %d must consist of one vessel element (id 70); it has elements "
                    "%d..%d",
                    c, first, last);
    }
    s.comp_tank[static_cast<std::size_t>(c)] = k;
    auto& tk = s.tank[static_cast<std::size_t>(k)];
    tk.elem = first;
    tk.component = c;
  }
  // Equal counts are required, so a vessel element inside a line component is refused here.
  if (k != s.ntanks) {
    network_error(s, "%d vessel elements (id 70) but %d tank components (id 2)", s.ntanks, k);
  }
}

// Children and branch indices, and the topology rules that the stepping order relies on.
void build_topology(FillState& s) {
  const auto& sh = s.sheet;
  const int ncomp = sh.ncomp;
  s.branch_index.fill(0);
  for (auto& row : s.child) row.fill(0);

  // Parent rules: component 1 is fed by the station (parent 0) and is a line; every other
  // component has a line parent numbered below it, so the components form a tree walkable in
  // ascending order.
  for (int c = 1; c <= ncomp; ++c) {
    const int parent = sh.parent_component[static_cast<std::size_t>(c)];
    if (c == 1) {
      if (parent != 0) {
        network_error(s,
                      "component 1 is fed by the station but names component %d as its parent; a "
                      "parent must be numbered below its child",
                      parent);
      }
      if (sh.comp_is_tank[1]) {
        network_error(s, "component %d is a tank: the station must feed a line component", 1);
      }
      continue;
    }
    if (parent < 1 || parent > ncomp) {
      network_error(s, "component %d names no valid parent component (column 9 = %d)", c, parent);
    }
    if (parent >= c) {
      network_error(
          s, "component %d names component %d as its parent: a parent must be numbered below its child", c,
          parent);
    }
    if (sh.comp_is_tank[static_cast<std::size_t>(parent)]) {
      network_error(s, "component %d names tank component %d as its parent: only line components feed others",
                    c, parent);
    }
  }

  // Children of each line are counted among higher-numbered components and must match the sheet's
  // child_count; they fill slots 1..count in ascending component order, and branch_index maps a
  // child back to its slot.
  for (int c = 1; c <= ncomp; ++c) {
    if (sh.comp_is_tank[static_cast<std::size_t>(c)]) continue;
    const int count = sh.child_count[static_cast<std::size_t>(c)];
    int named = 0;
    for (int k = c + 1; k <= ncomp; ++k) {
      if (sh.parent_component[static_cast<std::size_t>(k)] == c) ++named;
    }
    if (named != count) {
      network_error(s, "line component %d has child_count %d but %d components name it as their parent", c,
                    count, named);
    }
    // Checked after the count matches but before any slot is written, so child never overflows its
    // row.
    if (count > kMaxChildren) {
      network_error(s, "line component %d has %d children; at most %d are supported", c, count, kMaxChildren);
    }
    int previous = 0;
    for (int j = 1; j <= count; ++j) {
      // The search resumes after the previous child; it always stops because exactly count
      // components name c as parent.
      int k = previous + 1;
      while (sh.parent_component[static_cast<std::size_t>(k)] != c) ++k;  // exists: counted above
      s.child[static_cast<std::size_t>(c)][static_cast<std::size_t>(j)] = k;
      s.branch_index[static_cast<std::size_t>(k)] = j;
      previous = k;
    }
  }

  // A tank is fed by the total outflow of the component numbered just before it.
  for (int c = 2; c <= ncomp; ++c) {
    // A tank must follow its feeding line directly (parent c - 1, itself a line) and be that
    // line's only child, so the line's total outflow is the tank's inflow.
    if (!sh.comp_is_tank[static_cast<std::size_t>(c)]) continue;
    const int parent = sh.parent_component[static_cast<std::size_t>(c)];
    if (parent != c - 1 || sh.comp_is_tank[static_cast<std::size_t>(c - 1)]) {
      network_error(s,
                    "tank component %d is fed by component %d but must be numbered directly after its "
                    "feeding line component",
                    c, parent);
    }
    if (sh.child_count[static_cast<std::size_t>(c - 1)] != 1) {
      network_error(s,
                    "tank component %d must be the only child of its feeding line component %d, which has %d",
                    c, c - 1, sh.child_count[static_cast<std::size_t>(c - 1)]);
    }
  }
}

// Pipe wall constants of pipe element e (shells of equal thickness dr from the inner surface).
void build_pipe_wall(FillState& s, int e) {
  // Inputs ids 3, 4, 5, 7 and 9 are validated; conductivity (id 8) and outer coefficient (id 10)
  // are taken as given.
  auto& pw = s.pipe_wall[static_cast<std::size_t>(e)];
  const double d_in = param(s, e, 3);
  const double d_out = param(s, e, 4);
  const double length = param(s, e, 5);
  const double rho_w = param(s, e, 7);
  const double c_w = param(s, e, 9);
  if (!(d_in > 0.0)) element_error(s, e, "a pipe element needs an inner diameter (id 3) above 0 m", d_in);
  if (!(length > 0.0)) element_error(s, e, "a pipe element needs a length (id 5) above 0 m", length);
  if (!(d_out > d_in)) {
    element_error(s, e, "a pipe element needs an outer diameter (id 4) above its inner diameter", d_out);
  }
  if (!(rho_w * c_w > 0.0)) {
    element_error(s, e, "a pipe wall needs a density (id 7) and specific heat (id 9) above 0", rho_w * c_w);
  }
  pw.diameter = d_in;
  pw.r_i = d_in / 2.0;
  pw.r_o = d_out / 2.0;
  pw.length = length;
  pw.conductivity = param(s, e, 8);
  pw.h_o = param(s, e, 10);
  pw.inner_area = std::numbers::pi * d_in * length;
  pw.flow_area = std::numbers::pi / 4.0 * (d_in * d_in);
  // log_ratio and steady_factor are the terms of steady conduction through a cylindrical shell, Q
  // = 2 pi L k dT / ln(r_o / r_i).
  pw.log_ratio = tavrin::cr::log(pw.r_o / pw.r_i);
  pw.steady_factor = 2.0 * std::numbers::pi * length * pw.conductivity;
  const double thickness = pw.r_o - pw.r_i;
  // The wall is split into pw.n shells of equal thickness dr from the inner surface outward.
  pw.n = pipe_wall_node_count(thickness);
  pw.dr = thickness / static_cast<double>(pw.n);
  for (int j = 0; j < pw.n; ++j) {
    const double r_j = pw.r_i + static_cast<double>(j) * pw.dr;
    const double r_next = r_j + pw.dr;
    // Shell j has inner and outer surface areas at r_j and r_j + dr and heat capacity pi (r_next^2
    // - r_j^2) L rho c; with r_i = 2 mm, dr = 1 mm, L = 1 m the first shell holds pi * 5e-6 m^2 *
    // rho c.
    pw.area_in[static_cast<std::size_t>(j)] = 2.0 * std::numbers::pi * r_j * length;
    pw.area_out[static_cast<std::size_t>(j)] = 2.0 * std::numbers::pi * r_next * length;
    pw.capacity[static_cast<std::size_t>(j)] =
        std::numbers::pi * (r_next * r_next - r_j * r_j) * length * rho_w * c_w;
  }
  // Called after every shell constant is set, since the steady terms depend on them.
  pipe_wall_refresh_steady(pw);
}

// Tank geometry comes from ids 11, 12 and 14; the area (id 12) is not validated.
void build_tank(FillState& s, int k) {
  auto& tk = s.tank[static_cast<std::size_t>(k)];
  const int e = tk.elem;
  tk.volume = param(s, e, 11);
  tk.area = param(s, e, 12);
  tk.diameter = param(s, e, 14);
  if (!(tk.volume > 0.0)) element_error(s, e, "a tank needs a volume (id 11) above 0 m3", tk.volume);
  if (!(tk.diameter > 0.0))
    element_error(s, e, "a tank needs an inner diameter (id 14) above 0 m", tk.diameter);
  WallLayers layers;
  layers.inner_diameter = tk.diameter;
  layers.inner_thickness = param(s, e, 15);
  // Volumetric heat capacity is density times specific heat (ids 16 and 18 for the liner, 20 and
  // 22 for the CFRP shell).
  layers.inner_heat_capacity = param(s, e, 16) * param(s, e, 18);
  layers.inner_conductivity = param(s, e, 17);
  layers.outer_thickness = param(s, e, 19);
  layers.outer_heat_capacity = param(s, e, 20) * param(s, e, 22);
  layers.outer_conductivity = param(s, e, 21);
  if (!(layers.inner_thickness > 0.0 && layers.inner_heat_capacity > 0.0 &&
        layers.inner_conductivity > 0.0)) {
    element_error(s, e,
                  "a tank liner needs thickness (id 15), density (id 16), conductivity (id 17) and specific "
                  "heat (id 18) above 0; liner thickness",
                  layers.inner_thickness);
  }
  if (!(layers.outer_thickness > 0.0 && layers.outer_heat_capacity > 0.0 &&
        layers.outer_conductivity > 0.0)) {
    element_error(s, e,
                  "a tank CFRP shell needs thickness (id 19), density (id 20), conductivity (id 21) and "
                  "specific heat (id 22) above 0; CFRP thickness",
                  layers.outer_thickness);
  }
  // The mesh is built only after both layers have passed their checks.
  build_wall_mesh(tk.mesh, layers);
}

// Lengths, volumes and bends of the line components, and the lines whose equivalent diameter is used.
void build_lines(FillState& s) {
  // Every per-line array is cleared for components 0..ncomp, so tank components keep zeros.
  const auto& sh = s.sheet;
  for (int c = 0; c <= sh.ncomp; ++c) {
    const auto i = static_cast<std::size_t>(c);
    s.line_length[i] = 0.0;
    s.line_volume[i] = 0.0;
    s.bend_total[i] = 0;
    s.equiv_diameter[i] = 0.0;
    s.total_volume[i] = 0.0;
    s.bend_coef[i] = 0.0;
    s.bend_x_pow[i] = 0.0;
    s.flow_area[i] = 0.0;
    s.length_ratio[i] = 0.0;
  }
  s.nlines = 0;
  for (int c = 1; c <= sh.ncomp; ++c) {
    const auto i = static_cast<std::size_t>(c);
    if (sh.comp_is_tank[i]) continue;
    s.line_comps[static_cast<std::size_t>(s.nlines)] = c;
    ++s.nlines;
    const int first = sh.comp_first_elem[i];
    const int last = sh.comp_last_elem[i];
    // The last element of a line is its end fitting; state_of_before is set only when pipe
    // elements precede it.
    s.elem_setup[static_cast<std::size_t>(last)].state_of_before = last > first;
    for (int e = first; e <= last; ++e) {
      const double v = s.elem[static_cast<std::size_t>(e)].V;
      // Length, pipe volume and bends sum the pipe elements only; total_volume also includes the
      // end fitting.
      if (e < last) {
        s.line_length[i] += s.elem_setup[static_cast<std::size_t>(e)].length;
        s.line_volume[i] += v;
        s.bend_total[i] += static_cast<int>(param(s, e, 6));
      }
      s.total_volume[i] += v;
    }
    // Equivalent diameter from V = pi/4 D^2 L: V = 1e-4 m^3 over L = 10 m gives D = 2 sqrt(1e-4 /
    // (10 pi)) = 3.57 mm.
    s.equiv_diameter[i] = 2.0 * std::sqrt(s.line_volume[i] / (std::numbers::pi * s.line_length[i]));
    if (s.line_length[i] > 0.0) {
      const double D = s.equiv_diameter[i];
      bend_geometry(D, s.bend_coef[i], s.bend_x_pow[i]);
      s.flow_area[i] = std::numbers::pi / 4.0 * (D * D);
      s.length_ratio[i] = s.line_length[i] / D;
    }
    // The equivalent diameter enters the station's line losses (component 1) and the injector
    // velocity of a tank (its feeding line); a line without pipe length has none.
    const bool feeds_tank = c + 1 <= sh.ncomp && sh.comp_is_tank[i + 1];
    // Only the station line and lines feeding a tank must have pipe length; other lines keep zero
    // bend and flow terms.
    if ((c == 1 || feeds_tank) && !(s.line_length[i] > 0.0)) {
      network_error(s,
                    c == 1
                        ? "line component %d has no pipe element before its end fitting; the line fed by the "
                          "station needs one for its equivalent diameter"
                        : "line component %d has no pipe element before its end fitting; a line that feeds a "
                          "tank needs one for its equivalent diameter",
                    c);
    }
  }
}

}  // namespace

// "sheet.csv:31" for data row r of the sheet, or "sheet.csv" when the row has no known line.
std::string sheet_where(const FillState& s, int row) {
  // Row 0 or a row without a recorded line gives the bare path; an empty path reads "parameter
  // sheet".
  std::string where = s.config.sheet_path.empty() ? std::string("parameter sheet") : s.config.sheet_path;
  if (row >= 1 && row <= s.sheet.nrows) {
    const int line = s.sheet.row_line[static_cast<std::size_t>(row)];
    if (line > 0) {
      char text[32];
      std::snprintf(text, sizeof text, ":%d", line);
      where += text;
    }
  }
  return where;
}

// Returns the first sheet row for element e and id, compared as doubles; without a match, the
// sheet alone.
std::string param_where(const FillState& s, int e, int id) {
  for (int r = 1; r <= s.sheet.nrows; ++r) {
    const ParamRow& row = s.sheet.param_rows[static_cast<std::size_t>(r)];
    if (row.element() == static_cast<double>(e) && row.param_id() == static_cast<double>(id)) {
      return sheet_where(s, r);
    }
  }
  return sheet_where(s, 0);
}

// Reports the span of source lines holding component c, as ":31" for one line or ":31-40" for
// several.
std::string component_where(const FillState& s, int c) {
  int first = 0;
  int last = 0;
  for (int r = 1; r <= s.sheet.nrows; ++r) {
    if (s.sheet.param_rows[static_cast<std::size_t>(r)].component() != static_cast<double>(c)) continue;
    const int line = s.sheet.row_line[static_cast<std::size_t>(r)];
    if (line <= 0) continue;
    if (first == 0 || line < first) first = line;
    if (line > last) last = line;
  }
  std::string where = sheet_where(s, 0);
  if (first > 0) {
    char text[40];
    std::snprintf(text, sizeof text, first == last ? ":%d" : ":%d-%d", first, last);
    where += text;
  }
  return where;
}

// Rule 0 maps the ambient a (degC) to a tank start temperature, continuous at each break: a = 15
// gives 27.5, a = 25 gives 30 + 5 * 2/3 = 33.3, a = 40 and above gives a; rule 1 uses a itself.
double initial_tank_temp_c(double rule, double a) {
  if (rule == 0.0) {
    if (a <= 0.0) return 15.0;
    if (a < 10.0) return a + 15.0;
    if (a < 20.0) return 25.0 + 0.5 * (a - 10.0);
    if (a < 35.0) return 30.0 + (a - 20.0) * 2.0 / 3.0;
    if (a < 40.0) return 40.0;
    return a;
  }
  if (rule == 1.0) return a;
  // Any other rule throws without a sheet location; check_scalars catches it earlier for the
  // sheet's own value.
  char text[160];
  std::snprintf(text, sizeof text, "initial_temp_rule must be 0 or 1, got %g", rule);
  throw InputError(text);
}

// The order matters: elements before topology, volumes before pipe walls, and build_lines last
// because it sums the element volumes set here.
void build_fill_network(FillState& s) {
  check_scalars(s);
  build_elements(s);
  build_topology(s);
  for (int e = 1; e <= s.nelem; ++e) {
    const auto& es = s.elem_setup[static_cast<std::size_t>(e)];
    auto& el = s.elem[static_cast<std::size_t>(e)];
    if (s.sheet.elem_is_vessel[static_cast<std::size_t>(e)]) {
      el.V = param(s, e, 11);
    } else {
      el.V = es.length * std::numbers::pi / 4.0 * (es.inner_diameter * es.inner_diameter);
    }
  }
  s.npipes = 0;
  s.nbalanced = 0;
  for (int c = 1; c <= s.sheet.ncomp; ++c) {
    if (s.sheet.comp_is_tank[static_cast<std::size_t>(c)]) continue;
    const int first = s.sheet.comp_first_elem[static_cast<std::size_t>(c)];
    const int last = s.sheet.comp_last_elem[static_cast<std::size_t>(c)];
    // Each element of a line except its last (the end fitting) gets a pipe wall and a place in
    // pipe_elems.
    for (int e = first; e < last; ++e) {
      build_pipe_wall(s, e);
      s.pipe_elems[static_cast<std::size_t>(s.npipes)] = e;
      ++s.npipes;
    }
    // A line without pipe elements keeps its end fitting's own balance.
    const int balanced = last_balanced_element(s, static_cast<std::size_t>(c));
    for (int e = first; e <= balanced; ++e) {
      s.balanced_elems[static_cast<std::size_t>(s.nbalanced)] = e;
      // fitting_after records the end fitting that follows the last balanced element when that
      // element is not already the fitting, and 0 otherwise.
      s.fitting_after[static_cast<std::size_t>(s.nbalanced)] = e == balanced && balanced < last ? last : 0;
      ++s.nbalanced;
    }
  }
  s.h_out_tank = 0.0;
  for (int k = 1; k <= s.ntanks; ++k) {
    build_tank(s, k);
    s.h_out_tank = param(s, s.tank[static_cast<std::size_t>(k)].elem, 10);  // highest tank element wins
  }
  build_lines(s);
}

// The network is rebuilt from the sheet at every run, so no geometry or mesh carries over from a
// previous run.
void fill_run_setup(FillState& s) {
  build_fill_network(s);
  const auto& sh = s.sheet;
  const PropertyData& pd = s.props;

  s.dt = kFillTimeStep;
  s.steps_per_second = kStepsPerSecond;
  s.tank_update_interval = s.config.heat.tank_every_step ? 1 : kTankUpdateSteps;
  s.step = 0;
  s.window_steps = 0;
  s.t = 0.0;
  s.next_second = 1.0;
  s.run_flag = RunFlag::kSetUp;
  s.peak_station_flow = 0.0;
  // Start values chosen so the first recorded velocity replaces them in a running maximum and
  // minimum.
  s.max_injector_velocity = -1.0;
  s.end_injector_velocity = 1.0e6;
  s.mean_injector_velocity = 0.0;

  s.T_amb = sh.ambient_temp + kKelvinOffset;
  s.T_cool = s.precool_temp + kKelvinOffset;
  // The sheet's offset is subtracted in kelvin from the rule's temperature.
  const double tank_T =
      initial_tank_temp_c(sh.initial_temp_rule, sh.ambient_temp) + kKelvinOffset - sh.initial_temp_offset;
  s.initial_gas_temp_c = tank_T - kKelvinOffset;

  const double p = sh.initial_pressure;
  s.chss_volume = 0.0;
  int k = 0;
  // Every element starts at the sheet's initial pressure; vessels at the tank temperature, pipes
  // and fittings at ambient.
  for (int e = 1; e <= s.nelem; ++e) {
    auto& el = s.elem[static_cast<std::size_t>(e)];
    el.p = p;
    if (sh.elem_is_vessel[static_cast<std::size_t>(e)]) {
      // k follows element order, matching the tank numbering made in build_elements.
      ++k;
      auto& tk = s.tank[static_cast<std::size_t>(k)];
      el.T = tank_T;
      el.u = internal_energy_pT(pd, p, tank_T);
      el.rho = density_pT(pd, p, tank_T);
      // State of charge is density against the reference density, in percent.
      el.SOC = 100.0 * el.rho / s.rho_ref;
      el.m = el.rho * el.V;
      tk.wall.fill(tank_T);
      tk.gas_T = el.T;
      tk.gas_p = el.p;
      tk.gas_rho = el.rho;
      tk.gas_u = el.u;
      tk.injector_velocity = 0.0;
      s.chss_volume += el.V;
    } else {
      el.T = s.T_amb;
      el.u = internal_energy_pT(pd, p, s.T_amb);
      el.rho = density_pT(pd, p, s.T_amb);
      el.SOC = 0.0;
      el.m = el.rho * el.V;
      s.pipe_wall[static_cast<std::size_t>(e)].nodes.fill(s.T_amb);
    }
    // Start-of-step copies equal the initial state, so the first step has a consistent previous
    // state.
    el.p0 = el.p;
    el.T0 = el.T;
    el.rho0 = el.rho;
    el.u0 = el.u;
    el.m0 = el.m;
    // Specific enthalpy h = p / rho + u in J/kg.
    el.h = el.p / el.rho + el.u;
    // Cleared so the transport properties are computed from the new state before first use.
    el.mu_current = false;
    el.cp_k_current = false;
    s.pipe_wall[static_cast<std::size_t>(e)].heat = 0.0;
  }

  // The station holds the initial state until its first step.
  set_station_state(s, p, s.T_amb);

  for (int c = 0; c <= sh.ncomp; ++c) {
    const auto i = static_cast<std::size_t>(c);
    s.outflow[i] = 0.0;
    s.mean_outflow[i] = 0.0;
    s.friction_loss[i] = 0.0;
    s.bend_loss[i] = 0.0;
    s.branch_flow[i].fill(0.0);
  }

  // Running maxima start far below any physical value so the first sample replaces them.
  s.max_tank_p = -1.0e6;
  s.max_tank_T = -1.0e6;
  s.max_tank_soc = -1.0e6;
  s.max_tank_p_tank = s.nelem;
  s.max_tank_T_tank = s.nelem;
  s.max_tank_soc_tank = s.nelem;
  s.max_tank_T_elem = 0;
  s.hottest_tank = 0;
  s.coldest_tank = 0;
  s.coldest_elem = 0;
}

}  // namespace tavrin
