// Substance constants of normal hydrogen and the limits of the library's range, in internal units
// (K, Pa, m3/mol, mol/m3, g/mol, J/(mol K)). Each constant is a function without arguments.
#pragma once

namespace hyprop {

// Critical temperature Tc, K.
constexpr double F_TCRIT() {
  return 33.145;
}
// Critical pressure pc, Pa.
constexpr double F_PCRIT() {
  return 1.2964e6;
}
// Critical molar volume, m3/mol (= 1/15508).
constexpr double F_VCRIT() {
  return 6.448284756254837e-05;
}
// Critical molar density rho_c, mol/m3.
constexpr double F_RHOCRIT() {
  return 15508.0;
}
// Molar mass M, g/mol.
constexpr double F_MW() {
  return 2.01594;
}
// Triple-point temperature, K.
constexpr double F_TTRIP() {
  return 13.957;
}
// Triple-point pressure, Pa.
constexpr double F_PTRIP() {
  return 7360.0;
}
// Molar gas constant R, J/(mol K).
constexpr double f_gascon() {
  return 8.314472;
}
// Lowest and highest pressure of the library's range, Pa.
constexpr double F_PMIN() {
  return 0.0;
}
constexpr double F_PMAX() {
  return 2.0e9;
}
// Lowest (the triple point) and highest temperature of the range, K.
constexpr double F_TMIN() {
  return 13.957;
}
constexpr double F_TMAX() {
  return 1000.0;
}
// Bounds of the molar volume searched by the density solver, m3/mol.
constexpr double F_VMIN() {
  return 0.0;
}
constexpr double F_VMAX() {
  return 150.0;
}

// Writes the substance name "H2" into ANAME as exactly 20 characters, padded with blanks
// (no terminating NUL is written).
void S_GET_SNAME(char* ANAME);

}  // namespace hyprop
