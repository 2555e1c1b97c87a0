// Placeholder until the generated values are committed.
#include "common/transport_table_values.h"

namespace tavrin::detail {

const double kViscosityValues[kTableValueRows][kTableValueColumns] = {};
const double kHeatCapacityValues[kTableValueRows][kTableValueColumns] = {};
const double kConductivityValues[kTableValueRows][kTableValueColumns] = {};
const double kExpansionValues[kTableValueRows][kTableValueColumns] = {};

}  // namespace tavrin::detail
