// Single-precision twins: widen the arguments, call the double-precision routine, narrow the result.
#include "hyprop/family_single.h"

#include "hyprop/family.h"

namespace hyprop {

namespace {
// Every float widens to double exactly, so in each twin this cast is the only rounding. Results
// keep about seven significant digits: a double 0.1 comes back as 0.100000001490116... The failure
// values -1.0e20, -1.0e10 and -1.0e30 lie well inside float range, so they stay large negative
// floats that callers can test for.
float narrow(double x) {
  return static_cast<float>(x);
}
}  // namespace

// The two-state twins pass P and T to the double routine in the same order. Because widening is
// exact, a twin and its double routine given the same float inputs differ only by the final
// narrowing.
float AJTPT(float P, float T) {
  return narrow(DAJTPT(P, T));
}
float AKPT(float P, float T) {
  return narrow(DAKPT(P, T));
}
float ALMPT(float P, float T) {
  return narrow(DALMPT(P, T));
}
float AMUPT(float P, float T) {
  return narrow(DAMUPT(P, T));
}
float BPPT(float P, float T) {
  return narrow(DBPPT(P, T));
}
float BSPT(float P, float T) {
  return narrow(DBSPT(P, T));
}
float BTPT(float P, float T) {
  return narrow(DBTPT(P, T));
}
float BVPT(float P, float T) {
  return narrow(DBVPT(P, T));
}
float CPPT(float P, float T) {
  return narrow(DCPPT(P, T));
}
float CVPT(float P, float T) {
  return narrow(DCVPT(P, T));
}
float GAMPT(float P, float T) {
  return narrow(DGAMPT(P, T));
}
float HPT(float P, float T) {
  return narrow(DHPT(P, T));
}
float SPT(float P, float T) {
  return narrow(DSPT(P, T));
}
float UPT(float P, float T) {
  return narrow(DUPT(P, T));
}
float VPT(float P, float T) {
  return narrow(DVPT(P, T));
}
float WPT(float P, float T) {
  return narrow(DWPT(P, T));
}
// The one-argument twins widen P or T and forward it. Any range test in the double routine
// therefore sees exactly the caller's float value, and its message shows that widened value.
float AKPD(float P) {
  return narrow(DAKPD(P));
}
float AKPDD(float P) {
  return narrow(DAKPDD(P));
}
float AKTD(float T) {
  return narrow(DAKTD(T));
}
float AKTDD(float T) {
  return narrow(DAKTDD(T));
}
float CPPD(float P) {
  return narrow(DCPPD(P));
}
float CPPDD(float P) {
  return narrow(DCPPDD(P));
}
float CPTD(float T) {
  return narrow(DCPTD(T));
}
float CPTDD(float T) {
  return narrow(DCPTDD(T));
}
float CVPD(float P) {
  return narrow(DCVPD(P));
}
float CVPDD(float P) {
  return narrow(DCVPDD(P));
}
float CVTD(float T) {
  return narrow(DCVTD(T));
}
float CVTDD(float T) {
  return narrow(DCVTDD(T));
}
float GAMPD(float P) {
  return narrow(DGAMPD(P));
}
float GAMPDD(float P) {
  return narrow(DGAMPDD(P));
}
float GAMTD(float T) {
  return narrow(DGAMTD(T));
}
float GAMTDD(float T) {
  return narrow(DGAMTDD(T));
}
float HPD(float P) {
  return narrow(DHPD(P));
}
float HPDD(float P) {
  return narrow(DHPDD(P));
}
float HTD(float T) {
  return narrow(DHTD(T));
}
float HTDD(float T) {
  return narrow(DHTDD(T));
}
float SPD(float P) {
  return narrow(DSPD(P));
}
float SPDD(float P) {
  return narrow(DSPDD(P));
}
float STD(float T) {
  return narrow(DSTD(T));
}
float STDD(float T) {
  return narrow(DSTDD(T));
}
float UPD(float P) {
  return narrow(DUPD(P));
}
float UPDD(float P) {
  return narrow(DUPDD(P));
}
float UTD(float T) {
  return narrow(DUTD(T));
}
float UTDD(float T) {
  return narrow(DUTDD(T));
}
float VPD(float P) {
  return narrow(DVPD(P));
}
float VPDD(float P) {
  return narrow(DVPDD(P));
}
float VTD(float T) {
  return narrow(DVTD(T));
}
float VTDD(float T) {
  return narrow(DVTDD(T));
}
float WPD(float P) {
  return narrow(DWPD(P));
}
float WPDD(float P) {
  return narrow(DWPDD(P));
}
float WTD(float T) {
  return narrow(DWTD(T));
}
float WTDD(float T) {
  return narrow(DWTDD(T));
}
float ALHP(float P) {
  return narrow(DALHP(P));
}
float ALHT(float T) {
  return narrow(DALHT(T));
}
float PST(float T) {
  return narrow(DPST(T));
}
float TSP(float P) {
  return narrow(DTSP(P));
}
float PMLT(float T) {
  return narrow(DPMLT(T));
}
float TMLP(float P) {
  return narrow(DTMLP(P));
}
float BT(float T) {
  return narrow(DBT(T));
}
float CT(float T) {
  return narrow(DCT(T));
}
// The quality-input twins pass X through as given. The double routines form (1 - X) yL + X yV
// without converting X, so X = 0.25 weights the saturated liquid value by 0.75 and the vapour
// value by 0.25.
float HPX(float P, float X) {
  return narrow(DHPX(P, X));
}
float HTX(float T, float X) {
  return narrow(DHTX(T, X));
}
float SPX(float P, float X) {
  return narrow(DSPX(P, X));
}
float STX(float T, float X) {
  return narrow(DSTX(T, X));
}
float UPX(float P, float X) {
  return narrow(DUPX(P, X));
}
float UTX(float T, float X) {
  return narrow(DUTX(T, X));
}
float VPX(float P, float X) {
  return narrow(DVPX(P, X));
}
float VTX(float T, float X) {
  return narrow(DVTX(T, X));
}
// The quality-output twins narrow (y - yL)/(yV - yL). For a converted input midway between the
// saturated values, the double result 0.5 is exactly representable as a float and comes back
// unchanged.
float XPH(float P, float H) {
  return narrow(DXPH(P, H));
}
float XPS(float P, float S) {
  return narrow(DXPS(P, S));
}
float XPU(float P, float U) {
  return narrow(DXPU(P, U));
}
float XPV(float P, float V) {
  return narrow(DXPV(P, V));
}
float XTH(float T, float H) {
  return narrow(DXTH(T, H));
}
float XTS(float T, float S) {
  return narrow(DXTS(T, S));
}
float XTU(float T, float U) {
  return narrow(DXTU(T, U));
}
float XTV(float T, float V) {
  return narrow(DXTV(T, V));
}
float HPS(float P, float S) {
  return narrow(DHPS(P, S));
}
float UPS(float P, float S) {
  return narrow(DUPS(P, S));
}
float VPS(float P, float S) {
  return narrow(DVPS(P, S));
}
float TPH(float P, float H) {
  return narrow(DTPH(P, H));
}
float TPS(float P, float S) {
  return narrow(DTPS(P, S));
}
float TPV(float P, float V) {
  return narrow(DTPV(P, V));
}
float TUV(float U, float V) {
  return narrow(DTUV(U, V));
}
float PUV(float U, float V) {
  return narrow(DPUV(U, V));
}
float PTV(float T, float V) {
  return narrow(DPTV(T, V));
}
// The code-string twins have nothing to widen. The string_view is handed on as is, so the caller's
// characters must stay alive for the whole call, and only the result is narrowed.
float CRP(std::string_view code) {
  return narrow(DCRP(code));
}
float FC(std::string_view code) {
  return narrow(DFC(code));
}
float TRPL(std::string_view code) {
  return narrow(DTRPL(code));
}
float AIPPT(float P, float T) {
  return narrow(DAIPPT(P, T));
}
float ALAPP(float P) {
  return narrow(DALAPP(P));
}
float ALAPT(float T) {
  return narrow(DALAPT(T));
}
float ALMPD(float P) {
  return narrow(DALMPD(P));
}
float ALMPDD(float P) {
  return narrow(DALMPDD(P));
}
float ALMTD(float T) {
  return narrow(DALMTD(T));
}
float ALMTDD(float T) {
  return narrow(DALMTDD(T));
}
float AMUPD(float P) {
  return narrow(DAMUPD(P));
}
float AMUPDD(float P) {
  return narrow(DAMUPDD(P));
}
float AMUTD(float T) {
  return narrow(DAMUTD(T));
}
float AMUTDD(float T) {
  return narrow(DAMUTDD(T));
}
float EPSPD(float P) {
  return narrow(DEPSPD(P));
}
float EPSPDD(float P) {
  return narrow(DEPSPDD(P));
}
float EPSPT(float P, float T) {
  return narrow(DEPSPT(P, T));
}
float EPSTD(float T) {
  return narrow(DEPSTD(T));
}
float EPSTDD(float T) {
  return narrow(DEPSTDD(T));
}
float PLDT(float T) {
  return narrow(DPLDT(T));
}
float PRPD(float P) {
  return narrow(DPRPD(P));
}
float PRPDD(float P) {
  return narrow(DPRPDD(P));
}
float PRPT(float P, float T) {
  return narrow(DPRPT(P, T));
}
float PRTD(float T) {
  return narrow(DPRTD(T));
}
float PRTDD(float T) {
  return narrow(DPRTDD(T));
}
float PSBT(float T) {
  return narrow(DPSBT(T));
}
float PSTD(float T) {
  return narrow(DPSTD(T));
}
float PSTDD(float T) {
  return narrow(DPSTDD(T));
}
float SIGP(float P) {
  return narrow(DSIGP(P));
}
float SIGT(float T) {
  return narrow(DSIGT(T));
}
float TLDP(float P) {
  return narrow(DTLDP(P));
}
// TPH2 and TPS2 forward to DTPH2 and DTPS2, not to DTPH and DTPS. Each twin maps to the routine of
// its own name with a leading D, so the pairing is by name only.
float TPH2(float P, float H) {
  return narrow(DTPH2(P, H));
}
float TPS2(float P, float S) {
  return narrow(DTPS2(P, S));
}
float TPSEUP(float P) {
  return narrow(DTPSEUP(P));
}
float TSBP(float P) {
  return narrow(DTSBP(P));
}
float TSPD(float P) {
  return narrow(DTSPD(P));
}
float TSPDD(float P) {
  return narrow(DTSPDD(P));
}

}  // namespace hyprop
