// Fuzz target: a property grid file. Rows that parse are kept, others skipped; the row capacity must
// hold and a short file must be rejected with one clear line.
#include <memory>
#include <sstream>

#include "common/property_grids.h"
#include "tests/fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  static auto grid = std::make_unique<tavrin::PropertyGrid>();
  const std::string text = tavrin::fuzz::as_text(data, size);
  // Both row widths of the grid files; few rows needed, so that accepted files are reachable.
  for (const int values : {tavrin::kPTGridValues, tavrin::kTarrayValues}) {
    std::istringstream in(text);
    try {
      tavrin::read_property_grid(*grid, in, tavrin::fuzz::kSource, values, 2);
      if (grid->rows < 2 || grid->rows > tavrin::kGridRowCapacity) __builtin_trap();
    } catch (const tavrin::InputError& error) {
      tavrin::fuzz::check_rejection(error);
    }
  }
  return 0;
}
