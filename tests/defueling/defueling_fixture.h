// Test fixtures of the defueling simulator: a state with ideal-gas property grids (so the tests need no
// grid files), a builder for parameter sheets, and a temporary folder.
#pragma once

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "common/property_grids.h"
#include "common/run_config.h"
#include "defueling/defueling_sheet.h"
#include "defueling/defueling_state.h"
#include "tests/support/temp_dir.h"

namespace tavrin::test {

inline constexpr double kGasConstant = 4124.2;  // J/(kg K), hydrogen
inline constexpr double kCv = 10183.0;          // J/(kg K)
inline constexpr double kB = 1.93e-6;           // K/Pa, compressibility Z = 1 + b p / T

// Temperature of grid column c (K): 200..400 K by 10 K, then 500 K.
inline double grid_column_T(int c) {
  return c <= 21 ? 200.0 + 10.0 * (c - 1) : 500.0;
}

// A simple real gas on the grids: rho = p / (R (T + b p)), i.e. a compressibility Z = 1 + b p / T that
// falls with temperature as hydrogen's does (Z = 1.45 at 70 MPa and 300 K), u = cv T, and the
// consistent expansion coefficient 1 / (T + b p); smooth transport properties of hydrogen's order of
// magnitude. The tests so depend on no grid file and no table values.
inline void fill_test_gas(PropertyData& d) {
  for (int r = 0; r <= 1000; ++r) {
    const double p = 1.0e5 * r;
    for (int c = 1; c <= 22; ++c) {
      d.density_grid.at(r, c) = p / (kGasConstant * (grid_column_T(c) + kB * p));
      d.energy_grid.at(r, c) = kCv * grid_column_T(c);
    }
  }
  d.density_grid.rows = 1001;
  d.energy_grid.rows = 1001;
  for (int r = 0; r < kTableRows; ++r) {
    const double p_mpa = r;
    for (int c = 1; c < kTableColumns; ++c) {
      const double T = grid_column_T(c);
      const std::size_t i = static_cast<std::size_t>(r * kTableColumns + c);
      d.viscosity_table[i] = 9.0e-6 * std::pow(T / 300.0, 0.7) * (1.0 + 0.002 * p_mpa);
      d.heat_capacity_table[i] = kCv + kGasConstant;
      d.conductivity_table[i] = 0.19 * std::pow(T / 300.0, 0.8) + 0.001 * p_mpa;
      d.expansion_table[i] = 1.0 / (T + kB * p_mpa * 1e6);
    }
  }
}

// A parameter sheet as text: rows 1..24 scalars, then component lines.
class SheetBuilder {
 public:
  SheetBuilder() { scalars_.assign(24, 0.0); }
  SheetBuilder& scalar(int row, double value) {
    scalars_[static_cast<std::size_t>(row - 1)] = value;
    return *this;
  }
  SheetBuilder& line(double value, int id, int component, int element) {
    std::ostringstream o;
    o.precision(17);
    o << "p" << id << ",-," << value << "," << id << "," << component << "," << element << ",0,0,0,1,0,0\n";
    lines_ += o.str();
    return *this;
  }
  // A pipe element: inner and outer diameter and length (m), stainless wall.
  SheetBuilder& pipe(int component, int element, double d_in, double d_out, double length) {
    line(d_in, 3, component, element).line(d_out, 4, component, element);
    line(length, 5, component, element);
    line(7900, 7, component, element).line(16, 8, component, element);
    return line(500, 9, component, element);
  }
  // An end fitting: its flow coefficient (id 23) closes the component.
  SheetBuilder& fitting(int component, int element) {
    line(0.004, 3, component, element).line(0.006, 4, component, element);
    return line(0.1, 23, component, element);
  }
  // A Type IV tank of volume V (m^3) with a 5 mm HDPE liner and a 20 mm CFRP shell.
  SheetBuilder& tank(int component, int element, double p_mpa, double t_c, int number, double V,
                     double h_out) {
    line(p_mpa, 2, component, element).line(t_c, 1, component, element);
    line(1, 70, component, element).line(h_out, 10, component, element);
    line(V, 11, component, element).line(0.56, 12, component, element);
    line(0.23, 14, component, element);
    line(0.005, 15, component, element).line(945, 16, component, element);
    line(0.385, 17, component, element).line(1584, 18, component, element);
    line(0.020, 19, component, element).line(1500, 20, component, element);
    line(0.5, 21, component, element).line(1120, 22, component, element);
    return line(number, 100, component, element);
  }
  std::string text() const {
    std::ostringstream o;
    o.precision(17);
    o << "Name,Unit,Value,Id,Comp,Elem,c5,c6,c7,Children,Parent,c10\n";
    for (std::size_t i = 0; i < scalars_.size(); ++i) {
      o << "row" << (i + 1) << ",-," << scalars_[i] << ",0,0,0,0,0,0,0,0,0\n";
    }
    return o.str() + lines_;
  }

 private:
  std::vector<double> scalars_;
  std::string lines_;
};

// One 29 L tank (component 3, element 5) discharging through a line (component 2: pipe element 3,
// end fitting 4); component 1 (pipe 1, fitting 2) is never stepped. 70 MPa, 25 degC, ambient 25 degC,
// flow control at 2 g/s down to 5 MPa.
inline SheetBuilder one_tank_sheet() {
  SheetBuilder b;
  b.scalar(20, 25.0).scalar(21, 1.0).scalar(22, 2.0).scalar(23, 0.0).scalar(24, 5.0);
  b.pipe(1, 1, 0.005, 0.00635, 0.5).fitting(1, 2);
  b.pipe(2, 3, 0.005, 0.00635, 0.5).fitting(2, 4);
  b.tank(3, 5, 70.0, 25.0, 1, 0.029, 6.0);
  return b;
}

// A heap-allocated state read from `sheet` with ideal-gas grids.
inline std::unique_ptr<DefuelingState> make_state(const SheetBuilder& sheet) {
  auto s = std::make_unique<DefuelingState>();
  fill_test_gas(s->props);
  std::istringstream in(sheet.text());
  read_parameter_sheet(s->sheet, in, "sheet.csv", kDefuelingSheet);
  apply_parameter_sheet(s->sheet, kDefuelingSheet);
  apply_defueling_sheet(*s, "sheet.csv");
  return s;
}

// Rows of a comma-separated text, each cut into its cells.
inline std::vector<std::vector<std::string>> csv_rows(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> cells;
    std::istringstream l(line);
    std::string cell;
    while (std::getline(l, cell, ',')) cells.push_back(cell);
    rows.push_back(cells);
  }
  return rows;
}

using tavrin::read_file;
using tavrin::TempDir;
using tavrin::write_file;

}  // namespace tavrin::test
