// Family members of the two-phase region: mixtures of given vapour quality (input codes PX, TX) and the
// quality of a wet state (DXP., DXT.).
#include "hyprop/family.h"
#include "hyprop/family_frame.h"
#include "hyprop/saturation.h"

namespace hyprop {

using frame::Out;

namespace {

// Saturated liquid and vapour values (yL, yV) at the saturation pressure or temperature x.
using SaturatedPair = void (*)(int& status, double x, double& yL, double& yV);

void volumes_p(int& status, double p, double& vL, double& vV) {
  F_TS_P(status, p, vL, vV);
}
void volumes_t(int& status, double T, double& vL, double& vV) {
  F_PS_T(status, T, vL, vV);
}

// Lever rule (1 - X) yL + X yV with the quality X unconverted.
double lever(int& status, SaturatedPair pair, double x_sat, double X) {
  double yL = 0.0;
  double yV = 0.0;
  pair(status, x_sat, yL, yV);
  return (1.0 - X) * yL + X * yV;
}

// Mixture at pressure P and quality X (validity test I_VALID_PX).
double mixture_p(std::string_view name, double P, double X, SaturatedPair pair) {
  const double p = frame::in_p(P);
  if (const int code = I_VALID_PX(p, X); code != 0) return frame::out_of_range(name, code, code == 1 ? P : X);
  return frame::finish(name, Out::AMOUNT, [&](int& st) { return lever(st, pair, p, X); });
}

// Mixture at temperature T and quality X (validity test I_VALID_TX).
double mixture_t(std::string_view name, double T, double X, SaturatedPair pair) {
  const double t = frame::in_t(T);
  if (const int code = I_VALID_TX(t, X); code != 0) return frame::out_of_range(name, code, code == 2 ? T : X);
  return frame::finish(name, Out::AMOUNT, [&](int& st) { return lever(st, pair, t, X); });
}

// Quality x = (y - yL)/(yV - yL) of the per-amount quantity Y (kind: its validity code) at pressure P.
double quality_p(std::string_view name, double P, double Y, int kind, SaturatedPair pair) {
  const double p = frame::in_p(P);
  const double y = frame::in_a(Y);
  if (const int code = I_VALID_WET_P(p, y, kind); code != 0)
    return frame::out_of_range(name, code, code == 1 ? P : Y);
  return frame::finish(name, Out::SI, [&](int& st) {
    double yL = 0.0;
    double yV = 0.0;
    pair(st, p, yL, yV);
    return (y - yL) / (yV - yL);
  });
}

// As quality_p at temperature T.
double quality_t(std::string_view name, double T, double Y, int kind, SaturatedPair pair) {
  const double t = frame::in_t(T);
  const double y = frame::in_a(Y);
  if (const int code = I_VALID_WET_T(t, y, kind); code != 0)
    return frame::out_of_range(name, code, code == 2 ? T : Y);
  return frame::finish(name, Out::SI, [&](int& st) {
    double yL = 0.0;
    double yV = 0.0;
    pair(st, t, yL, yV);
    return (y - yL) / (yV - yL);
  });
}

}  // namespace

double DHPX(double P, double X) {
  return mixture_p("DHPX", P, X, S_HS_P);
}
double DHTX(double T, double X) {
  return mixture_t("DHTX", T, X, S_HS_T);
}
double DSPX(double P, double X) {
  return mixture_p("DSPX", P, X, S_SS_P);
}
double DSTX(double T, double X) {
  return mixture_t("DSTX", T, X, S_SS_T);
}
double DUPX(double P, double X) {
  return mixture_p("DUPX", P, X, frame::saturated_u_p);
}
double DUTX(double T, double X) {
  return mixture_t("DUTX", T, X, frame::saturated_u_t);
}
double DVPX(double P, double X) {
  return mixture_p("DVPX", P, X, volumes_p);
}
double DVTX(double T, double X) {
  return mixture_t("DVTX", T, X, volumes_t);
}

double DXPH(double P, double H) {
  return quality_p("DXPH", P, H, VALID_ENTHALPY, S_HS_P);
}
double DXPS(double P, double S) {
  return quality_p("DXPS", P, S, VALID_ENTROPY, S_SS_P);
}
double DXPU(double P, double U) {
  return quality_p("DXPU", P, U, VALID_INTERNAL_ENERGY, frame::saturated_u_p);
}
double DXPV(double P, double V) {
  return quality_p("DXPV", P, V, VALID_VOLUME, volumes_p);
}
double DXTH(double T, double H) {
  return quality_t("DXTH", T, H, VALID_ENTHALPY, S_HS_T);
}
double DXTS(double T, double S) {
  return quality_t("DXTS", T, S, VALID_ENTROPY, S_SS_T);
}
double DXTU(double T, double U) {
  return quality_t("DXTU", T, U, VALID_INTERNAL_ENERGY, frame::saturated_u_t);
}
double DXTV(double T, double V) {
  return quality_t("DXTV", T, V, VALID_VOLUME, volumes_t);
}

}  // namespace hyprop
