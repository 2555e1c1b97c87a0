// Start-up shared by the fueling programs (tavrin_optimal, tavrin_replay) and by the loaders of the
// benchmarks and of the training run of the profile-guided build: the parameter sheet of the run
// configuration, the status file's first code, and the property grids with their tables.
//
// A program reads its run configuration and its own arguments first, then calls start_fill_program,
// checks the sheet values it needs, builds the network (build_fill_network), reads any further
// input of its own, and only then loads the property grids (load_fill_properties): an input error
// is found before the grids are read and before any result file exists.
#pragma once

#include "fueling/fill_state.h"

namespace tavrin {

// The parameter sheet of config.sheet_path, reset first (so that the first tank shows as number 1)
// and applied. Returns false when the sheet cannot be found; a bad sheet throws InputError.
bool read_fill_sheet(FillState& s);

// Status "0" (loading) into config.status_path, then read_fill_sheet. Returns false when the sheet
// cannot be found, after its message on the console: the program then ends with kExitSheetMissing.
bool start_fill_program(FillState& s);

// The property grids of config.grid_dir and the transport tables built from them.
void load_fill_properties(FillState& s);

}  // namespace tavrin
