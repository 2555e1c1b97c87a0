// Property grids and transport tables from the property library's core.
//
// The core works per mole (m3/mol, J/mol, J/(mol K)); the simulators per kilogram. With the molar
// mass M in kg/mol: rho = M/v (kg/m3), e = u/M (J/kg), cp = cp_molar/M (J/(kg K)).
#include "tools/grid_generator.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "hyprop/constants.h"
#include "hyprop/energy_volume.h"
#include "hyprop/pt_properties.h"
#include "hyprop/transport.h"

namespace tavrin::grids {

namespace {

constexpr double kMolarMass = hyprop::F_MW() * 1.0e-3;  // kg/mol
// A molar volume so large (m3/mol) that the residual part of the equation of state is below
// rounding: the zero-density limit of u(T), T(u) and cp.
constexpr double kDiluteVolume = 1.0e12;
constexpr int kTempColumns = 22;
constexpr int kEnergyColumns = 24;

bool usable(int status, double x) {
  return status == 0 && std::isfinite(x);
}

GridValues make_grid(const char* name, int rows, int value_columns) {
  GridValues g;
  g.file_name = name;
  g.rows = rows;
  g.columns = value_columns + 1;
  g.value.assign(static_cast<std::size_t>(g.rows) * static_cast<std::size_t>(g.columns), 0.0);
  return g;
}

// Row r of Darray and Earray: p = 0.1 r MPa.
void compute_pT_row(GridValues& dens, GridValues& energy, int r) {
  const double p_mpa = 0.1 * r;
  const double p = r * 1.0e5;  // Pa
  dens.at(r, 0) = p_mpa;
  energy.at(r, 0) = p_mpa;
  std::vector<bool> ok_d(static_cast<std::size_t>(dens.columns), true);
  std::vector<bool> ok_e(static_cast<std::size_t>(energy.columns), true);
  for (int c = 1; c <= kTempColumns; ++c) {
    const double T = temperature_axis(c);
    if (r == 0) {  // zero pressure: zero density, ideal-gas internal energy
      int st = 0;
      dens.at(r, c) = 0.0;
      energy.at(r, c) = hyprop::F_U_TV(st, T, kDiluteVolume) / kMolarMass;
      ++dens.zero_density_cells;
      ++energy.zero_density_cells;
      continue;
    }
    int st = 0;
    const double v = hyprop::F_V_PT(st, p, T);
    const double rho = kMolarMass / v;
    if (usable(st, rho) && rho > 0.0) {
      dens.at(r, c) = rho;
    } else {
      ok_d[static_cast<std::size_t>(c)] = false;
    }
    st = 0;
    const double u = hyprop::F_U_PT(st, p, T);
    if (usable(st, u)) {
      energy.at(r, c) = u / kMolarMass;
    } else {
      ok_e[static_cast<std::size_t>(c)] = false;
    }
  }
  dens.extended_cells += extend_missing_cells(dens, r, ok_d, temperature_axis);
  energy.extended_cells += extend_missing_cells(energy, r, ok_e, temperature_axis);
}

// Row r of Parray and Tarray: rho = 0.1 r kg/m3.
void compute_rho_row(GridValues& pres, GridValues& temp, int r) {
  const double rho = 0.1 * r;
  pres.at(r, 0) = rho;
  temp.at(r, 0) = rho;
  const double v = r == 0 ? kDiluteVolume : kMolarMass / rho;
  std::vector<bool> ok_p(static_cast<std::size_t>(pres.columns), true);
  std::vector<bool> ok_t(static_cast<std::size_t>(temp.columns), true);
  for (int c = 1; c <= kTempColumns; ++c) {
    if (r == 0) {
      pres.at(r, c) = 0.0;
      ++pres.zero_density_cells;
      continue;
    }
    int st = 0;
    const double p = hyprop::F_P_TV(st, temperature_axis(c), v);
    if (usable(st, p) && p > 0.0) {
      pres.at(r, c) = p;
    } else {
      ok_p[static_cast<std::size_t>(c)] = false;
    }
  }
  for (int c = 1; c <= kEnergyColumns; ++c) {
    const double u = energy_axis_kj(c) * 1.0e3 * kMolarMass;  // J/mol
    int st = 0;
    const double T = hyprop::F_T_UV(st, u, v);
    if (r == 0) ++temp.zero_density_cells;
    if (usable(st, T) && T >= hyprop::F_TTRIP() && T <= hyprop::F_TMAX()) {
      temp.at(r, c) = T;
    } else {
      ok_t[static_cast<std::size_t>(c)] = false;
    }
  }
  pres.extended_cells += extend_missing_cells(pres, r, ok_p, temperature_axis);
  temp.extended_cells += extend_missing_cells(temp, r, ok_t, energy_axis_kj);
}

void append_number(std::string& out, double x) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.10g", x);
  out += buf;
}

}  // namespace

int extend_missing_cells(GridValues& g, int r, const std::vector<bool>& ok, double (*axis)(int)) {
  std::vector<int> valid;
  for (int c = 1; c < g.columns; ++c)
    if (ok[static_cast<std::size_t>(c)]) valid.push_back(c);
  int filled = 0;
  for (int c = 1; c < g.columns; ++c) {
    if (ok[static_cast<std::size_t>(c)]) continue;
    ++filled;
    if (valid.size() < 2) {
      g.at(r, c) = r > 0 ? g.at(r - 1, c) : 0.0;
      continue;
    }
    int lo = -1;
    int hi = -1;
    for (int v : valid) {
      if (v < c) lo = v;
      if (v > c && hi < 0) hi = v;
    }
    int a = lo;
    int b = hi;
    if (lo < 0) {  // only valid cells to the right
      a = valid[0];
      b = valid[1];
    } else if (hi < 0) {  // only valid cells to the left
      a = valid[valid.size() - 2];
      b = valid[valid.size() - 1];
    }
    const double xa = axis(a);
    const double xb = axis(b);
    g.at(r, c) = g.at(r, a) + (g.at(r, b) - g.at(r, a)) * (axis(c) - xa) / (xb - xa);
  }
  return filled;
}

double temperature_axis(int c) {
  return c <= 21 ? 200.0 + 10.0 * (c - 1) : 500.0;
}
double energy_axis_kj(int c) {
  return c <= 23 ? 1800.0 + 100.0 * (c - 1) : 5000.0;
}

std::array<GridValues, 4> compute_grids() {
  std::array<GridValues, 4> g = {
      make_grid("Darray.csv", 1001, kTempColumns),
      make_grid("Earray.csv", 1001, kTempColumns),
      make_grid("Parray.csv", 651, kTempColumns),
      make_grid("Tarray.csv", 651, kEnergyColumns),
  };
  for (int r = 0; r < g[0].rows; ++r) compute_pT_row(g[0], g[1], r);
  for (int r = 0; r < g[2].rows; ++r) compute_rho_row(g[2], g[3], r);
  return g;
}

std::string grid_file_text(const GridValues& grid) {
  std::string out;
  out.reserve(static_cast<std::size_t>(grid.rows * grid.columns) * 14);
  for (int r = 0; r < grid.rows; ++r) {
    for (int c = 0; c < grid.columns; ++c) {
      if (c > 0) out += ',';
      append_number(out, grid.at(r, c));
    }
    out += '\n';
  }
  return out;
}

std::array<GridValues, 4> write_grid_files(const std::string& dir) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  std::array<GridValues, 4> grids = compute_grids();
  for (const GridValues& g : grids) {
    const std::filesystem::path path = std::filesystem::path(dir) / g.file_name;
    const std::filesystem::path tmp = std::filesystem::path(dir) / (g.file_name + ".part");
    const std::string text = grid_file_text(g);
    {
      std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
      out << text;
      out.close();
      if (!out) throw std::runtime_error(path.string() + ": cannot write the grid file");
    }
    std::filesystem::rename(tmp, path, ec);
    if (ec) throw std::runtime_error(path.string() + ": cannot write the grid file (" + ec.message() + ")");
  }
  return grids;
}

std::string transport_tables_source() {
  struct Table {
    const char* name;
    const char* unit;
    double (*at)(double p, double T);  // p in Pa
  };
  const Table tables[] = {
      {"kViscosityValues", "Pa s",
       [](double p, double T) {
         if (p == 0.0) return hyprop::F_MU_0_T(T);
         int st = 0;
         const double x = hyprop::F_MU_PT(st, p, T);
         return st == 0 ? x : NAN;
       }},
      {"kHeatCapacityValues", "J/(kg K)",
       [](double p, double T) {
         int st = 0;
         if (p == 0.0) {  // ideal gas: cp = cv0 + R
           return (hyprop::F_CV_TV(st, T, kDiluteVolume) + hyprop::f_gascon()) / kMolarMass;
         }
         const double x = hyprop::F_CP_PT(st, p, T) / kMolarMass;
         return st == 0 ? x : NAN;
       }},
      {"kConductivityValues", "W/(m K)",
       [](double p, double T) {
         if (p == 0.0) return hyprop::F_LAMBDA_0_TX(T, 0.25);
         int st = 0;
         const double x = hyprop::F_LAMBDA_PT(st, p, T);
         return st == 0 ? x : NAN;
       }},
      {"kExpansionValues", "1/K",
       [](double p, double T) {
         if (p == 0.0) return 1.0 / T;  // ideal gas
         int st = 0;
         const double x = hyprop::F_BP_PT(st, p, T);
         return st == 0 ? x : NAN;
       }},
  };
  std::string out =
      "// Generated by tavrin_grids --transport-tables (build target regenerate_transport_tables);\n"
      "// do not edit. Normal hydrogen from the property library's equation of state and transport\n"
      "// correlations; row r: p = r MPa (row 0: the zero-density limit), columns: T = 200, 210,\n"
      "// ..., 400, 500 K.\n"
      "#include \"common/transport_table_values.h\"\n"
      "\n"
      "namespace tavrin::detail {\n";
  for (const Table& t : tables) {
    out += "\n// ";
    out += t.unit;
    out += "\nconst double ";
    out += t.name;
    out += "[kTableValueRows][kTableValueColumns] = {\n";
    for (int r = 0; r <= 100; ++r) {
      out += "    {";
      for (int c = 1; c <= kTempColumns; ++c) {
        if (c > 1) out += ", ";
        const double x = t.at(r * 1.0e6, temperature_axis(c));
        if (!std::isfinite(x)) {
          throw std::runtime_error(std::string(t.name) + ": no value at " + std::to_string(r) + " MPa, " +
                                   std::to_string(temperature_axis(c)) + " K");
        }
        append_number(out, x);
      }
      out += "},\n";
    }
    out += "};\n";
  }
  out += "\n}  // namespace tavrin::detail\n";
  return out;
}

}  // namespace tavrin::grids
