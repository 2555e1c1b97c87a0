// Validity tests of the exported routine families, with their result codes and failure values.
//
// Every test takes its inputs in the library's internal units (K, Pa, m3/mol, J/mol, J/(mol K)) and
// returns 0 when the inputs are acceptable, otherwise the code of the first offending quantity
// (VALID_PRESSURE ... VALID_QUALITY), which the calling routine turns into the one-letter argument
// name of its out-of-range message. A NaN input is always out of range.
#pragma once

namespace hyprop {

// Codes of the offending quantity returned by the validity tests.
inline constexpr int VALID_PRESSURE = 1;
inline constexpr int VALID_TEMPERATURE = 2;
inline constexpr int VALID_VOLUME = 3;
inline constexpr int VALID_ENTHALPY = 4;
inline constexpr int VALID_INTERNAL_ENERGY = 5;
inline constexpr int VALID_ENTROPY = 6;
inline constexpr int VALID_QUALITY = 7;

// Values returned in place of a property; callers compare the result with them.
inline constexpr double VALUE_OUT_OF_RANGE = -1.0e20;    // argument outside its range, unknown code
inline constexpr double VALUE_NO_CONVERGENCE = -1.0e10;  // a solver reported status -1
inline constexpr double VALUE_UNAVAILABLE = -1.0e30;     // routine not provided for hydrogen

// One-letter argument name of a validity code ('P', 'T', 'V', 'H', 'U', 'S', 'X'); '?' for others.
char VALID_ARG_NAME(int code);

// Saturation-line pressure: 0 <= p <= pc. Returns 0 or 1.
int I_VALID_P(double p);
// Saturation-line temperature: 13.957 K <= T <= Tc. Returns 0 or 1.
int I_VALID_T(double T);
// Single-phase state: 0 <= p <= 2.0e9 Pa, then melting temperature at p <= T <= 1000 K. Returns 0, 1, 2.
int I_VALID_PT(double p, double T);
// Pressure as for I_VALID_PT, then h between its values at the melting temperature and at 1000 K.
// Returns 0, 1, 4.
int I_VALID_PH(double p, double h);
// As I_VALID_PH with the entropy. Returns 0, 1, 6.
int I_VALID_PS(double p, double s);
// As I_VALID_PH with the molar volume. Returns 0, 1, 3.
int I_VALID_PV(double p, double v);
// Saturation-line pressure, then quality 0 <= x <= 1. Returns 0, 1, 7.
int I_VALID_PX(double p, double x);
// Saturation-line temperature, then quality 0 <= x <= 1. Returns 0, 2, 7.
int I_VALID_TX(double T, double x);
// Saturation-line pressure, then y between the saturated liquid and vapour values at p of the quantity
// named by kind (VALID_VOLUME, VALID_ENTHALPY, VALID_INTERNAL_ENERGY or VALID_ENTROPY).
// Returns 0, 1 or kind.
int I_VALID_WET_P(double p, double y, int kind);
// As I_VALID_WET_P on the saturation line at temperature T. Returns 0, 2 or kind.
int I_VALID_WET_T(double T, double y, int kind);
// Melting-line temperature: 13.957 K <= T <= 1000 K. Returns 0 or 1.
int I_VALID_TMELT(double T);
// Melting-line pressure: 7360 Pa <= p <= 2.0e9 Pa. Returns 0 or 1.
int I_VALID_PMELT(double p);

}  // namespace hyprop
