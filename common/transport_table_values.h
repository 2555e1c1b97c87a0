// Values of the four built-in transport tables of normal hydrogen on the grid
// p = 0, 1, ..., 100 MPa (rows) x T = 200, 210, ..., 400, 500 K (22 columns).
// Defined in the generated source transport_table_values.cpp (target regenerate_transport_tables).
#pragma once

namespace tavrin::detail {

inline constexpr int kTableValueRows = 101;
inline constexpr int kTableValueColumns = 22;

extern const double kViscosityValues[kTableValueRows][kTableValueColumns];     // Pa s
extern const double kHeatCapacityValues[kTableValueRows][kTableValueColumns];  // J/(kg K)
extern const double kConductivityValues[kTableValueRows][kTableValueColumns];  // W/(m K)
extern const double kExpansionValues[kTableValueRows][kTableValueColumns];     // 1/K

}  // namespace tavrin::detail
