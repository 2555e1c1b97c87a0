// Family members on the saturation line (input codes PD, PDD, TD, TDD, P, T), on the melting line,
// and the virial coefficients.
#include "hyprop/constants.h"
#include "hyprop/explicit_correlations.h"
#include "hyprop/family.h"
#include "hyprop/family_frame.h"
#include "hyprop/saturation.h"
#include "hyprop/virial_coefficients.h"

namespace hyprop {

using frame::liquid;
using frame::Out;
using frame::vapour;
using frame::with_p;
using frame::with_t;

namespace {

// Ratio cp/cv of the saturated liquid (side 0) or vapour (side 1); the status of the cv call decides.
template <auto Cp, auto Cv>
double gamma_side(int& status, double x, int side) {
  double cpL = 0.0;
  double cpV = 0.0;
  double cvL = 0.0;
  double cvV = 0.0;
  Cp(status, x, cpL, cpV);
  Cv(status, x, cvL, cvV);
  return side == 0 ? cpL / cvL : cpV / cvV;
}

// The virial coefficients depend on T only; the pressure paired with T for the single-phase test is
// 1 bar (1.0e5 Pa), which lies inside the pressure range in every unit setting.
constexpr double VIRIAL_TEST_PRESSURE = 1.0e5;  // Pa

template <class Compute>
double virial(std::string_view name, double T, Compute&& compute) {
  const double t = frame::in_t(T);
  if (const int code = I_VALID_PT(VIRIAL_TEST_PRESSURE, t); code != 0)
    return frame::out_of_range(name, code,
                               code == 1 ? frame::to_caller(Out::PRESSURE, VIRIAL_TEST_PRESSURE) : T);
  return frame::finish(name, Out::SI, [&](int& st) { return compute(st, t); });
}

}  // namespace

// Isentropic exponent.
double DAKPD(double P) {
  return with_p("DAKPD", P, Out::SI, liquid<S_KPS_P>);
}
double DAKPDD(double P) {
  return with_p("DAKPDD", P, Out::SI, vapour<S_KPS_P>);
}
double DAKTD(double T) {
  return with_t("DAKTD", T, Out::SI, liquid<S_KPS_T>);
}
double DAKTDD(double T) {
  return with_t("DAKTDD", T, Out::SI, vapour<S_KPS_T>);
}

// Isobaric heat capacity.
double DCPPD(double P) {
  return with_p("DCPPD", P, Out::AMOUNT, liquid<S_CPS_P>);
}
double DCPPDD(double P) {
  return with_p("DCPPDD", P, Out::AMOUNT, vapour<S_CPS_P>);
}
double DCPTD(double T) {
  return with_t("DCPTD", T, Out::AMOUNT, liquid<S_CPS_T>);
}
double DCPTDD(double T) {
  return with_t("DCPTDD", T, Out::AMOUNT, vapour<S_CPS_T>);
}

// Isochoric heat capacity.
double DCVPD(double P) {
  return with_p("DCVPD", P, Out::AMOUNT, liquid<S_CVS_P>);
}
double DCVPDD(double P) {
  return with_p("DCVPDD", P, Out::AMOUNT, vapour<S_CVS_P>);
}
double DCVTD(double T) {
  return with_t("DCVTD", T, Out::AMOUNT, liquid<S_CVS_T>);
}
double DCVTDD(double T) {
  return with_t("DCVTDD", T, Out::AMOUNT, vapour<S_CVS_T>);
}

// Heat capacity ratio.
double DGAMPD(double P) {
  return with_p("DGAMPD", P, Out::SI,
                [](int& st, double p) { return gamma_side<S_CPS_P, S_CVS_P>(st, p, 0); });
}
double DGAMPDD(double P) {
  return with_p("DGAMPDD", P, Out::SI,
                [](int& st, double p) { return gamma_side<S_CPS_P, S_CVS_P>(st, p, 1); });
}
double DGAMTD(double T) {
  return with_t("DGAMTD", T, Out::SI,
                [](int& st, double t) { return gamma_side<S_CPS_T, S_CVS_T>(st, t, 0); });
}
double DGAMTDD(double T) {
  return with_t("DGAMTDD", T, Out::SI,
                [](int& st, double t) { return gamma_side<S_CPS_T, S_CVS_T>(st, t, 1); });
}

// Enthalpy.
double DHPD(double P) {
  return with_p("DHPD", P, Out::AMOUNT, liquid<S_HS_P>);
}
double DHPDD(double P) {
  return with_p("DHPDD", P, Out::AMOUNT, vapour<S_HS_P>);
}
double DHTD(double T) {
  return with_t("DHTD", T, Out::AMOUNT, liquid<S_HS_T>);
}
double DHTDD(double T) {
  return with_t("DHTDD", T, Out::AMOUNT, vapour<S_HS_T>);
}

// Entropy.
double DSPD(double P) {
  return with_p("DSPD", P, Out::AMOUNT, liquid<S_SS_P>);
}
double DSPDD(double P) {
  return with_p("DSPDD", P, Out::AMOUNT, vapour<S_SS_P>);
}
double DSTD(double T) {
  return with_t("DSTD", T, Out::AMOUNT, liquid<S_SS_T>);
}
double DSTDD(double T) {
  return with_t("DSTDD", T, Out::AMOUNT, vapour<S_SS_T>);
}

// Internal energy.
double DUPD(double P) {
  return with_p("DUPD", P, Out::AMOUNT, liquid<frame::saturated_u_p>);
}
double DUPDD(double P) {
  return with_p("DUPDD", P, Out::AMOUNT, vapour<frame::saturated_u_p>);
}
double DUTD(double T) {
  return with_t("DUTD", T, Out::AMOUNT, liquid<frame::saturated_u_t>);
}
double DUTDD(double T) {
  return with_t("DUTDD", T, Out::AMOUNT, vapour<frame::saturated_u_t>);
}

// Specific volume: the volume outputs of the saturation solvers.
double DVPD(double P) {
  return with_p("DVPD", P, Out::AMOUNT, liquid<F_TS_P>);
}
double DVPDD(double P) {
  return with_p("DVPDD", P, Out::AMOUNT, vapour<F_TS_P>);
}
double DVTD(double T) {
  return with_t("DVTD", T, Out::AMOUNT, liquid<F_PS_T>);
}
double DVTDD(double T) {
  return with_t("DVTDD", T, Out::AMOUNT, vapour<F_PS_T>);
}

// Speed of sound.
double DWPD(double P) {
  return with_p("DWPD", P, Out::SI, liquid<S_WS_P>);
}
double DWPDD(double P) {
  return with_p("DWPDD", P, Out::SI, vapour<S_WS_P>);
}
double DWTD(double T) {
  return with_t("DWTD", T, Out::SI, liquid<S_WS_T>);
}
double DWTDD(double T) {
  return with_t("DWTDD", T, Out::SI, vapour<S_WS_T>);
}

// Enthalpy of vaporization hV - hL.
double DALHP(double P) {
  return with_p("DALHP", P, Out::AMOUNT, [](int& st, double p) {
    double hL = 0.0;
    double hV = 0.0;
    S_HS_P(st, p, hL, hV);
    return hV - hL;
  });
}
double DALHT(double T) {
  return with_t("DALHT", T, Out::AMOUNT, [](int& st, double t) {
    double hL = 0.0;
    double hV = 0.0;
    S_HS_T(st, t, hL, hV);
    return hV - hL;
  });
}

// Saturation line.
double DPST(double T) {
  return with_t("DPST", T, Out::PRESSURE, [](int& st, double t) {
    double vL = 0.0;
    double vV = 0.0;
    return F_PS_T(st, t, vL, vV);
  });
}
double DTSP(double P) {
  return with_p("DTSP", P, Out::TEMPERATURE, [](int& st, double p) {
    double vL = 0.0;
    double vV = 0.0;
    return F_TS_P(st, p, vL, vV);
  });
}

// Melting line: explicit correlations, no solver status.
double DPMLT(double T) {
  const double t = frame::in_t(T);
  // The one argument is a temperature, so it is reported as "T".
  if (I_VALID_TMELT(t) != 0) return frame::out_of_range("DPMLT", VALID_TEMPERATURE, T);
  return frame::to_caller(Out::PRESSURE, F_PM_T(t));
}
double DTMLP(double P) {
  const double p = frame::in_p(P);
  if (I_VALID_PMELT(p) != 0) return frame::out_of_range("DTMLP", VALID_PRESSURE, P);
  return frame::to_caller(Out::TEMPERATURE, F_TM_P(p));
}

// Virial coefficients, m3/mol and m6/mol2 whatever the settings.
double DBT(double T) {
  return virial("DBT", T, [](int& st, double t) { return F_B_T(st, t); });
}
double DCT(double T) {
  return virial("DCT", T, [](int& st, double t) { return F_C_T(st, t); });
}

}  // namespace hyprop
