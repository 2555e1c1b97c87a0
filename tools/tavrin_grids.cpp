// tavrin_grids: writes the simulators' property grid files, or the built-in transport table source.
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <string>

#include "tools/grid_generator.h"

namespace {

// Printed to standard output with exit 0 for --help or -h, and to standard error with exit 2 when
// arguments are missing.
const char kHelp[] =
    "usage: tavrin_grids OUTDIR\n"
    "       tavrin_grids --transport-tables FILE\n"
    "\n"
    "Writes the hydrogen property grid files of the simulators into OUTDIR (created if missing):\n"
    "  Darray.csv  density (kg/m3) of p = 0.1 r MPa (rows r = 0..1000) and T\n"
    "  Earray.csv  specific internal energy (J/kg) of p and T, rows as Darray\n"
    "  Parray.csv  pressure (Pa) of rho = 0.1 r kg/m3 (rows r = 0..650) and T\n"
    "  Tarray.csv  temperature (K) of rho, rows as Parray, and specific internal energy\n"
    "Temperature columns 1..22: 200, 210, ..., 400 K and 500 K. Internal-energy columns 1..24:\n"
    "1800, 1900, ..., 4000 kJ/kg and 5000 kJ/kg. Column 0 holds the row's axis value (MPa for\n"
    "Darray and Earray, kg/m3 for Parray and Tarray). One line per row, no title line, values\n"
    "separated by commas in printf format \"%.10g\" (ten significant digits).\n"
    "\n"
    "Values come from the property library's equation of state (density solver, internal energy,\n"
    "pressure of (T, v), temperature of (u, v)). Cells the library cannot give are filled so that\n"
    "no file holds NaN or infinity:\n"
    "  row 0 (zero pressure or zero density): the zero-density limit, i.e. density 0 and pressure\n"
    "    0, the ideal-gas internal energy of T, and the ideal-gas temperature of e;\n"
    "  any other cell without a converged value inside the library's range (13.957 to 1000 K):\n"
    "    linear extension along its row in the column axis, between the nearest valid cells or\n"
    "    from the two nearest valid cells on one side (a row with fewer than two valid cells\n"
    "    copies the row above).\n"
    "The number of cells filled each way is reported per file on standard output.\n"
    "\n"
    "--transport-tables FILE writes the C++ source of the built-in viscosity, specific-heat,\n"
    "conductivity and expansion tables (p = 0..100 MPa by 1 MPa, the temperature columns above;\n"
    "row 0 is the zero-density limit) to FILE.\n";

}  // namespace

int main(int argc, char** argv) {
  // Only argv[1] is checked here, so any arguments after OUTDIR are ignored.
  if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
    std::fputs(kHelp, argc < 2 ? stderr : stdout);
    return argc < 2 ? 2 : 0;
  }
  try {
    // Only this exact first argument selects the table mode, and it then needs FILE as the second
    // argument.
    if (std::strcmp(argv[1], "--transport-tables") == 0) {
      if (argc < 3) {
        std::fputs(kHelp, stderr);
        return 2;
      }
      // The whole source text is built before FILE is opened, so an exception from a missing table
      // value leaves an existing FILE untouched.
      const std::string text = tavrin::grids::transport_tables_source();
      // Written in place with truncation, not under a temporary name and renamed as the grid files
      // are.
      std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
      out << text;
      out.close();
      // Checking the stream after close() catches failures in opening, writing or the final flush.
      if (!out) {
        std::fprintf(stderr, "%s: cannot write the transport table source\n", argv[2]);
        return 1;
      }
      std::printf("%s: transport tables written\n", argv[2]);
      return 0;
    }
    // Any other first argument, even one starting with '-', is taken as OUTDIR.
    const auto grids = tavrin::grids::write_grid_files(argv[1]);
    // The column count includes the axis column 0, so Darray reports 1001 rows of 23 values, with
    // 22 cells at the zero-density limit from row 0.
    for (const auto& g : grids) {
      std::printf(
          "%s: %d rows of %d values; %d cells at the zero-density limit, %d cells "
          "extended along their row\n",
          g.file_name.c_str(), g.rows, g.columns, g.zero_density_cells, g.extended_cells);
    }
  } catch (const std::exception& e) {
    // Errors from either mode end here with exit status 1.
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
