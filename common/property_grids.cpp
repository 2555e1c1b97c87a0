// Loading the property grid files.
#include "common/property_grids.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "common/text_input.h"

namespace tavrin {

namespace {

// Parses `n` numbers separated by commas (blanks allowed after a comma) from the start of a line
// into out[0..n-1]. Returns false when fewer than n can be read; text after them is ignored.
bool parse_values(const char* p, int n, double* out) {
  // strtod skips leading white space, so "1, 2,3" is accepted but "1 ,2" fails: after 1 the next
  // character is a blank, not a comma.
  for (int i = 0; i < n; ++i) {
    if (i > 0) {
      if (*p != ',') return false;
      ++p;
    }
    char* end = nullptr;
    const double v = std::strtod(p, &end);
    // No characters converted; a text line such as a header fails here and is skipped.
    if (end == p) return false;
    out[i] = v;
    p = end;
  }
  return true;
}

}  // namespace

void read_property_grid(PropertyGrid& grid, std::istream& in, const std::string& source, int values_per_line,
                        int rows_needed) {
  grid.rows = 0;
  std::string line;
  int lineno = 0;
  // Holds at most 50 values; the callers pass 23 or 25 per line.
  double row[kGridValueCapacity];
  while (read_line(in, line, lineno, CarriageReturn::at_line_end)) {
    if (!parse_values(line.c_str(), values_per_line, row)) continue;
    // Checked before writing, so at() stays inside the storage.
    if (grid.rows >= kGridRowCapacity) {
      throw InputError(where(source, lineno) + "more than " + std::to_string(kGridRowCapacity) + " rows of " +
                       std::to_string(values_per_line) + " values");
    }
    // Rows are kept in the order accepted, so a stray parsable line shifts the axis value of every
    // row after it.
    for (int c = 0; c < values_per_line; ++c) grid.at(grid.rows, c) = row[c];
    ++grid.rows;
  }
  if (grid.rows < rows_needed) {
    throw InputError(source + ": " + std::to_string(grid.rows) + " rows of " +
                     std::to_string(values_per_line) + " values, " + std::to_string(rows_needed) + " needed");
  }
}

void load_property_grids(PropertyData& data, const std::string& grid_dir) {
  struct GridFile {
    const char* name;
    PropertyGrid* grid;
    int values;
    int rows;
  };
  // Loaded in this order; a failure throws, and grids already loaded keep their rows.
  const GridFile files[] = {
      {"Darray.csv", &data.density_grid, kPTGridValues, kPressureRows},
      {"Tarray.csv", &data.temperature_grid, kTarrayValues, kDensityRows},
      {"Earray.csv", &data.energy_grid, kPTGridValues, kPressureRows},
      {"Parray.csv", &data.pressure_grid, kPTGridValues, kDensityRows},
  };
  for (const GridFile& f : files) {
    // Joined with no separator, so grid_dir must end with one when it names a directory.
    const std::string path = grid_dir + f.name;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      throw InputError(path + ": cannot open the grid file (" + std::strerror(errno) + ")");
    }
    read_property_grid(*f.grid, in, path, f.values, f.rows);
  }
}

}  // namespace tavrin
