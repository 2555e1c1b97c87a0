/*
 * Holds the reduced-variable maps, the unit conversions applied at the library boundary, the range
 * test, a formatter for Fortran-style E fields and the four message printers. Pressure,
 * temperature and per-amount conversions each pick their unit from an integer code, normally one
 * of the settings below. Each message routine first checks the switch value it is given, builds
 * one line that may include the substance name and a formatted value, then writes it to standard
 * output and flushes.
 */
#include "hyprop/units_and_messages.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "hyprop/constants.h"

namespace hyprop {

// Start values: pressure in Pa, temperature in degC, quantities per kilogram, messages silent.
int UNIT_PT = 3;
int UNIT_A = 1;
int MESSAGE_SWITCH = 0;

double f_tau(double T) {
  return F_TCRIT() / T;
}
double f_delta(double v) {
  return 1.0 / (v * F_RHOCRIT());
}
double F_TEMP(double tau) {
  return F_TCRIT() / tau;
}
double F_VOLUME(double delta) {
  return 1.0 / (delta * F_RHOCRIT());
}

// Example: code 2 and 1.5 bar give 150000 Pa.
double F_IN_P(int code, double p) {
  return (code == 1 || code == 2) ? p * 100000.0 : p;
}
double F_OUT_P(int code, double p) {
  return (code == 1 || code == 2) ? p / 100000.0 : p;
}
double F_IN_T(int code, double t) {
  // Example: code 3 and 20 degC give 293.15 K.
  return (code == 1 || code == 3) ? t + 273.15 : t;
}
double F_OUT_T(int code, double t) {
  return (code == 1 || code == 3) ? t - 273.15 : t;
}
// Per kilogram <-> per mole uses M in g/mol; per kilomole <-> per mole is a factor 1000.
double F_IN_A(int code, double a) {
  // Example: with M = 2.01588 g/mol, 1000 J/kg becomes 2.01588 J/mol; per kilomole, 1000 J/kmol
  // becomes 1 J/mol.
  return code == 1 ? a * F_MW() * 0.001 : a * 0.001;
}
double F_OUT_A(int code, double a) {
  return code == 1 ? a / F_MW() * 1000.0 : a * 1000.0;
}

int I_VALIDITY_CHECK(int quantity, int range, double x) {
  double lo = 0.0;
  double hi = 0.0;
  if (quantity == 1) {
    lo = F_PMIN();
    hi = range == 2 ? F_PCRIT() : F_PMAX();
  } else if (quantity == 2) {
    lo = F_TMIN();
    hi = range == 2 ? F_TCRIT() : F_TMAX();
  } else {
    return 1;
  }
  // Written as "not inside" so that a NaN never passes as a valid argument.
  return (x >= lo && x <= hi) ? 0 : 1;
}

std::string format_fortran_e(double x, int w, int d) {
  // Built first because several exits return it: a width or digit count below 1, an exponent above
  // 999, or a body wider than w.
  std::string stars(static_cast<std::size_t>(w > 0 ? w : 0), '*');
  if (w <= 0 || d <= 0) return stars;
  std::string body;
  if (std::isnan(x)) {
    body = "NaN";
  } else if (std::isinf(x)) {
    body = x < 0 ? "-Infinity" : "Infinity";
    // The 8-character form is shortened when the field is narrower.
    if (static_cast<int>(body.size()) > w) body = x < 0 ? "-Inf" : "Inf";
  } else {
    // d significant digits from printf's "%.(d-1)e" (same rounding), then shifted to the 0.ddd form.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*e", d - 1, std::fabs(x));
    const char* e = std::strchr(buf, 'e');
    std::string digits;
    for (const char* c = buf; c != e; ++c) {
      if (*c != '.') digits += *c;
    }
    // One more than the printf exponent because the leading digit moves behind the point:
    // 12345.678 with d = 7 gives "1.234568e+04", digits "1234568", exponent 5.
    int exponent = std::atoi(e + 1) + 1;
    // printf writes e+00 for zero, which would otherwise become E+01.
    if (x == 0.0) exponent = 0;
    char expo[16];
    const int mag = std::abs(exponent);
    if (mag <= 99) {
      std::snprintf(expo, sizeof expo, "E%c%02d", exponent < 0 ? '-' : '+', mag);
    } else if (mag <= 999) {
      // A three-digit exponent drops the letter E, so the field keeps the same width.
      std::snprintf(expo, sizeof expo, "%c%03d", exponent < 0 ? '-' : '+', mag);
    } else {
      return stars;
    }
    // A negative zero keeps its sign: -0.0000000E+00.
    body = std::string(std::signbit(x) ? "-" : "") + "0." + digits + expo;
  }
  // Example: "0.1234568E+05" has 13 characters, so w = 14 adds one leading blank.
  if (static_cast<int>(body.size()) > w) return stars;
  return std::string(static_cast<std::size_t>(w) - body.size(), ' ') + body;
}

namespace {

std::string_view trim_right(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.remove_suffix(1);
  return s;
}

std::string substance_name() {
  char name[20];
  S_GET_SNAME(name);
  // The view spans all 20 bytes instead of stopping at a NUL; trim_right then strips the blank or
  // NUL padding.
  return std::string(trim_right(std::string_view(name, sizeof name)));
}

// A list-directed write of one character string: a leading blank, the text, end of line.
void write_list_directed(const std::string& text) {
  std::fputs((" " + text + "\n").c_str(), stdout);
  // Flushed after every line so each message shows at once on buffered output.
  std::fflush(stdout);
}

}  // namespace

void S_NO_CONVERGENCE(int message_switch, std::string_view FNAME) {
  if (message_switch != 1) return;
  write_list_directed("**** NO CONVERGENCE AT " + std::string(trim_right(FNAME)) + " ****");
}

void S_INVALID_ARGUMENTS(int message_switch, std::string_view FNAME, char ARG, double value) {
  if (message_switch != 1) return;
  // Three writes on one line: "(A,$)", then "(A,e14.7,$)", then a list-directed " ****".
  std::string line = "**** OUT OF RANGE AT " + std::string(trim_right(FNAME)) + " FOR " + substance_name();
  line += std::string(" WHEN ") + ARG + " = " + format_fortran_e(value, 14, 7);
  line += std::string(" ") + " ****" + "\n";
  std::fputs(line.c_str(), stdout);
  std::fflush(stdout);
}

void S_INVALID_CHARACTER(int message_switch, std::string_view FNAME, char VALUE) {
  if (message_switch != 1) return;
  write_list_directed(std::string("**** INVALID CHARATER ARGUMENT ") + '"' + VALUE + '"' + " AT " +
                      std::string(trim_right(FNAME)) + " FOR " + substance_name() + " ****");
}

void S_FUNCTION_UNAVAILABLE(int message_switch, std::string_view FNAME) {
  if (message_switch != 1) return;
  write_list_directed("**** FUNCTION " + std::string(trim_right(FNAME)) + " UNAVAILABLE FOR " +
                      substance_name() + " ****");
}

}  // namespace hyprop
