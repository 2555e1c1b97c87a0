// Substance constants of normal hydrogen and the limits of the library's range, in internal units
// (K, Pa, m3/mol, mol/m3, g/mol, J/(mol K)). Each constant is a function without arguments.
#pragma once

namespace hyprop {

// Critical temperature Tc, K.
constexpr double F__TCRIT() {
  return 33.145;
}
// Critical pressure pc, Pa.
constexpr double F__PCRIT() {
  return 1.2964e6;
}
// Critical molar volume, m3/mol (= 1/15508).
constexpr double F__VCRIT() {
  return 6.448284756254837e-05;
}
// Critical molar density rho_c, mol/m3.
constexpr double F__RHOCRIT() {
  return 15508.0;
}
// Molar mass M, g/mol.
constexpr double F__MW() {
  return 2.01594;
}
// Triple-point temperature, K.
constexpr double F__TTRIP() {
  return 13.957;
}
// Triple-point pressure, Pa.
constexpr double F__PTRIP() {
  return 7360.0;
}
// Molar gas constant R, J/(mol K).
constexpr double f__gascon() {
  return 8.314472;
}
// Lowest and highest pressure of the library's range, Pa.
constexpr double F__PMIN() {
  return 0.0;
}
constexpr double F__PMAX() {
  return 2.0e9;
}
// Lowest (the triple point) and highest temperature of the range, K.
constexpr double F__TMIN() {
  return 13.957;
}
constexpr double F__TMAX() {
  return 1000.0;
}
// Bounds of the molar volume searched by the density solver, m3/mol.
constexpr double F__VMIN() {
  return 0.0;
}
constexpr double F__VMAX() {
  return 150.0;
}

// Writes the substance name "H2" into ANAME as exactly 20 characters, padded with blanks
// (no terminating NUL is written).
void S__GET_SNAME(char* ANAME);

}  // namespace hyprop
