// Hydrogen property data of the simulators: four grid files, four built-in transport tables and
// the eight look-ups on them (bilinear interpolation on uniform axes, clamped rows, linear
// extension past the edges).
#pragma once

#include <array>
#include <cstddef>
#include <istream>
#include <string>

#include "common/input_error.h"

namespace tavrin {

// Capacity of a grid: rows accepted from its file, values per row.
inline constexpr int kGridRowCapacity = 5000;
inline constexpr int kGridValueCapacity = 50;

// A grid file as rows of doubles, row index from 0 in the order rows were accepted.
struct PropertyGrid {
  std::array<double, static_cast<std::size_t>(kGridRowCapacity) * kGridValueCapacity> value{};
  int rows = 0;  // rows accepted

  double at(int r, int c) const {
    return value[static_cast<std::size_t>(r) * kGridValueCapacity + static_cast<std::size_t>(c)];
  }
  double& at(int r, int c) {
    return value[static_cast<std::size_t>(r) * kGridValueCapacity + static_cast<std::size_t>(c)];
  }
};

// Grid files: values per line and rows the axis needs.
// Darray/Earray: row r <-> p = 0.1 r MPa (0..1000); columns T = 200..400 K by 10, then 500 K.
// Parray: row r <-> rho = 0.1 r kg/m3 (0..650); temperature columns as above.
// Tarray: row r <-> rho as Parray; columns e = 1800..4000 kJ/kg by 100, then 5000 kJ/kg.
inline constexpr int kPTGridValues = 23;
inline constexpr int kTarrayValues = 25;
inline constexpr int kPressureRows = 1001;
inline constexpr int kDensityRows = 651;

// Built-in transport tables: row r <-> p = r MPa (0..100), columns 0..22 as the temperature
// columns of the grids (column 0 holds 0).
inline constexpr int kTableRows = 101;
inline constexpr int kTableColumns = 23;
using TransportTable = std::array<double, static_cast<std::size_t>(kTableRows) * kTableColumns>;

// All property data of a simulator (about 8 MB: keep it in the heap-allocated state).
struct PropertyData {
  PropertyGrid density_grid;             // "Darray.csv": kg/m3 of (p, T)
  PropertyGrid temperature_grid;         // "Tarray.csv": K of (rho, e)
  PropertyGrid energy_grid;              // "Earray.csv": J/kg of (p, T)
  PropertyGrid pressure_grid;            // "Parray.csv": Pa of (rho, T)
  TransportTable viscosity_table{};      // Pa s
  TransportTable heat_capacity_table{};  // J/(kg K), isobaric
  TransportTable conductivity_table{};   // W/(m K)
  TransportTable expansion_table{};      // 1/K, volumetric
};

// Reads one grid from a stream. A line from which `values_per_line` comma-separated numbers can be
// read (blanks allowed after a comma) becomes the next row (its first values_per_line numbers);
// any other line is skipped silently. A CR before a line end is dropped. Throws InputError when
// fewer than rows_needed or more than kGridRowCapacity rows are accepted.
void read_property_grid(PropertyGrid& grid, std::istream& in, const std::string& source, int values_per_line,
                        int rows_needed);

// Loads "Darray.csv", "Tarray.csv", "Earray.csv" and "Parray.csv", in this order, each from
// grid_dir followed directly by the file name. Throws InputError for a file that cannot be opened.
void load_property_grids(PropertyData& data, const std::string& grid_dir);

// Fills the four built-in transport tables.
void init_transport_tables(PropertyData& data);

namespace detail {

// Column of an axis: index c, base value xc and width w of the interval [xc, xc + w].
struct GridColumn {
  int c;
  double xc;
  double w;
};

// Base value and width of the interval k of an axis, from column k + 1 to column k + 2.
struct ColumnInterval {
  double xc;
  double w;
};

// Temperature columns: c = 1..21 <-> 200..400 K by 10 K, c = 22 <-> 500 K; interval k = c - 1.
inline constexpr std::array<ColumnInterval, 21> kTemperatureIntervals = [] {
  std::array<ColumnInterval, 21> a{};
  for (std::size_t k = 0; k < a.size(); ++k)
    a[k] = {200.0 + 10.0 * static_cast<double>(k), k < 20 ? 10.0 : 100.0};
  return a;
}();

// Internal-energy columns (E in kJ/kg): c = 1..23 <-> 1800..4000 by 100, c = 24 <-> 5000.
inline constexpr std::array<ColumnInterval, 23> kEnergyIntervals = [] {
  std::array<ColumnInterval, 23> a{};
  for (std::size_t k = 0; k < a.size(); ++k)
    a[k] = {1800.0 + 100.0 * static_cast<double>(k), k < 22 ? 100.0 : 1000.0};
  return a;
}();

// Column of an axis whose value lies d above the axis's first column: interval k = trunc(scale d)
// (scale = 1 / the regular width), the first interval below the end of the first interval, the last
// from the last column but one on; fractions outside [0, 1] extend linearly. A NaN falls into the
// first interval (its result is NaN).
template <std::size_t N>
inline GridColumn axis_column(const std::array<ColumnInterval, N>& intervals, double d, double scale) {
  constexpr int last = static_cast<int>(N) - 1;
  int k = last;
  if (!(d >= intervals[0].w)) {
    k = 0;
  } else if (!(d > intervals[last].xc - intervals[0].xc)) {
    k = static_cast<int>(scale * d);
  }
  const ColumnInterval& i = intervals[static_cast<std::size_t>(k)];
  return {k + 1, i.xc, i.w};
}

// Below 210 K the first interval is used, from 400 K on the last (400..500 K).
inline GridColumn temperature_column(double T) {
  return axis_column(kTemperatureIntervals, T - 200.0, 0.1);
}

// Below 1900 kJ/kg the first interval is used, from 4000 kJ/kg on the last (4000..5000).
inline GridColumn energy_column(double E) {
  return axis_column(kEnergyIntervals, E - 1800.0, 0.01);
}

// Lower row of the interval for row coordinate y: trunc(y), at most `last` (the second-to-last
// row of the axis), so that beyond the axis the last interval extends linearly. Below row 0
// (negative pressure or density, or NaN) the first interval extends, never an index below 0.
inline int grid_row(double y, int last) {
  if (y > static_cast<double>(last)) return last;
  if (y >= 0.0) return static_cast<int>(y);
  return 0;
}

// Two doubles that take each arithmetic operation together, lane by lane. Each lane is rounded
// exactly as the same operation on one double, so results are the same bit for bit; the pair
// costs one division where two single divisions would each wait for the divider.
using DoublePair = double __attribute__((vector_size(16)));

// a = G[r][c] + (G[r][c+1] - G[r][c]) (x - xc)/w, b likewise in row r + 1,
// result = a + (b - a)(y - r). The two rows are interpolated as one pair (a, b).
inline double bilinear(const double* g, std::size_t stride, int r, GridColumn col, double x, double y) {
  const double* g0 = g + static_cast<std::size_t>(r * static_cast<int>(stride) + col.c);
  const double* g1 = g0 + stride;
  const DoublePair left = {g0[0], g1[0]};
  const DoublePair right = {g0[1], g1[1]};
  const DoublePair ab = left + (right - left) * (x - col.xc) / col.w;
  return ab[0] + (ab[1] - ab[0]) * (y - static_cast<double>(r));
}

inline double pT_grid_lookup(const PropertyGrid& grid, double p, double T) {
  const double y = p * 1.0e-5;  // row r <-> 0.1 r MPa
  return bilinear(grid.value.data(), kGridValueCapacity, grid_row(y, 999), temperature_column(T), T, y);
}

inline double rhoT_grid_lookup(const PropertyGrid& grid, double rho, double T) {
  const double y = 10.0 * rho;  // row r <-> 0.1 r kg/m3
  return bilinear(grid.value.data(), kGridValueCapacity, grid_row(y, 649), temperature_column(T), T, y);
}

inline double table_lookup(const TransportTable& table, double p_mpa, double T) {
  const double y = p_mpa;  // row r <-> r MPa
  return bilinear(table.data(), kTableColumns, grid_row(y, 99), temperature_column(T), T, y);
}

}  // namespace detail

// Density, kg/m3, from pressure p (Pa) and temperature T (K); density grid.
inline double density_pT(const PropertyData& d, double p, double T) {
  return detail::pT_grid_lookup(d.density_grid, p, T);
}

// Specific internal energy, J/kg, from p (Pa) and T (K); internal-energy grid.
inline double internal_energy_pT(const PropertyData& d, double p, double T) {
  return detail::pT_grid_lookup(d.energy_grid, p, T);
}

// Pressure, Pa, from density rho (kg/m3) and T (K); pressure grid.
inline double pressure_rhoT(const PropertyData& d, double rho, double T) {
  return detail::rhoT_grid_lookup(d.pressure_grid, rho, T);
}

// Temperature, K, from density rho (kg/m3) and specific internal energy e (J/kg); temperature grid.
inline double temperature_rhoE(const PropertyData& d, double rho, double e) {
  const double y = 10.0 * rho;
  const double E = e * 0.001;  // kJ/kg
  return detail::bilinear(d.temperature_grid.value.data(), kGridValueCapacity, detail::grid_row(y, 649),
                          detail::energy_column(E), E, y);
}

// Dynamic viscosity, Pa s, from p (MPa) and T (K).
inline double viscosity_pT(const PropertyData& d, double p_mpa, double T) {
  return detail::table_lookup(d.viscosity_table, p_mpa, T);
}

// Isobaric specific heat capacity, J/(kg K), from p (MPa) and T (K).
inline double heat_capacity_pT(const PropertyData& d, double p_mpa, double T) {
  return detail::table_lookup(d.heat_capacity_table, p_mpa, T);
}

// Thermal conductivity, W/(m K), from p (MPa) and T (K).
inline double conductivity_pT(const PropertyData& d, double p_mpa, double T) {
  return detail::table_lookup(d.conductivity_table, p_mpa, T);
}

// Isobaric specific heat capacity, thermal conductivity and dynamic viscosity at one state: the
// three tables share their axes, so the row and column are found once. Each value is the one of
// the single look-up.
struct TransportProperties {
  double cp;     // J/(kg K)
  double k_gas;  // W/(m K)
  double mu;     // Pa s
};

inline TransportProperties transport_pT(const PropertyData& d, double p_mpa, double T) {
  const int r = detail::grid_row(p_mpa, 99);  // row r <-> r MPa
  const detail::GridColumn col = detail::temperature_column(T);
  return {detail::bilinear(d.heat_capacity_table.data(), kTableColumns, r, col, T, p_mpa),
          detail::bilinear(d.conductivity_table.data(), kTableColumns, r, col, T, p_mpa),
          detail::bilinear(d.viscosity_table.data(), kTableColumns, r, col, T, p_mpa)};
}

// Volumetric thermal expansion coefficient, 1/K, from p (MPa) and T (K).
inline double expansion_pT(const PropertyData& d, double p_mpa, double T) {
  return detail::table_lookup(d.expansion_table, p_mpa, T);
}

}  // namespace tavrin
