// The fueling network built from the parameter sheet, its topology checks, and the per-run set-up
// of the gas state, the walls, the flows and the running results.
#pragma once

#include <string>

#include "fueling/fill_state.h"

namespace tavrin {

// Initial tank gas temperature in degC (before the offset) from initial_temp_rule (0 or 1) and the
// ambient temperature. Throws InputError for another rule.
double initial_tank_temp_c(double rule, double ambient_c);

// Builds the network from the sheet (tank numbering, children and branch indices, element
// constants, pipe wall geometry, tank wall meshes, per-line sums) and checks its topology and the
// valve model and initial-temperature rule. Throws InputError naming the component or row.
void build_fill_network(FillState& s);

// Where an input error lies: "sheet.csv:31" for data row `row` of the sheet, the sheet path alone
// when the row has no known line (row 0: the sheet as a whole).
std::string sheet_where(const FillState& s, int row);
// Where parameter `id` of element e is set: "sheet.csv:46", or the sheet path alone when no row
// sets it.
std::string param_where(const FillState& s, int e, int id);
// The lines of the rows of component c: "sheet.csv:43-52", or the sheet path alone.
std::string component_where(const FillState& s, int c);

// Puts the network, the run scalars and the running results into their initial state for a fill
// run (needs rho_ref from setup_fill_target). Calls build_fill_network.
void fill_run_setup(FillState& s);

}  // namespace tavrin
