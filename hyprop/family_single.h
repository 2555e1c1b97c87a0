// Single-precision twins of the double-precision family (namespace hyprop), for C++ callers.
//
// Each twin is named like its double-precision routine without the leading D (HPT for DHPT, CRP for
// DCRP). It widens its arguments to double precision, calls that routine with the same settings, units
// and messages, and narrows the result; the failure values arrive as the nearest floats of -1.0e20,
// -1.0e10 and -1.0e30, and the message shows the widened argument. The twins are not exported.
#pragma once

#include <string_view>

namespace hyprop {

float AJTPT(float P, float T);
float AKPT(float P, float T);
float ALMPT(float P, float T);
float AMUPT(float P, float T);
float BPPT(float P, float T);
float BSPT(float P, float T);
float BTPT(float P, float T);
float BVPT(float P, float T);
float CPPT(float P, float T);
float CVPT(float P, float T);
float GAMPT(float P, float T);
float HPT(float P, float T);
float SPT(float P, float T);
float UPT(float P, float T);
float VPT(float P, float T);
float WPT(float P, float T);
float AKPD(float P);
float AKPDD(float P);
float AKTD(float T);
float AKTDD(float T);
float CPPD(float P);
float CPPDD(float P);
float CPTD(float T);
float CPTDD(float T);
float CVPD(float P);
float CVPDD(float P);
float CVTD(float T);
float CVTDD(float T);
float GAMPD(float P);
float GAMPDD(float P);
float GAMTD(float T);
float GAMTDD(float T);
float HPD(float P);
float HPDD(float P);
float HTD(float T);
float HTDD(float T);
float SPD(float P);
float SPDD(float P);
float STD(float T);
float STDD(float T);
float UPD(float P);
float UPDD(float P);
float UTD(float T);
float UTDD(float T);
float VPD(float P);
float VPDD(float P);
float VTD(float T);
float VTDD(float T);
float WPD(float P);
float WPDD(float P);
float WTD(float T);
float WTDD(float T);
float ALHP(float P);
float ALHT(float T);
float PST(float T);
float TSP(float P);
float PMLT(float T);
float TMLP(float P);
float BT(float T);
float CT(float T);
float HPX(float P, float X);
float HTX(float T, float X);
float SPX(float P, float X);
float STX(float T, float X);
float UPX(float P, float X);
float UTX(float T, float X);
float VPX(float P, float X);
float VTX(float T, float X);
float XPH(float P, float H);
float XPS(float P, float S);
float XPU(float P, float U);
float XPV(float P, float V);
float XTH(float T, float H);
float XTS(float T, float S);
float XTU(float T, float U);
float XTV(float T, float V);
float HPS(float P, float S);
float UPS(float P, float S);
float VPS(float P, float S);
float TPH(float P, float H);
float TPS(float P, float S);
float TPV(float P, float V);
float TUV(float U, float V);
float PUV(float U, float V);
float PTV(float T, float V);
float CRP(std::string_view code);
float FC(std::string_view code);
float TRPL(std::string_view code);
float AIPPT(float P, float T);
float ALAPP(float P);
float ALAPT(float T);
float ALMPD(float P);
float ALMPDD(float P);
float ALMTD(float T);
float ALMTDD(float T);
float AMUPD(float P);
float AMUPDD(float P);
float AMUTD(float T);
float AMUTDD(float T);
float EPSPD(float P);
float EPSPDD(float P);
float EPSPT(float P, float T);
float EPSTD(float T);
float EPSTDD(float T);
float PLDT(float T);
float PRPD(float P);
float PRPDD(float P);
float PRPT(float P, float T);
float PRTD(float T);
float PRTDD(float T);
float PSBT(float T);
float PSTD(float T);
float PSTDD(float T);
float SIGP(float P);
float SIGT(float T);
float TLDP(float P);
float TPH2(float P, float H);
float TPS2(float P, float S);
float TPSEUP(float P);
float TSBP(float P);
float TSPD(float P);
float TSPDD(float P);

}  // namespace hyprop
