// Generation of the simulators' property data from the property library's core: the four grid
// files and the source of the four built-in transport tables.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace tavrin::grids {

// A grid as computed: rows x columns, column 0 holding the row's axis value.
struct GridValues {
  std::string file_name;  // "Darray.csv", ...
  int rows = 0;
  int columns = 0;
  std::vector<double> value;   // row-major
  int zero_density_cells = 0;  // row 0 cells set to the zero-density (zero-pressure) limit
  int extended_cells = 0;      // cells the core could not give, filled along their row

  std::size_t index(int r, int c) const {
    return static_cast<std::size_t>(r) * static_cast<std::size_t>(columns) + static_cast<std::size_t>(c);
  }
  double& at(int r, int c) { return value[index(r, c)]; }
  double at(int r, int c) const { return value[index(r, c)]; }
};

// Column axes: temperatures 200..400 K by 10 K and 500 K; internal energies 1800..4000 kJ/kg by
// 100 kJ/kg and 5000 kJ/kg. Index 0 of each is unused (column 0 holds the row axis).
double temperature_axis(int c);
double energy_axis_kj(int c);

// Fills the cells of row r that ok[c] marks as missing (columns 1..columns-1) by linear extension
// in the column axis value: between the nearest valid cells where there are valid cells on both
// sides, else from the two nearest valid cells on the one side. With fewer than two valid cells
// in the row, a missing cell copies the row above (0 in row 0). Returns the number filled.
int extend_missing_cells(GridValues& g, int r, const std::vector<bool>& ok, double (*axis)(int));

// The four grids, in the order density, internal energy, pressure, temperature:
// "Darray.csv" rho (kg/m3) of p = 0.1 r MPa, T; "Earray.csv" e (J/kg) of p, T;
// "Parray.csv" p (Pa) of rho = 0.1 r kg/m3, T; "Tarray.csv" T (K) of rho, e.
std::array<GridValues, 4> compute_grids();

// One grid as file text: one line per row, values separated by commas, printf format "%.10g".
std::string grid_file_text(const GridValues& grid);

// Writes the four files into dir (created if missing). Each file is written under a temporary
// name and renamed, so a file of the final name is always complete. Returns the grids written.
// Throws std::runtime_error when a file cannot be written.
std::array<GridValues, 4> write_grid_files(const std::string& dir);

// The transport tables (101 pressures 0..100 MPa x 22 temperatures) as the text of the C++ source
// file common/transport_table_values.cpp.
std::string transport_tables_source();

}  // namespace tavrin::grids
