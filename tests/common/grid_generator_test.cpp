// The grid generator: the files it writes, the built-in tables it generates, and the round trip
// through the look-ups on generated grids.
#include "tools/grid_generator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>

#include "common/property_grids.h"
#include "hyprop/constants.h"
#include "hyprop/pt_properties.h"
#include "tests/support/temp_dir.h"

namespace tavrin {
namespace {

// Grids generated once for the whole program, into a temporary folder, and loaded.
class GeneratedGrids : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    grids_ = new std::array<grids::GridValues, 4>(grids::write_grid_files(dir_->path().string()));
    data_ = std::make_unique<PropertyData>().release();
    load_property_grids(*data_, dir_->prefix());
    init_transport_tables(*data_);
  }
  static void TearDownTestSuite() {
    delete data_;
    delete grids_;
    delete dir_;
  }
  static TempDir* dir_;
  static std::array<grids::GridValues, 4>* grids_;
  static PropertyData* data_;
};
TempDir* GeneratedGrids::dir_ = nullptr;
std::array<grids::GridValues, 4>* GeneratedGrids::grids_ = nullptr;
PropertyData* GeneratedGrids::data_ = nullptr;

TEST_F(GeneratedGrids, FilesOnTheAxesWithFiniteValues) {
  struct Expect {
    const char* name;
    int rows;
    int values;
    double row_step;
  };
  const Expect expect[] = {{"Darray.csv", 1001, 23, 0.1},
                           {"Earray.csv", 1001, 23, 0.1},
                           {"Parray.csv", 651, 23, 0.1},
                           {"Tarray.csv", 651, 25, 0.1}};
  for (const Expect& e : expect) {
    const std::string text = read_file(dir_->file(e.name));
    std::istringstream in(text);
    std::string line;
    int lines = 0;
    while (std::getline(in, line)) {
      ++lines;
      EXPECT_LE(line.size(), 511u) << e.name << " line " << lines;  // fits the readers' line limit
      int commas = 0;
      for (char ch : line) commas += ch == ',';
      ASSERT_EQ(commas, e.values - 1) << e.name << " line " << lines;
      ASSERT_EQ(line.find("nan"), std::string::npos) << e.name << " line " << lines;
      ASSERT_EQ(line.find("inf"), std::string::npos) << e.name << " line " << lines;
      EXPECT_NEAR(std::strtod(line.c_str(), nullptr), e.row_step * (lines - 1), 1e-9) << e.name;
    }
    EXPECT_EQ(lines, e.rows) << e.name;
  }
  EXPECT_FALSE(std::filesystem::exists(dir_->file("Darray.csv.part")));
}

TEST_F(GeneratedGrids, ZeroDensityRowAndFilledCells) {
  const PropertyData& d = *data_;
  for (int c = 1; c <= 22; ++c) {
    EXPECT_EQ(d.density_grid.at(0, c), 0.0);
    EXPECT_EQ(d.pressure_grid.at(0, c), 0.0);
  }
  // Ideal-gas internal energy and temperature are inverse to each other along row 0.
  for (double T : {220.0, 300.0, 360.0}) {
    const double e = internal_energy_pT(d, 0.0, T);
    EXPECT_NEAR(temperature_rhoE(d, 0.0, e), T, 0.05) << T;
  }
  for (const auto& g : *grids_) {
    EXPECT_EQ(g.zero_density_cells, g.columns - 1) << g.file_name;
    // On these axes the core gives every other cell; a change here needs a look at the fill rule.
    EXPECT_EQ(g.extended_cells, 0) << g.file_name;
  }
}

TEST_F(GeneratedGrids, AgreesWithTheCoreBetweenGridPoints) {
  // 70 MPa, 288.15 K lies between grid columns: interpolation error of the density grid.
  int st = 0;
  const double v = hyprop::F_V_PT(st, 7.0e7, 288.15);
  ASSERT_EQ(st, 0);
  const double rho = hyprop::F_MW() * 1.0e-3 / v;
  EXPECT_NEAR(density_pT(*data_, 7.0e7, 288.15), rho, 1e-4 * rho);
  EXPECT_NEAR(rho, 40.2, 0.1);  // 70 MPa, 15 degC hydrogen: about 40.2 kg/m3
}

TEST_F(GeneratedGrids, RoundTripOverFuelingStates) {
  // For 0.1..100 MPa and 220..360 K: T(rho(p, T), e(p, T)) = T and p(rho(p, T), T) = p within the
  // interpolation error of the grids. Measured: |dT| up to 0.013 K (near 9 MPa, 220 K) and
  // |dp|/p up to 5.3e-4 (at 0.1 MPa, where density ~ 1/T bends across a 10 K column).
  double worst_T = 0.0;
  double worst_p = 0.0;
  for (int i = 0; i <= 200; ++i) {
    const double p = 1.0e5 * std::pow(1000.0, i / 200.0);  // 0.1 .. 100 MPa, log spacing
    for (int j = 0; j <= 56; ++j) {
      const double T = 220.0 + 2.5 * j + 0.37;
      if (T > 360.0) break;
      const double rho = density_pT(*data_, p, T);
      const double e = internal_energy_pT(*data_, p, T);
      const double dT = std::fabs(temperature_rhoE(*data_, rho, e) - T);
      const double dp = std::fabs(pressure_rhoT(*data_, rho, T) - p) / p;
      worst_T = std::max(worst_T, dT);
      worst_p = std::max(worst_p, dp);
    }
  }
  RecordProperty("largest_dT_K", std::to_string(worst_T));
  RecordProperty("largest_dp_rel", std::to_string(worst_p));
  EXPECT_LT(worst_T, 0.02);
  EXPECT_LT(worst_p, 1e-3);
}

TEST(GridFill, MissingCellsExtendLinearlyAlongTheRow) {
  // Row values 2*T + 1 on the temperature axis (500 K column included); missing cells at the left
  // end, in the middle and at the right end come back exactly, since the rule is linear in T.
  grids::GridValues g;
  g.rows = 2;
  g.columns = 23;
  g.value.assign(46, -99.0);
  std::vector<bool> ok(23, true);
  for (int c = 1; c < 23; ++c) g.at(1, c) = 2.0 * grids::temperature_axis(c) + 1.0;
  for (int c : {1, 2, 10, 21, 22}) {
    ok[static_cast<std::size_t>(c)] = false;
    g.at(1, c) = -99.0;
  }
  EXPECT_EQ(grids::extend_missing_cells(g, 1, ok, grids::temperature_axis), 5);
  for (int c = 1; c < 23; ++c) {
    EXPECT_NEAR(g.at(1, c), 2.0 * grids::temperature_axis(c) + 1.0, 1e-9) << c;
  }
  // Fewer than two valid cells: the row above is copied.
  std::vector<bool> one(23, false);
  one[5] = true;
  for (int c = 1; c < 23; ++c) g.at(0, c) = c;
  EXPECT_EQ(grids::extend_missing_cells(g, 1, one, grids::temperature_axis), 21);
  EXPECT_EQ(g.at(1, 4), 4.0);
  EXPECT_EQ(g.at(1, 5), 2.0 * 240.0 + 1.0);
}

// Telling values of the built-in tables (p in MPa; T = 200, 250, 300, 350, 400, 500 K).
struct Telling {
  const char* name;
  double (*lookup)(const PropertyData&, double, double);
  double p;
  double v[6];
};
const Telling kTelling[] = {
    {"viscosity", viscosity_pT, 0, {6.806e-6, 7.926e-6, 8.967e-6, 9.95e-6, 1.089e-5, 1.249e-5}},
    {"viscosity", viscosity_pT, 35, {8.386e-6, 9.117e-6, 9.921e-6, 1.075e-5, 1.157e-5, 1.304e-5}},
    {"viscosity", viscosity_pT, 70, {1.04e-5, 1.061e-5, 1.109e-5, 1.17e-5, 1.238e-5, 1.367e-5}},
    {"viscosity", viscosity_pT, 100, {1.241e-5, 1.211e-5, 1.226e-5, 1.265e-5, 1.316e-5, 1.427e-5}},
    {"specific heat", heat_capacity_pT, 0, {13546, 14058, 14315, 14432, 14480, 14511}},
    {"specific heat", heat_capacity_pT, 35, {14649, 14894, 14937, 14898, 14833, 14730}},
    {"specific heat", heat_capacity_pT, 70, {14465, 14957, 15091, 15073, 15003, 14868}},
    {"specific heat", heat_capacity_pT, 100, {14256, 14893, 15109, 15134, 15081, 14949}},
    {"conductivity", conductivity_pT, 0, {0.13221, 0.16059, 0.18617, 0.20947, 0.23106, 0.26715}},
    {"conductivity", conductivity_pT, 35, {0.1756, 0.1953, 0.2153, 0.2347, 0.2534, 0.2859}},
    {"conductivity", conductivity_pT, 70, {0.2225, 0.2342, 0.2485, 0.2636, 0.2791, 0.3074}},
    {"conductivity", conductivity_pT, 100, {0.2629, 0.2693, 0.279, 0.2908, 0.3033, 0.3279}},
    {"expansion", expansion_pT, 0, {0.005, 0.004005, 0.003332, 0.002858, 0.002499, 0.001999}},
    {"expansion", expansion_pT, 35, {0.004051, 0.003322, 0.002813, 0.002446, 0.002165, 0.001766}},
    {"expansion", expansion_pT, 70, {0.003106, 0.002683, 0.002349, 0.00209, 0.001881, 0.001571}},
    {"expansion", expansion_pT, 100, {0.002624, 0.002323, 0.002073, 0.00187, 0.001702, 0.001444}},
};

TEST(TransportTables, AgreeWithTheTellingValues) {
  // Relative tolerances: viscosity, specific heat, conductivity 0.1 % at 200..400 K (0.25 % in
  // the 0 MPa row, whose reference values lie slightly above the zero-density limit) and 1.5 %
  // at 500 K; expansion coefficient 3 %.
  auto d = std::make_unique<PropertyData>();
  init_transport_tables(*d);
  const double temps[6] = {200, 250, 300, 350, 400, 500};
  for (const Telling& t : kTelling) {
    const bool expansion = std::string(t.name) == "expansion";
    for (int k = 0; k < 6; ++k) {
      double tol = t.p == 0 ? 2.5e-3 : 1.0e-3;
      if (k == 5) tol = 1.5e-2;
      if (expansion) tol = 3.0e-2;
      const double got = t.lookup(*d, t.p, temps[k]);
      EXPECT_NEAR(got, t.v[k], tol * t.v[k]) << t.name << " at " << t.p << " MPa, " << temps[k] << " K";
    }
  }
  // Column 0 of every row holds 0; viscosity at 0 MPa, 300 K is row 0, column 11.
  for (int r = 0; r < kTableRows; ++r)
    EXPECT_EQ(d->viscosity_table[static_cast<std::size_t>(r * kTableColumns)], 0.0);
  EXPECT_NEAR(viscosity_pT(*d, 0.0, 300.0), 8.967e-6, 1e-3 * 8.967e-6);
  EXPECT_EQ(viscosity_pT(*d, 0.0, 300.0), d->viscosity_table[11]);
}

TEST(TransportTables, CommittedSourceIsTheGeneratorsOutput) {
  const std::string committed = read_file(TAVRIN_SOURCE_DIR "/common/transport_table_values.cpp");
  ASSERT_FALSE(committed.empty());
  EXPECT_TRUE(committed == grids::transport_tables_source())
      << "common/transport_table_values.cpp differs from the generator's output; rebuild it with "
         "the target regenerate_transport_tables";
}

TEST(GridTool, UsageAndOutputFolder) {
  TempDir dir;
  const std::string tool = TAVRIN_GRIDS_TOOL;
  const std::string out = dir.file("out");
  const std::string log = dir.file("log.txt");
  EXPECT_NE(std::system((tool + " > " + log + " 2>&1").c_str()), 0);
  EXPECT_NE(read_file(log).find("usage: tavrin_grids OUTDIR"), std::string::npos);
  ASSERT_EQ(std::system((tool + " " + out + "/ > " + log + " 2>&1").c_str()), 0);
  EXPECT_NE(read_file(log).find("Tarray.csv: 651 rows of 25 values; 24 cells at the zero-density "
                                "limit, 0 cells extended along their row"),
            std::string::npos)
      << read_file(log);
  for (const char* f : {"Darray.csv", "Earray.csv", "Parray.csv", "Tarray.csv"}) {
    EXPECT_TRUE(std::filesystem::exists(dir.file(std::string("out/") + f))) << f;
  }
}

}  // namespace
}  // namespace tavrin
