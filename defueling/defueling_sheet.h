// What the defueling simulator takes from the parameter sheet beyond the shared tables: the scalars of
// rows 20 to 24, the initial tank temperatures of the id-1 rows and the tank and element numbering.
#pragma once

#include <string>

#include "defueling/defueling_state.h"

namespace tavrin {

// Derives s.in (rows 20-24, initial pressure, initial tank temperatures), s.n_elements, s.n_tanks,
// s.tank_elem and s.tank_numbers from s.sheet, which has been read and applied with kDefuelingSheet.
// Rows 1 to 19 have no effect. Throws InputError, naming `source` and the line where there is one,
// for more than 199 elements or tanks, a sheet without tanks, tank components and tank elements that
// do not match, a line component without elements, a tank without an initial temperature, or a flow
// target not above 0 g/s.
void apply_defueling_sheet(DefuelingState& s, const std::string& source);

}  // namespace tavrin
