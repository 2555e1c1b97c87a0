// Family members of the single-phase state at pressure and temperature (input code PT).
#include "hyprop/family.h"
#include "hyprop/family_frame.h"
#include "hyprop/pt_properties.h"
#include "hyprop/transport.h"

namespace hyprop {

using frame::Out;
using frame::with_pt;

// Each member below converts P and T, validates them with I_VALID_PT, then maps the internal
// result through its Out kind; Out::SI leaves the value as computed.
double DAJTPT(double P, double T) {
  return with_pt("DAJTPT", P, T, Out::SI, [](int& st, double p, double t) { return F_JT_PT(st, p, t); });
}

double DAKPT(double P, double T) {
  return with_pt("DAKPT", P, T, Out::SI, [](int& st, double p, double t) { return F_KP_PT(st, p, t); });
}

// Transport property, returned in W/(m K) whatever the unit settings.
double DALMPT(double P, double T) {
  return with_pt("DALMPT", P, T, Out::SI, [](int& st, double p, double t) { return F_LAMBDA_PT(st, p, t); });
}

double DAMUPT(double P, double T) {
  return with_pt("DAMUPT", P, T, Out::SI, [](int& st, double p, double t) { return F_MU_PT(st, p, t); });
}

double DBPPT(double P, double T) {
  return with_pt("DBPPT", P, T, Out::SI, [](int& st, double p, double t) { return F_BP_PT(st, p, t); });
}

double DBSPT(double P, double T) {
  return with_pt("DBSPT", P, T, Out::SI, [](int& st, double p, double t) { return F_BS_PT(st, p, t); });
}

// Isothermal compressibility in 1/Pa is returned unconverted even when UNIT_PT selects bar.
double DBTPT(double P, double T) {
  return with_pt("DBTPT", P, T, Out::SI, [](int& st, double p, double t) { return F_BT_PT(st, p, t); });
}

double DBVPT(double P, double T) {
  return with_pt("DBVPT", P, T, Out::SI, [](int& st, double p, double t) { return F_BV_PT(st, p, t); });
}

// Out::AMOUNT converts the per-mol heat capacity to per kg or per kmol according to UNIT_A.
double DCPPT(double P, double T) {
  return with_pt("DCPPT", P, T, Out::AMOUNT, [](int& st, double p, double t) { return F_CP_PT(st, p, t); });
}

double DCVPT(double P, double T) {
  return with_pt("DCVPT", P, T, Out::AMOUNT, [](int& st, double p, double t) { return F_CV_PT(st, p, t); });
}

double DGAMPT(double P, double T) {
  // Two solves; the status of the second one decides.
  return with_pt("DGAMPT", P, T, Out::SI, [](int& st, double p, double t) {
    const double cp = F_CP_PT(st, p, t);
    // A zero cv makes the ratio non-finite, which finish turns into VALUE_NO_CONVERGENCE; the
    // ratio is unit-free, so Out::SI is used.
    return cp / F_CV_PT(st, p, t);
  });
}

double DHPT(double P, double T) {
  return with_pt("DHPT", P, T, Out::AMOUNT, [](int& st, double p, double t) { return F_H_PT(st, p, t); });
}

double DSPT(double P, double T) {
  return with_pt("DSPT", P, T, Out::AMOUNT, [](int& st, double p, double t) { return F_S_PT(st, p, t); });
}

double DUPT(double P, double T) {
  // u = h - p v from one enthalpy and one density solve; the second status decides.
  return with_pt("DUPT", P, T, Out::AMOUNT, [](int& st, double p, double t) {
    const double h = F_H_PT(st, p, t);
    // Both terms are in internal units: with p = 1.0e5 Pa and v = 0.02 m3/mol, p v = 2000 J/mol is
    // taken from h before the AMOUNT conversion.
    return h - p * F_V_PT(st, p, t);
  });
}

// The volume in m3/mol is converted by UNIT_A like the energies.
double DVPT(double P, double T) {
  return with_pt("DVPT", P, T, Out::AMOUNT, [](int& st, double p, double t) { return F_V_PT(st, p, t); });
}

// Speed of sound stays in m/s.
double DWPT(double P, double T) {
  return with_pt("DWPT", P, T, Out::SI, [](int& st, double p, double t) { return F_W_PT(st, p, t); });
}

}  // namespace hyprop
