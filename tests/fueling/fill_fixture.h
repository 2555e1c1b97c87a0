// Test support for the fueling physics: parameter sheets written as strings, an ideal-gas property
// set filled in memory (or written as grid files), and a temporary folder.
#pragma once

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iomanip>
#include <memory>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/property_grids.h"
#include "common/run_config.h"
#include "fueling/fill_network.h"
#include "fueling/fill_state.h"
#include "tests/support/temp_dir.h"

namespace tavrin::testing_support {

// Ideal hydrogen: p = rho R T, u = cv T, with constant transport properties.
inline constexpr double kGasR = 4124.2;           // J/(kg K)
inline constexpr double kGasCv = 10183.0;         // J/(kg K)
inline constexpr double kViscosity = 9.0e-6;      // Pa s
inline constexpr double kHeatCapacity = 14300.0;  // J/(kg K)
inline constexpr double kConductivity = 0.18;     // W/(m K)
inline constexpr double kExpansion = 0.003;       // 1/K

inline double grid_T(int c) {
  return c <= 21 ? 200.0 + 10.0 * (c - 1) : 500.0;
}
inline double grid_E(int c) {
  return c <= 23 ? 1.8e6 + 1.0e5 * (c - 1) : 5.0e6;
}  // J/kg

// Fills the four grids and four tables with the ideal gas above. Pressure and temperature
// grids are bilinear in (rho, T) and (rho, e), so their look-ups are exact; the density grid is
// linear in p and interpolated in 1/T.
inline void fill_ideal_gas(PropertyData& d) {
  for (int r = 0; r < kPressureRows; ++r) {
    const double p = 1.0e5 * r;
    for (int c = 1; c <= 22; ++c) {
      d.density_grid.at(r, c) = p / (kGasR * grid_T(c));
      d.energy_grid.at(r, c) = kGasCv * grid_T(c);
    }
  }
  d.density_grid.rows = kPressureRows;
  d.energy_grid.rows = kPressureRows;
  for (int r = 0; r < kDensityRows; ++r) {
    const double rho = 0.1 * r;
    for (int c = 1; c <= 22; ++c) d.pressure_grid.at(r, c) = rho * kGasR * grid_T(c);
    for (int c = 1; c <= 24; ++c) d.temperature_grid.at(r, c) = grid_E(c) / kGasCv;
  }
  d.pressure_grid.rows = kDensityRows;
  d.temperature_grid.rows = kDensityRows;
  for (int r = 0; r < kTableRows; ++r) {
    for (int c = 1; c < kTableColumns; ++c) {
      const auto i = static_cast<std::size_t>(r * kTableColumns + c);
      d.viscosity_table[i] = kViscosity;
      d.heat_capacity_table[i] = kHeatCapacity;
      d.conductivity_table[i] = kConductivity;
      d.expansion_table[i] = kExpansion;
    }
  }
}

// Writes the ideal-gas grids as the four grid files into `dir` (a prefix ending with a separator).
inline void write_ideal_gas_grids(const std::string& dir) {
  auto write = [&](const char* name, int rows, int values, auto value_of) {
    std::ofstream out(dir + name);
    out.precision(17);
    out << "title line\n";
    for (int r = 0; r < rows; ++r) {
      out << 0;
      for (int c = 1; c < values; ++c) out << ',' << value_of(r, c);
      out << '\n';
    }
  };
  write("Darray.csv", kPressureRows, kPTGridValues,
        [](int r, int c) { return c <= 22 ? 1.0e5 * r / (kGasR * grid_T(c)) : 0.0; });
  write("Earray.csv", kPressureRows, kPTGridValues,
        [](int, int c) { return c <= 22 ? kGasCv * grid_T(c) : 0.0; });
  write("Parray.csv", kDensityRows, kPTGridValues,
        [](int r, int c) { return c <= 22 ? 0.1 * r * kGasR * grid_T(c) : 0.0; });
  write("Tarray.csv", kDensityRows, kTarrayValues, [](int, int c) { return grid_E(c) / kGasCv; });
}

// One component line of a sheet: value, parameter id, component, element, children (column 8),
// parent (column 9).
struct Line {
  double value;
  int id;
  int comp;
  int elem;
  double children = 0.0;
  double parent = 0.0;
};

inline std::string data_line(double value, double id, double comp, double elem, double col8, double col9) {
  char buf[256];
  std::snprintf(buf, sizeof buf, "row,desc,%.17g,%.17g,%.17g,%.17g,0,0,0,%.17g,%.17g,0\n", value, id, comp,
                elem, col8, col9);
  return buf;
}

// Scalar run parameters of rows 1..24 (row r is scalars[r - 1]).
struct Scalars {
  std::vector<double> v = std::vector<double>(24, 0.0);
  Scalars() {
    v[0] = 20.0;   // ambient temperature, degC
    v[2] = 2.0;    // SOC reference mode
    v[3] = 100.0;  // fill target
    v[6] = -40.0;  // sweep start
    v[7] = -40.0;  // sweep end
    v[8] = 10.0;   // sweep step
    v[9] = 1.0;    // APRR lower bound
    v[10] = 20.0;  // APRR initial
    v[11] = 85.0;  // target temperature
    v[12] = 0.0;   // initial temperature rule
    v[13] = 0.06;  // allowable peak flow
    v[14] = 87.5;  // hose pressure limit
    v[15] = 0.0;   // precool ramp
    v[16] = 0.0;   // initial temperature offset
    v[17] = 1.0;   // valve model
    v[18] = 70.0;  // nominal end pressure
  }
  Scalars& set(int row, double value) {
    v[static_cast<std::size_t>(row - 1)] = value;
    return *this;
  }
};

inline std::string sheet_text(const std::vector<Line>& lines, const Scalars& scalars = Scalars()) {
  std::string text = "name,desc,value,id,comp,elem,c5,c6,c7,children,parent,c10\n";
  for (int r = 1; r <= 24; ++r) text += data_line(scalars.v[static_cast<std::size_t>(r - 1)], 0, 0, 0, 0, 0);
  for (const Line& l : lines) text += data_line(l.value, l.id, l.comp, l.elem, l.children, l.parent);
  return text;
}

// Lines of a pipe element (inner/outer diameter, length, bends, steel wall, outer coefficient).
inline void add_pipe(std::vector<Line>& lines, int comp, int elem, int parent, double d_in = 0.01,
                     double length = 2.0, int bends = 0) {
  const double p = parent;
  lines.push_back({d_in, 3, comp, elem, 0, p});
  lines.push_back({d_in + 0.004, 4, comp, elem, 0, p});
  lines.push_back({length, 5, comp, elem, 0, p});
  lines.push_back({static_cast<double>(bends), 6, comp, elem, 0, p});
  lines.push_back({7900.0, 7, comp, elem, 0, p});
  lines.push_back({16.0, 8, comp, elem, 0, p});
  lines.push_back({500.0, 9, comp, elem, 0, p});
  lines.push_back({5.0, 10, comp, elem, 0, p});
}

// The end fitting of a line component with `children` children (flow coefficient id 23).
inline void add_fitting(std::vector<Line>& lines, int comp, int elem, int parent, int children,
                        double K = 2.0) {
  lines.push_back({0.02, 3, comp, elem, 0, static_cast<double>(parent)});
  lines.push_back({K, 23, comp, elem, static_cast<double>(children), static_cast<double>(parent)});
}

// A tank component of one element: initial pressure (MPa), volume, wall data, tank number.
inline void add_tank(std::vector<Line>& lines, int comp, int elem, int parent, double p_mpa, int number,
                     double volume = 0.05) {
  const double p = parent;
  lines.push_back({p_mpa, 2, comp, elem, 0, p});
  lines.push_back({8.0, 10, comp, elem, 0, p});
  lines.push_back({volume, 11, comp, elem, 0, p});
  lines.push_back({1.5, 12, comp, elem, 0, p});
  lines.push_back({0.3, 14, comp, elem, 0, p});
  lines.push_back({0.005, 15, comp, elem, 0, p});
  lines.push_back({945.0, 16, comp, elem, 0, p});
  lines.push_back({0.385, 17, comp, elem, 0, p});
  lines.push_back({1584.0, 18, comp, elem, 0, p});
  lines.push_back({0.02, 19, comp, elem, 0, p});
  lines.push_back({1360.0, 20, comp, elem, 0, p});
  lines.push_back({0.5, 21, comp, elem, 0, p});
  lines.push_back({1020.0, 22, comp, elem, 0, p});
  lines.push_back({1.0, 70, comp, elem, 0, p});
  lines.push_back({static_cast<double>(number), 100, comp, elem, 0, p});
}

// Station line (component 1: pipes 1, 2, fitting 3) feeding a vehicle line (component 2: pipe 4,
// receptacle 5) that feeds tank component 3 (element 6).
inline std::vector<Line> one_tank_network(double p_mpa = 10.0) {
  std::vector<Line> l;
  add_pipe(l, 1, 1, 0, 0.01, 3.0, 2);
  add_pipe(l, 1, 2, 0, 0.01, 2.0, 1);
  add_fitting(l, 1, 3, 0, 1);
  add_pipe(l, 2, 4, 1, 0.008, 1.0);
  add_fitting(l, 2, 5, 1, 1, 1.5);
  add_tank(l, 3, 6, 2, p_mpa, 1);
  return l;
}

// Station line (component 1) with two children: line 2 feeding tank 3, line 4 feeding tank 5.
// Tanks carry display numbers 3 and 7.
inline std::vector<Line> two_tank_network(double p1_mpa = 10.0, double p2_mpa = 10.0) {
  std::vector<Line> l;
  add_pipe(l, 1, 1, 0, 0.01, 3.0, 2);
  add_fitting(l, 1, 2, 0, 2);
  add_pipe(l, 2, 3, 1, 0.008, 1.0);
  add_fitting(l, 2, 4, 1, 1, 1.5);
  add_tank(l, 3, 5, 2, p1_mpa, 3, 0.05);
  add_pipe(l, 4, 6, 1, 0.008, 1.5, 1);
  add_fitting(l, 4, 7, 1, 1, 1.2);
  add_tank(l, 5, 8, 4, p2_mpa, 7, 0.03);
  return l;
}

// A fill state with the sheet read from `text` (named "sheet.csv") and ideal-gas properties.
inline std::unique_ptr<FillState> make_state(const std::string& text) {
  auto s = std::make_unique<FillState>();
  s->config.sheet_path = "sheet.csv";
  std::istringstream in(text);
  read_parameter_sheet(s->sheet, in, "sheet.csv", kFuelingSheet);
  apply_parameter_sheet(s->sheet, kFuelingSheet);
  fill_ideal_gas(s->props);
  return s;
}

// A state ready for a fill run: SOC reference set, precooling temperature of the sweep start,
// run set up.
inline std::unique_ptr<FillState> make_run(const std::string& text, double aprr = 20.0) {
  auto s = make_state(text);
  s->rho_ref = density_pT(s->props, 70.0e6, 288.15);
  s->target_soc = 100.0;
  s->precool_temp = s->sheet.sweep_start;
  s->aprr = aprr;
  fill_run_setup(*s);
  return s;
}

inline std::string error_of(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::runtime_error& e) {  // InputError and RunStop
    return e.what();
  }
  return "(no error)";
}

using tavrin::read_file;
using tavrin::TempDir;
using tavrin::write_file;

}  // namespace tavrin::testing_support
