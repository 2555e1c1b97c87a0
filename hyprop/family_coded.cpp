// Character-coded routines, placeholders, the settings routine and the two test routines.
#include <cstdint>
#include <cstdio>

#include "hyprop/constants.h"
#include "hyprop/family.h"
#include "hyprop/family_frame.h"
#include "hyprop/helmholtz_energy.h"
#include "hyprop/saturation.h"
#include "hyprop/units_and_messages.h"

namespace hyprop {

using frame::Out;

namespace {

// First character as passed, for the invalid-character message.
char as_passed(std::string_view code) {
  return code.empty() ? ' ' : code.front();
}

// Text blank-padded (or cut) to the 20 characters of an identification string.
std::string pad20(std::string_view text) {
  std::string s(text.substr(0, 20));
  s.resize(20, ' ');
  return s;
}

}  // namespace

void KPAMES(std::int32_t unit_code, std::int32_t message_switch) {
  UNIT_PT = unit_code;
  MESSAGE_SWITCH = message_switch;
}

std::int32_t USERFUNC(std::int32_t n) {
  std::printf("In USERFUNC with argument %d\n", static_cast<int>(n));
  std::fflush(stdout);
  // 3 n in 32-bit two's complement: wraps instead of overflowing for |n| > 715827882.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(n) * 3U);
}

std::int32_t FUNC(std::int32_t n) {
  return n;
}

double DCRP(std::string_view code) {
  const double R = f_gascon();
  switch (frame::code_letter(code)) {
    case 'T':
      return frame::to_caller(Out::TEMPERATURE, F_TCRIT());
    case 'P':
      return frame::to_caller(Out::PRESSURE, F_PCRIT());
    case 'V':
      return frame::to_caller(Out::AMOUNT, F_VCRIT());
    case 'H':  // h = R Tc (h/RT) at tau = delta = 1, J/mol
      return frame::to_caller(Out::AMOUNT, R * F_TCRIT() * f_h(1.0, 1.0));
    case 'S':  // s = R (s/R) at tau = delta = 1, J/(mol K)
      return frame::to_caller(Out::AMOUNT, R * f_s(1.0, 1.0));
    default:
      return frame::invalid_character("DCRP", as_passed(code));
  }
}

double DFC(std::string_view code) {
  switch (frame::code_letter(code)) {
    case 'M':  // g/mol
      return F_MW();
    case 'R':  // specific gas constant, J/(kg K)
      return f_gascon() / F_MW() * 1000.0;
    default:
      return frame::invalid_character("DFC", as_passed(code));
  }
}

double DTRPL(std::string_view code) {
  switch (frame::code_letter(code)) {
    case 'T':
      return frame::to_caller(Out::TEMPERATURE, F_TTRIP());
    case 'P':
      // The saturation pressure of the equation of state at the triple-point temperature (about
      // 7.38 kPa), consistent with the saturation routines rather than the tabulated 7360 Pa.
      return frame::finish("DTRPL", Out::PRESSURE, [](int& st) {
        double vL = 0.0;
        double vV = 0.0;
        return F_PS_T(st, F_TTRIP(), vL, vV);
      });
    default:
      return frame::invalid_character("DTRPL", as_passed(code));
  }
}

std::string IDENTF(std::string_view code) {
  switch (frame::code_letter(code)) {
    case 'C':
      return pad20("H2");
    case 'S':
      return pad20("HYDROGEN");
    case 'V':
      return pad20("13.1");
    default:
      frame::invalid_character("IDENTF", as_passed(code));
      return std::string(20, '?');
  }
}

// Placeholders: properties the library does not provide for hydrogen.
double DAIPPT(double, double) {
  return frame::unavailable("DAIPPT");
}
double DALAPP(double) {
  return frame::unavailable("DALAPP");
}
double DALAPT(double) {
  return frame::unavailable("DALAPT");
}
double DALMPD(double) {
  return frame::unavailable("DALMPD");
}
double DALMPDD(double) {
  return frame::unavailable("DALMPDD");
}
double DALMTD(double) {
  return frame::unavailable("DALMTD");
}
double DALMTDD(double) {
  return frame::unavailable("DALMTDD");
}
double DAMUPD(double) {
  return frame::unavailable("DAMUPD");
}
double DAMUPDD(double) {
  return frame::unavailable("DAMUPDD");
}
double DAMUTD(double) {
  return frame::unavailable("DAMUTD");
}
double DAMUTDD(double) {
  return frame::unavailable("DAMUTDD");
}
double DEPSPD(double) {
  return frame::unavailable("DEPSPD");
}
double DEPSPDD(double) {
  return frame::unavailable("DEPSPDD");
}
double DEPSPT(double, double) {
  return frame::unavailable("DEPSPT");
}
double DEPSTD(double) {
  return frame::unavailable("DEPSTD");
}
double DEPSTDD(double) {
  return frame::unavailable("DEPSTDD");
}
double DPLDT(double) {
  return frame::unavailable("DPLDT");
}
double DPRPD(double) {
  return frame::unavailable("DPRPD");
}
double DPRPDD(double) {
  return frame::unavailable("DPRPDD");
}
double DPRPT(double, double) {
  return frame::unavailable("DPRPT");
}
double DPRTD(double) {
  return frame::unavailable("DPRTD");
}
double DPRTDD(double) {
  return frame::unavailable("DPRTDD");
}
double DPSBT(double) {
  return frame::unavailable("DPSBT");
}
double DPSTD(double) {
  return frame::unavailable("DPSTD");
}
double DPSTDD(double) {
  return frame::unavailable("DPSTDD");
}
double DSIGP(double) {
  return frame::unavailable("DSIGP");
}
double DSIGT(double) {
  return frame::unavailable("DSIGT");
}
double DTLDP(double) {
  return frame::unavailable("DTLDP");
}
double DTPH2(double, double) {
  return frame::unavailable("DTPH2");
}
double DTPS2(double, double) {
  return frame::unavailable("DTPS2");
}
double DTPSEUP(double) {
  return frame::unavailable("DTPSEUP");
}
double DTSBP(double) {
  return frame::unavailable("DTSBP");
}
double DTSPD(double) {
  return frame::unavailable("DTSPD");
}
double DTSPDD(double) {
  return frame::unavailable("DTSPDD");
}

}  // namespace hyprop
