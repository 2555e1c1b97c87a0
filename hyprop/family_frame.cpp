// Unit conversion and failure reporting shared by the double-precision family.
#include "hyprop/family_frame.h"

#include "hyprop/saturation.h"
#include "hyprop/units_and_messages.h"

namespace hyprop::frame {

// Out::SI breaks out of the switch and returns the value unconverted; every other case reads the
// unit setting at call time.
double to_caller(Out out, double internal) {
  switch (out) {
    case Out::AMOUNT:
      return F_OUT_A(UNIT_A, internal);
    case Out::PRESSURE:
      return F_OUT_P(UNIT_PT, internal);
    case Out::TEMPERATURE:
      return F_OUT_T(UNIT_PT, internal);
    case Out::SI:
      break;
  }
  return internal;
}

double in_p(double P) {
  return F_IN_P(UNIT_PT, P);
}
double in_t(double T) {
  return F_IN_T(UNIT_PT, T);
}
double in_a(double A) {
  return F_IN_A(UNIT_A, A);
}

// The message names the offending argument through VALID_ARG_NAME(code) and shows the value as the
// caller passed it, before any unit conversion.
double out_of_range(std::string_view name, int code, double as_passed) {
  S_INVALID_ARGUMENTS(MESSAGE_SWITCH, name, VALID_ARG_NAME(code), as_passed);
  return VALUE_OUT_OF_RANGE;
}

double no_convergence(std::string_view name) {
  S_NO_CONVERGENCE(MESSAGE_SWITCH, name);
  return VALUE_NO_CONVERGENCE;
}

double unavailable(std::string_view name) {
  S_FUNCTION_UNAVAILABLE(MESSAGE_SWITCH, name);
  return VALUE_UNAVAILABLE;
}

double invalid_character(std::string_view name, char code) {
  S_INVALID_CHARACTER(MESSAGE_SWITCH, name, code);
  return VALUE_OUT_OF_RANGE;
}

// Only ASCII a to z are upper-cased, so "h" and "H" select the same case; an empty code yields a
// blank that no character switch accepts.
char code_letter(std::string_view code) {
  if (code.empty()) return ' ';
  const char c = code.front();
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Both solver calls write the same status; u = h - p v with p in Pa and v in m3/mol gives J/mol.
void saturated_u_p(int& status, double p, double& uL, double& uV) {
  double vL = 0.0;
  double vV = 0.0;
  F_TS_P(status, p, vL, vV);
  S_HS_P(status, p, uL, uV);
  uL -= p * vL;
  uV -= p * vV;
}

void saturated_u_t(int& status, double T, double& uL, double& uV) {
  double vL = 0.0;
  double vV = 0.0;
  const double ps = F_PS_T(status, T, vL, vV);
  S_HS_T(status, T, uL, uV);
  uL -= ps * vL;
  uV -= ps * vV;
}

}  // namespace hyprop::frame
