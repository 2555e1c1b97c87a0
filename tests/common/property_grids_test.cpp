// Grid loading and the eight look-ups: cells, fractions, clamping and linear extension.
#include "common/property_grids.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <string>

#include "tests/support/input_error_of.h"
#include "tests/support/temp_dir.h"

namespace tavrin {
namespace {

// Cell value with no linear structure, so a wrong row or column gives a wrong result.
double cell(int r, int c) {
  // The value is quadratic in both indices and has a cross term, so using a neighbouring row or
  // column, or swapping them, changes the result.
  return 1000.0 + 0.37 * r * r + 11.0 * c * c + 0.01 * r * c * c;
}

std::unique_ptr<PropertyData> data_with_cells() {
  // All four grids get kPressureRows rows and kTarrayValues columns, more than some look-ups read.
  // Transport tables are flat and row-major with kTableColumns per row.
  auto d = std::make_unique<PropertyData>();
  for (PropertyGrid* g : {&d->density_grid, &d->energy_grid, &d->pressure_grid, &d->temperature_grid}) {
    g->rows = kPressureRows;
    for (int r = 0; r < kPressureRows; ++r)
      for (int c = 0; c < kTarrayValues; ++c) g->at(r, c) = cell(r, c);
  }
  for (TransportTable* t :
       {&d->viscosity_table, &d->heat_capacity_table, &d->conductivity_table, &d->expansion_table}) {
    for (int r = 0; r < kTableRows; ++r)
      for (int c = 0; c < kTableColumns; ++c)
        (*t)[static_cast<std::size_t>(r * kTableColumns + c)] = cell(r, c);
  }
  return d;
}

// The interpolation written out for a given cell (r, c), column fraction fx and row fraction fy.
double expected(int r, int c, double fx, double fy) {
  // Interpolates along the column first, then along the row. A fraction outside 0..1 extends the
  // edge interval linearly.
  const double a = cell(r, c) + (cell(r, c + 1) - cell(r, c)) * fx;
  const double b = cell(r + 1, c) + (cell(r + 1, c + 1) - cell(r + 1, c)) * fx;
  return a + (b - a) * fy;
}

enum class Op { density, energy, pressure, temperature, viscosity, heat_capacity, conductivity, expansion };

// The first argument is pressure or density and the second is temperature or energy, each in the
// look-up's own units.
double call(const PropertyData& d, Op op, double a, double b) {
  switch (op) {
    case Op::density:
      return density_pT(d, a, b);
    case Op::energy:
      return internal_energy_pT(d, a, b);
    case Op::pressure:
      return pressure_rhoT(d, a, b);
    case Op::temperature:
      return temperature_rhoE(d, a, b);
    case Op::viscosity:
      return viscosity_pT(d, a, b);
    case Op::heat_capacity:
      return heat_capacity_pT(d, a, b);
    case Op::conductivity:
      return conductivity_pT(d, a, b);
    case Op::expansion:
      return expansion_pT(d, a, b);
  }
  // Never reached while the switch names every Op.
  return 0.0;
}

TEST(Lookup, CellsAndFractions) {
  const auto d = data_with_cells();
  struct Case {
    const char* what;
    Op op;
    double a, b;  // inputs in the look-up's units
    int r, c;
    double fx, fy;
  };
  // Worked example: 70 MPa at 0.1 MPa per row gives row 700. 288.15 K falls in column 9 (280..290
  // K), so fx = 8.15 / 10 = 0.815. For 105 MPa the last interval, rows 999..1000, is extended to
  // fy = 1050 - 999 = 51. Density 12.34 gives row 123 with fy 0.4. Energy 2345 kJ/kg falls in
  // column 6 (2300..2400), so fx = 0.45. Transport rows step 1 MPa, so 35.5 gives row 35 with fy
  // 0.5.
  const Case cases[] = {
      {"70 MPa, 288.15 K", Op::density, 7.0e7, 288.15, 700, 9, 0.815, 0.0},
      {"105 MPa extends rows 999/1000", Op::density, 1.05e8, 300.0, 999, 11, 0.0, 51.0},
      {"195 K extends below 200 K", Op::energy, 3.05e7, 195.0, 305, 1, -0.5, 0.0},
      {"205 K in column 1", Op::energy, 3.0e6, 205.0, 30, 1, 0.5, 0.0},
      {"400 K: column 21, width 100", Op::density, 1.0e6, 400.0, 10, 21, 0.0, 0.0},
      {"450 K halfway to 500 K", Op::density, 1.0e6, 450.0, 10, 21, 0.5, 0.0},
      {"600 K extends beyond 500 K", Op::density, 1.0e6, 600.0, 10, 21, 2.0, 0.0},
      {"399 K", Op::density, 1.0e6, 399.0, 10, 20, 0.9, 0.0},
      {"rho 70 extends rows 649/650", Op::pressure, 70.0, 300.0, 649, 11, 0.0, 51.0},
      {"rho 12.34", Op::pressure, 12.34, 252.5, 123, 6, 0.25, 0.4},
      {"e 1850 kJ/kg: column 1", Op::temperature, 10.0, 1.85e6, 100, 1, 0.5, 0.0},
      {"e 1750 kJ/kg extends below", Op::temperature, 10.0, 1.75e6, 100, 1, -0.5, 0.0},
      {"e 4000 kJ/kg: column 23, width 1000", Op::temperature, 10.0, 4.0e6, 100, 23, 0.0, 0.0},
      {"e 4500 kJ/kg", Op::temperature, 10.0, 4.5e6, 100, 23, 0.5, 0.0},
      {"e 2345 kJ/kg", Op::temperature, 0.25, 2.345e6, 2, 6, 0.45, 0.5},
      {"viscosity 0 MPa 300 K", Op::viscosity, 0.0, 300.0, 0, 11, 0.0, 0.0},
      {"specific heat 35.5 MPa 255 K", Op::heat_capacity, 35.5, 255.0, 35, 6, 0.5, 0.5},
      {"conductivity 120 MPa", Op::conductivity, 120.0, 300.0, 99, 11, 0.0, 21.0},
      {"expansion 100 MPa 500 K", Op::expansion, 100.0, 500.0, 99, 21, 1.0, 1.0},
  };
  for (const Case& k : cases) {
    const double want = expected(k.r, k.c, k.fx, k.fy);
    EXPECT_NEAR(call(*d, k.op, k.a, k.b), want, 1e-9 * std::fabs(want)) << k.what;
  }
}

TEST(Lookup, ExactOnBilinearDataIncludingExtension) {
  // On a grid sampled from a function that is bilinear in the axis values, every look-up (inside
  // the grid or extended past its edges) reproduces the function to rounding error.
  auto d = std::make_unique<PropertyData>();
  // Temperature columns step 10 K up to 400 K at column 21, then column 22 is 500 K. Energy
  // columns step 100 kJ/kg, then column 24 is 5000.
  auto temp_of = [](int c) { return c <= 21 ? 200.0 + 10.0 * (c - 1) : 500.0; };
  auto energy_of = [](int c) { return c <= 23 ? 1800.0 + 100.0 * (c - 1) : 5000.0; };
  // f is bilinear in (y, x), so bilinear interpolation and linear extension reproduce it exactly.
  auto f = [](double y, double x) { return 3.0 + 0.5 * y - 0.02 * x + 1e-4 * x * y; };
  for (int r = 0; r < kPressureRows; ++r) {
    for (int c = 1; c <= 22; ++c) {
      d->density_grid.at(r, c) = f(0.1 * r, temp_of(c));   // y in MPa
      // The same function fills the pressure grid, with y read as density in kg/m3.
      d->pressure_grid.at(r, c) = f(0.1 * r, temp_of(c));  // y in kg/m3
    }
    for (int c = 1; c <= 24; ++c) d->temperature_grid.at(r, c) = f(0.1 * r, energy_of(c));
  }
  // The points include ones beyond 500 K, below 200 K and above 100 MPa, so the extension is
  // checked too.
  const double pts[][2] = {{0.05, 200.0},  {12.34, 287.6}, {70.0, 288.15}, {99.95, 500.0},
                           {105.0, 195.0}, {33.3, 450.0},  {0.0, 620.0}};
  for (const auto& pt : pts) {
    EXPECT_NEAR(density_pT(*d, pt[0] * 1e6, pt[1]), f(pt[0], pt[1]), 1e-9) << pt[0] << " " << pt[1];
  }
  const double rts[][2] = {{0.0, 200.0}, {12.34, 255.0}, {64.95, 400.0}, {70.0, 150.0}};
  for (const auto& pt : rts) {
    EXPECT_NEAR(pressure_rhoT(*d, pt[0], pt[1]), f(pt[0], pt[1]), 1e-9) << pt[0] << " " << pt[1];
  }
  const double res[][2] = {{0.0, 1800.0}, {20.05, 2345.6}, {64.9, 4000.0}, {70.0, 5500.0}, {3.0, 1500.0}};
  for (const auto& pt : res) {
    EXPECT_NEAR(temperature_rhoE(*d, pt[0], pt[1] * 1e3), f(pt[0], pt[1]), 1e-9) << pt[0] << " " << pt[1];
  }
}

TEST(Lookup, NegativeAndNanInputsStayInsideTheGrid) {
  // Below row 0 the first interval is extended (never an index below 0); NaN gives NaN.
  const auto d = data_with_cells();
  // -0.2 MPa is two row steps below row 0, so fy = -2. Density -0.5 at 0.1 kg/m3 per row gives fy
  // = -5.
  EXPECT_NEAR(density_pT(*d, -2.0e5, 300.0), expected(0, 11, 0.0, -2.0), 1e-9);
  EXPECT_NEAR(pressure_rhoT(*d, -0.5, 300.0), expected(0, 11, 0.0, -5.0), 1e-9);
  EXPECT_TRUE(std::isnan(density_pT(*d, std::nan(""), 300.0)));
  EXPECT_TRUE(std::isnan(density_pT(*d, 1.0e6, std::nan(""))));
  EXPECT_TRUE(std::isnan(temperature_rhoE(*d, 1.0, std::nan(""))));
}

// Cell values are r * 100 + c, and the optional title comes first.
std::string grid_text(int rows, int values, const std::string& title = "") {
  std::string text = title;
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < values; ++c) {
      if (c > 0) text += ',';
      text += std::to_string(r * 100 + c);
    }
    text += "\n";
  }
  return text;
}

std::string read_error(const std::string& text, int values, int rows_needed) {
  auto g = std::make_unique<PropertyGrid>();
  std::istringstream in(text);
  // The file name is passed so that messages can be compared in full.
  return input_error_of([&] { read_property_grid(*g, in, "grids/Darray.csv", values, rows_needed); });
}

TEST(GridFile, SkippedLinesDoNotShiftRows) {
  auto g = std::make_unique<PropertyGrid>();
  std::string text = "p,T200,T210\n\n0, 1,2\n";  // title, blank, blanks after commas
  text += "1,2\n";                               // short line: skipped
  text += "10,11,12,13,14\r\n";                  // more values than needed, CRLF
  text += "20 ,21,22\n";                         // a blank before a comma stops the numbers
  text += "x,1,2\n";                             // not a number
  text += "30,31,32";                            // last line without line end
  std::istringstream in(text);
  read_property_grid(*g, in, "g.csv", 3, 3);
  // Only accepted lines count as rows: the title, the blank line and the three rejected lines do
  // not.
  ASSERT_EQ(g->rows, 3);
  EXPECT_EQ(g->at(0, 1), 1.0);
  EXPECT_EQ(g->at(1, 0), 10.0);
  EXPECT_EQ(g->at(1, 2), 12.0);
  EXPECT_EQ(g->at(1, 3), 0.0);  // only the first three values are stored
  EXPECT_EQ(g->at(2, 2), 32.0);
}

TEST(GridFile, RowCountErrors) {
  EXPECT_EQ(read_error(grid_text(998, 23, "title\n"), 23, 1001),
            "grids/Darray.csv: 998 rows of 23 values, 1001 needed");
  EXPECT_EQ(read_error(grid_text(1001, 22), 23, 1001), "grids/Darray.csv: 0 rows of 23 values, 1001 needed");
  EXPECT_EQ(read_error(grid_text(5001, 23, "title\n"), 23, 1001),
            "grids/Darray.csv:5002: more than 5000 rows of 23 values");
  EXPECT_EQ(read_error(grid_text(5000, 23), 23, 1001), "(no error)");
}

TEST(GridFile, LoadsTheFourFilesFromThePrefix) {
  TempDir dir;
  // Each file gets a distinct first value so that a swapped file shows.
  auto file = [](int rows, int values, double mark) {
    std::string text = "title\n";
    for (int r = 0; r < rows; ++r) {
      text += std::to_string(r == 0 ? mark : r);
      for (int c = 1; c < values; ++c) {
        text += ',';
        text += std::to_string(c);
      }
      text += "\r\n";
    }
    return text;
  };
  write_file(dir.file("gDarray.csv"), file(kPressureRows, 23, -1));
  write_file(dir.file("gEarray.csv"), file(kPressureRows, 23, -2));
  write_file(dir.file("gParray.csv"), file(kDensityRows, 23, -3));
  write_file(dir.file("gTarray.csv"), file(kDensityRows, 25, -4));
  auto d = std::make_unique<PropertyData>();
  load_property_grids(*d, dir.prefix() + "g");
  EXPECT_EQ(d->density_grid.at(0, 0), -1.0);
  EXPECT_EQ(d->energy_grid.at(0, 0), -2.0);
  EXPECT_EQ(d->pressure_grid.at(0, 0), -3.0);
  EXPECT_EQ(d->temperature_grid.at(0, 0), -4.0);
  // Tarray keeps all 25 values, so column 24 holds 24.
  EXPECT_EQ(d->temperature_grid.at(0, 24), 24.0);
  EXPECT_EQ(d->density_grid.rows, kPressureRows);

  std::filesystem::remove(dir.file("gEarray.csv"));
  // The message names the missing file's full path and the system's reason.
  EXPECT_EQ(input_error_of([&] { load_property_grids(*d, dir.prefix() + "g"); }),
            dir.prefix() + "gEarray.csv: cannot open the grid file (No such file or directory)");
}

}  // namespace
}  // namespace tavrin
