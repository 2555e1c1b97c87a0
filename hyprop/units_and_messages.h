// Reduced variables, boundary unit conversions, the range test, the library settings and the four
// diagnostic message routines of the property library.
#pragma once

#include <string>
#include <string_view>

namespace hyprop {

// Library settings, process-wide and unsynchronised (changed only by KPAMES of the exported layer).
// UNIT_PT: unit code of pressure and temperature at the boundary (1 bar/degC, 2 bar/K, 3 Pa/degC,
// any other value Pa/K). UNIT_A: 1 = specific quantities per kilogram, other = per kilomole.
// MESSAGE_SWITCH: 1 = the message routines print, any other value = they are silent.
extern int UNIT_PT;
extern int UNIT_A;
extern int MESSAGE_SWITCH;

// Reduced inverse temperature tau = Tc/T (T in K).
double f_tau(double T);
// Reduced density delta = 1/(v rho_c) of the molar volume v (m3/mol); takes a volume, not a density.
double f_delta(double v);
// Temperature Tc/tau, K.
double F_TEMP(double tau);
// Molar volume 1/(delta rho_c), m3/mol.
double F_VOLUME(double delta);

// Boundary conversions: IN from the caller's unit to the internal unit, OUT back.
// Pressure: codes 1 and 2 mean bar, otherwise Pa.
double F_IN_P(int code, double p);
double F_OUT_P(int code, double p);
// Temperature: codes 1 and 3 mean degC, otherwise K.
double F_IN_T(int code, double t);
double F_OUT_T(int code, double t);
// Quantities per amount of substance (energies, entropies, heat capacities, volumes):
// code 1 means per kilogram, otherwise per kilomole; internally per mole.
double F_IN_A(int code, double a);
double F_OUT_A(int code, double a);

// Range test: 1 when x lies outside the interval of the quantity (1 pressure in Pa, 2 temperature in K)
// and range (2 = up to the critical point, otherwise the full range of the library), else 0.
// The bounds are inside. A NaN, or a quantity other than 1 or 2, counts as outside.
int I_VALIDITY_CHECK(int quantity, int range, double x);

// Message routines: each prints one line on standard output when message_switch equals 1 and does
// nothing otherwise. FNAME is the calling routine's name; trailing blanks are removed.
void S_NO_CONVERGENCE(int message_switch, std::string_view FNAME);
void S_INVALID_ARGUMENTS(int message_switch, std::string_view FNAME, char ARG, double value);
void S_INVALID_CHARACTER(int message_switch, std::string_view FNAME, char VALUE);
void S_FUNCTION_UNAVAILABLE(int message_switch, std::string_view FNAME);

// Fortran "Ew.d" edit descriptor: value in [0.1, 1) mantissa form with d digits, right-justified in
// w characters ("E+08" exponent, "+100" form for three-digit exponents, w asterisks when it does not fit).
std::string format_fortran_e(double x, int w, int d);

}  // namespace hyprop
