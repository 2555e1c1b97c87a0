// The double-precision property family, callable from C++ by name (namespace hyprop).
//
// Each routine is D + property code + input code (DHPT: enthalpy from pressure and temperature). It takes
// its arguments in the caller's units and returns one value in the caller's units:
//   - pressure and temperature follow UNIT_PT (1: bar, degC; 2: bar, K; 3: Pa, degC; other: Pa, K);
//   - energies, entropies, heat capacities and specific volumes follow UNIT_A (1: per kg, other: per kmol);
//   - everything else is SI (m/s, W/(m K), Pa s, 1/K, 1/Pa, K/Pa, qualities and ratios as 1).
// Input codes: PT single-phase state; PD/PDD (TD/TDD) saturated liquid/vapour at p (T); PX/TX two-phase
// mixture of quality X; PH/PS/PV state at p and h, s or v; P/T saturation or melting line; UV/TV state at
// u and v or T and v.
// On failure a routine returns VALUE_OUT_OF_RANGE (-1.0e20: an argument outside its range, reported by
// name and as passed), VALUE_NO_CONVERGENCE (-1.0e10: a solver did not converge) or VALUE_UNAVAILABLE
// (-1.0e30: not provided for hydrogen), printing one "****" line when MESSAGE_SWITCH is 1. Nothing is
// thrown. The 27 routines of the C export table are declared for C callers in hyprop/hyprop.h.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "hyprop/validity.h"

namespace hyprop {

// Settings and test routines.
void KPAMES(std::int32_t unit_code, std::int32_t message_switch);  // UNIT_PT and MESSAGE_SWITCH
std::int32_t USERFUNC(std::int32_t n);  // prints "In USERFUNC with argument <n>", returns 3 n
std::int32_t FUNC(std::int32_t n);      // returns n

// Single-phase properties of pressure and temperature.
double DAJTPT(double P, double T);  // Joule-Thomson coefficient, K/Pa
double DAKPT(double P, double T);   // isentropic exponent
double DALMPT(double P, double T);  // thermal conductivity, W/(m K)
double DAMUPT(double P, double T);  // viscosity, Pa s
double DBPPT(double P, double T);   // isobaric expansion coefficient, 1/K
double DBSPT(double P, double T);   // isentropic compressibility, 1/Pa
double DBTPT(double P, double T);   // isothermal compressibility, 1/Pa
double DBVPT(double P, double T);   // isochoric pressure coefficient, 1/K
double DCPPT(double P, double T);   // isobaric heat capacity
double DCVPT(double P, double T);   // isochoric heat capacity
double DGAMPT(double P, double T);  // cp/cv
double DHPT(double P, double T);    // enthalpy
double DSPT(double P, double T);    // entropy
double DUPT(double P, double T);    // internal energy
double DVPT(double P, double T);    // specific volume
double DWPT(double P, double T);    // speed of sound, m/s

// Saturated liquid (..PD, ..TD) and saturated vapour (..PDD, ..TDD) at pressure P or temperature T.
double DAKPD(double P);
double DAKPDD(double P);
double DAKTD(double T);
double DAKTDD(double T);
double DCPPD(double P);
double DCPPDD(double P);
double DCPTD(double T);
double DCPTDD(double T);
double DCVPD(double P);
double DCVPDD(double P);
double DCVTD(double T);
double DCVTDD(double T);
double DGAMPD(double P);
double DGAMPDD(double P);
double DGAMTD(double T);
double DGAMTDD(double T);
double DHPD(double P);
double DHPDD(double P);
double DHTD(double T);
double DHTDD(double T);
double DSPD(double P);
double DSPDD(double P);
double DSTD(double T);
double DSTDD(double T);
double DUPD(double P);
double DUPDD(double P);
double DUTD(double T);
double DUTDD(double T);
double DVPD(double P);
double DVPDD(double P);
double DVTD(double T);
double DVTDD(double T);
double DWPD(double P);
double DWPDD(double P);
double DWTD(double T);
double DWTDD(double T);

// Saturation line, enthalpy of vaporization, melting line and virial coefficients.
double DALHP(double P);  // enthalpy of vaporization at P
double DALHT(double T);  // enthalpy of vaporization at T
double DPST(double T);   // saturation pressure
double DTSP(double P);   // saturation temperature
double DPMLT(double T);  // melting pressure
double DTMLP(double P);  // melting temperature
double DBT(double T);    // second virial coefficient, m3/mol
double DCT(double T);    // third virial coefficient, m6/mol2

// Two-phase mixtures of vapour quality X (lever rule between the saturated liquid and vapour).
double DHPX(double P, double X);
double DHTX(double T, double X);
double DSPX(double P, double X);
double DSTX(double T, double X);
double DUPX(double P, double X);
double DUTX(double T, double X);
double DVPX(double P, double X);
double DVTX(double T, double X);

// Vapour quality of a wet state given by p or T and h, s, u or v.
double DXPH(double P, double H);
double DXPS(double P, double S);
double DXPU(double P, double U);
double DXPV(double P, double V);
double DXTH(double T, double H);
double DXTS(double T, double S);
double DXTU(double T, double U);
double DXTV(double T, double V);

// Inverse routines.
double DHPS(double P, double S);  // enthalpy from pressure and entropy
double DUPS(double P, double S);  // internal energy from pressure and entropy
double DVPS(double P, double S);  // specific volume from pressure and entropy
double DTPH(double P, double H);  // temperature from pressure and enthalpy
double DTPS(double P, double S);  // temperature from pressure and entropy
double DTPV(double P, double V);  // temperature from pressure and specific volume
double DTUV(double U, double V);  // temperature from internal energy and specific volume
double DPUV(double U, double V);  // pressure from internal energy and specific volume
double DPTV(double T, double V);  // pressure from temperature and specific volume

// Character-coded routines; the first character of code counts, in either case.
double DCRP(std::string_view code);   // critical point: T, P, V, H, S
double DFC(std::string_view code);    // fluid constants: M (g/mol), R (J/(kg K))
double DTRPL(std::string_view code);  // triple point: T, P (saturation pressure of the equation of state)
std::string IDENTF(std::string_view code);  // 20 characters: C formula, S name, V version, else "?"

// Placeholders: each returns VALUE_UNAVAILABLE for hydrogen.
double DAIPPT(double P, double T);
double DALAPP(double P);
double DALAPT(double T);
double DALMPD(double P);
double DALMPDD(double P);
double DALMTD(double T);
double DALMTDD(double T);
double DAMUPD(double P);
double DAMUPDD(double P);
double DAMUTD(double T);
double DAMUTDD(double T);
double DEPSPD(double P);
double DEPSPDD(double P);
double DEPSPT(double P, double T);
double DEPSTD(double T);
double DEPSTDD(double T);
double DPLDT(double T);
double DPRPD(double P);
double DPRPDD(double P);
double DPRPT(double P, double T);
double DPRTD(double T);
double DPRTDD(double T);
double DPSBT(double T);
double DPSTD(double T);
double DPSTDD(double T);
double DSIGP(double P);
double DSIGT(double T);
double DTLDP(double P);
double DTPH2(double P, double H);
double DTPS2(double P, double S);
double DTPSEUP(double P);
double DTSBP(double P);
double DTSPD(double P);
double DTSPDD(double P);

}  // namespace hyprop
