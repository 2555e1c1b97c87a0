// The frame shared by every member of the double-precision family (internal to the library):
// convert the arguments to internal units, run the validity test of the input code, report the first
// offending argument as the caller passed it, run the computing routine with a status, report a failed
// solver, convert the result back to the caller's units.
#pragma once

#include <cmath>
#include <string_view>

#include "hyprop/units_and_messages.h"
#include "hyprop/validity.h"

namespace hyprop::frame {

// How a result in internal units reaches the caller.
enum class Out {
  SI,           // unconverted (speeds, transport properties, coefficients, ratios, qualities)
  AMOUNT,       // per mol -> per kg or per kmol (F_OUT_A with UNIT_A)
  PRESSURE,     // Pa -> caller's pressure unit (F_OUT_P with UNIT_PT)
  TEMPERATURE,  // K -> caller's temperature unit (F_OUT_T with UNIT_PT)
};

double to_caller(Out out, double internal);

// Caller's pressure, temperature and per-amount quantity to internal units.
double in_p(double P);
double in_t(double T);
double in_a(double A);

// Failure results, each after its message (printed only when MESSAGE_SWITCH is 1).
double out_of_range(std::string_view name, int code, double as_passed);
double no_convergence(std::string_view name);
double unavailable(std::string_view name);
double invalid_character(std::string_view name, char code);

// First character of a character argument, upper-cased; a blank for an empty argument.
char code_letter(std::string_view code);

// Steps 4 to 6 of the frame: compute(status) in internal units; status -1 (or any non-zero status)
// gives VALUE_NO_CONVERGENCE, otherwise the result is converted by out. A result that is not a
// finite number is no result either: it too gives VALUE_NO_CONVERGENCE, so that a caller never
// receives a NaN or an infinity as a value.
template <class Compute>
double finish(std::string_view name, Out out, Compute&& compute) {
  int status = 0;
  const double value = compute(status);
  if (status != 0) return no_convergence(name);
  const double result = to_caller(out, value);
  if (!std::isfinite(result)) return no_convergence(name);
  return result;
}

// Member with arguments (P, T), validity test I_VALID_PT; compute(status, p, T).
template <class Compute>
double with_pt(std::string_view name, double P, double T, Out out, Compute&& compute) {
  const double p = in_p(P);
  const double t = in_t(T);
  if (const int code = I_VALID_PT(p, t); code != 0) return out_of_range(name, code, code == 1 ? P : T);
  return finish(name, out, [&](int& status) { return compute(status, p, t); });
}

// Member of the saturation line at pressure P, validity test I_VALID_P; compute(status, p).
template <class Compute>
double with_p(std::string_view name, double P, Out out, Compute&& compute) {
  const double p = in_p(P);
  if (I_VALID_P(p) != 0) return out_of_range(name, VALID_PRESSURE, P);
  return finish(name, out, [&](int& status) { return compute(status, p); });
}

// Member of the saturation line at temperature T, validity test I_VALID_T; compute(status, T).
template <class Compute>
double with_t(std::string_view name, double T, Out out, Compute&& compute) {
  const double t = in_t(T);
  if (I_VALID_T(t) != 0) return out_of_range(name, VALID_TEMPERATURE, T);
  return finish(name, out, [&](int& status) { return compute(status, t); });
}

// Saturated internal energies u = h - p v at pressure p (p is the saturation pressure itself), J/mol.
void saturated_u_p(int& status, double p, double& uL, double& uV);
// Saturated internal energies u = h - ps v at temperature T, ps the saturation pressure at T, J/mol.
void saturated_u_t(int& status, double T, double& uL, double& uV);

// Liquid and vapour outputs of a saturated-state routine Sat(status, x, liquid, vapour).
template <auto Sat>
double liquid(int& status, double x) {
  double l = 0.0;
  double v = 0.0;
  Sat(status, x, l, v);
  return l;
}
template <auto Sat>
double vapour(int& status, double x) {
  double l = 0.0;
  double v = 0.0;
  Sat(status, x, l, v);
  return v;
}

}  // namespace hyprop::frame
