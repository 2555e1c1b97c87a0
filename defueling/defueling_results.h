// The defueling result file (a comma-separated time series with one group of eight columns per tank)
// and the console progress line written before each further row.
#pragma once

#include <cstdio>

#include "defueling/defueling_state.h"

namespace tavrin {

// Header line: time, mass flow, regulator outlet pressure and temperature, eight columns per tank
// titled with its shown number, ambient temperature.
void write_result_header(std::FILE* out, const DefuelingState& s);

// Row at t = 0 from the initial states: zero flow, every pressure at the initial pressure, the
// regulator inlets at ambient temperature, each tank's gas and wall at its initial gas temperature.
void write_first_row(std::FILE* out, const DefuelingState& s);

// Row for the scheduled output time s.next_output: averaged mass flow in g/s in exponent form, then
// the current regulator, tank and wall values in MPa and degC, SOC in percent.
void write_result_row(std::FILE* out, const DefuelingState& s);

// "Time=... [s]  Veh tank #1 press=... MPa  Veh tank #1 temp=... C" at the simulated time.
void write_progress_line(std::FILE* out, const DefuelingState& s);

}  // namespace tavrin
