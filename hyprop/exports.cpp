// The library's C export table: each exported name forwards to its routine in namespace hyprop.
// Only this file is compiled with HYPROP_BUILDING_LIBRARY, so only these 27 symbols get default
// visibility; the linker's export list hides everything else.
#include "hyprop/constants.h"
#include "hyprop/family.h"
#include "hyprop/helmholtz_energy.h"
#include "hyprop/hyprop.h"
#include "hyprop/units_and_messages.h"

extern "C" {

// Each wrapper below passes its arguments unchanged to the namespaced routine, so units follow the
// current UNIT_PT and UNIT_A settings and failure values such as VALUE_OUT_OF_RANGE reach the C
// caller as returned.
double HYPROP_CALL DALMPT(double P, double T) {
  return hyprop::DALMPT(P, T);
}
double HYPROP_CALL DAMUPT(double P, double T) {
  return hyprop::DAMUPT(P, T);
}
double HYPROP_CALL DBPPT(double P, double T) {
  return hyprop::DBPPT(P, T);
}
double HYPROP_CALL DCPPT(double P, double T) {
  return hyprop::DCPPT(P, T);
}
double HYPROP_CALL DCVPT(double P, double T) {
  return hyprop::DCVPT(P, T);
}
double HYPROP_CALL DHPT(double P, double T) {
  return hyprop::DHPT(P, T);
}
double HYPROP_CALL DSPT(double P, double T) {
  return hyprop::DSPT(P, T);
}
double HYPROP_CALL DUPT(double P, double T) {
  return hyprop::DUPT(P, T);
}
double HYPROP_CALL DVPT(double P, double T) {
  return hyprop::DVPT(P, T);
}
double HYPROP_CALL DWPT(double P, double T) {
  return hyprop::DWPT(P, T);
}

// The second argument is a per-amount quantity converted with UNIT_A, while P follows UNIT_PT.
double HYPROP_CALL DTPH(double P, double H) {
  return hyprop::DTPH(P, H);
}
double HYPROP_CALL DTPS(double P, double S) {
  return hyprop::DTPS(P, S);
}
double HYPROP_CALL DTPV(double P, double V) {
  return hyprop::DTPV(P, V);
}
// The UV and TV routines run no validity test, so out-of-range arguments are never reported by
// name; a failed solve or a non-finite result gives VALUE_NO_CONVERGENCE.
double HYPROP_CALL DTUV(double U, double V) {
  return hyprop::DTUV(U, V);
}
double HYPROP_CALL DPUV(double U, double V) {
  return hyprop::DPUV(U, V);
}
double HYPROP_CALL DPTV(double T, double V) {
  return hyprop::DPTV(T, V);
}

// Sets global state that every later call reads, so it must come before the calls whose units or
// messages it should govern.
void HYPROP_CALL KPAMES(int32_t unit_code, int32_t message_switch) {
  hyprop::KPAMES(unit_code, message_switch);
}

double HYPROP_CALL f__tau(double T) {
  return hyprop::f_tau(T);
}
double HYPROP_CALL f__delta(double v) {
  return hyprop::f_delta(v);
}
double HYPROP_CALL f__gascon(void) {
  return hyprop::f_gascon();
}
// tau and delta pass straight through; DCRP calls the same routine at tau = delta = 1 for the
// critical enthalpy.
double HYPROP_CALL f__h(double tau, double delta) {
  return hyprop::f_h(tau, delta);
}
double HYPROP_CALL f__s(double tau, double delta) {
  return hyprop::f_s(tau, delta);
}
double HYPROP_CALL f__cv(double tau, double delta) {
  return hyprop::f_cv(tau, delta);
}
double HYPROP_CALL f__phi_r_d(double tau, double delta) {
  return hyprop::f_phi_r_d(tau, delta);
}
double HYPROP_CALL f__phi_r_td(double tau, double delta) {
  return hyprop::f_phi_r_td(tau, delta);
}

// Prints its argument and returns 3 n, wrapped in 32-bit two's complement for large magnitudes.
int32_t HYPROP_CALL USERFUNC(int32_t n) {
  return hyprop::USERFUNC(n);
}
int32_t HYPROP_CALL FUNC(int32_t n) {
  return hyprop::FUNC(n);
}

}  // extern "C"
