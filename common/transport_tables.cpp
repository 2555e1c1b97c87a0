// The four built-in transport tables.
#include <cstddef>

#include "common/property_grids.h"
#include "common/transport_table_values.h"

namespace tavrin {

namespace {

// Copies the generated values into the flat row-major table, kTableColumns entries per row,
// shifted one column right so that value column j lands in table column j + 1.
void fill_table(TransportTable& table,
                const double (&values)[detail::kTableValueRows][detail::kTableValueColumns]) {
  for (int r = 0; r < kTableRows; ++r) {
    const auto base = static_cast<std::size_t>(r) * kTableColumns;
    table[base] = 0.0;  // column 0 is not read by the look-ups
    for (int c = 1; c < kTableColumns; ++c) {
      table[base + static_cast<std::size_t>(c)] = values[r][c - 1];
    }
  }
}

}  // namespace

// Overwrites the four tables of `data` from the built-in value arrays.
void init_transport_tables(PropertyData& data) {
  fill_table(data.viscosity_table, detail::kViscosityValues);
  fill_table(data.heat_capacity_table, detail::kHeatCapacityValues);
  fill_table(data.conductivity_table, detail::kConductivityValues);
  fill_table(data.expansion_table, detail::kExpansionValues);
}

}  // namespace tavrin
