// The double-precision family: the reference cases, every member wired to its own name, input test
// and computing routine, identities between members, and the character-coded, placeholder, settings
// and test routines.
#include "hyprop/family.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "hyprop/constants.h"
#include "hyprop/pt_properties.h"
#include "hyprop/saturation.h"
#include "tests/hyprop/settings_fixture.h"

namespace hyprop {
namespace {

using Family = testing::Settings;
using testing::captured_stdout;
using testing::near;

// Converts per-mole core results to per kg: J/mol divided by g/mol gives J/g, and times 1000 gives
// J/kg.
constexpr double M = 2.01594;  // g/mol

// Exported routines are checked against the core functions and fixed constants, under the
// fixture's settings.
TEST_F(Family, ReferenceCases) {
  // status, vL and vV are outputs required by the core calls. The test never checks them.
  int status = 0;
  double vL = 0.0;
  double vV = 0.0;
  // The core call takes Pa and K directly, so its per-kg value is the reference for DHPT(1.0e6,
  // 25.0), whose 25 is read as degC here.
  const double h_298 = F_H_PT(status, 1.0e6, 298.15) / M * 1000.0;  // J/kg
  // This is the equation of state's saturation pressure at the triple temperature 13.957 K.
  // DTRPL("P") must agree with it, not with a fixed number.
  const double p_triple = F_PS_T(status, 13.957, vL, vV);           // Pa
  struct Case {
    const char* what;
    double got;
    double expected;
    // The tolerance is absolute, so 0.0 requires bit-exact equality, as used for sentinels and
    // stored constants.
    double tolerance;  // absolute
  };
  // Codes are accepted in either case ("t"/"T", "r", "p"/"P"). The critical volume converts 15508
  // mol/m3: 1/15508 = 6.448e-5 m3/mol, divided by 2.01594 g/mol and times 1000, gives about
  // 0.03199 m3/kg.
  const Case cases[] = {
      {"DHPT(1.0e6, 25): 1 MPa, 298.15 K, J/kg", DHPT(1.0e6, 25.0), h_298, 1e-9 * h_298},
      {"DHPT(-1, 25): pressure out of range", DHPT(-1.0, 25.0), VALUE_OUT_OF_RANGE, 0.0},
      {"DHPT(1.0e6, 1000): 1273.15 K out of range", DHPT(1.0e6, 1000.0), VALUE_OUT_OF_RANGE, 0.0},
      {"DAIPPT: unavailable", DAIPPT(1.0e6, 25.0), VALUE_UNAVAILABLE, 0.0},
      {"DCRP(\"t\"): 33.145 K in degC", DCRP("t"), -240.005, 1e-12},
      {"DCRP(\"T\")", DCRP("T"), -240.005, 1e-12},
      {"DCRP(\"P\"): Pa", DCRP("P"), 1.2964e6, 0.0},
      {"DCRP(\"V\"): m3/kg", DCRP("V"), 1.0 / 15508.0 / M * 1000.0, 1e-15},
      {"DFC(\"M\")", DFC("M"), 2.01594, 0.0},
      {"DFC(\"R\")", DFC("r"), 8.314472 / M * 1000.0, 1e-12},
      {"DTRPL(\"T\"): degC", DTRPL("t"), 13.957 - 273.15, 1e-12},
      {"DTRPL(\"P\"): saturation pressure of the equation of state", DTRPL("p"), p_triple, 1e-9},
      {"DTRPL(\"P\") is about 7.38 kPa", DTRPL("P"), 7385.0, 10.0},
  };
  // The zero third argument turns the relative tolerance off, so only the absolute one applies.
  for (const Case& c : cases) EXPECT_TRUE(near(c.got, c.expected, 0.0, c.tolerance)) << c.what;
  // DTRPL("P") must differ from 7360 Pa, so a stored constant of that value would fail even though
  // it lies near 7385.
  EXPECT_NE(DTRPL("P"), 7360.0);
}

// Published properties of normal hydrogen, each member through its own routine and unit conversion
// (Pa, K, per kg). At 1 bar and 300 K the gas is nearly ideal: v = RT/(pM), beta_p = beta_v = 1/T,
// beta_T = 1/p, beta_s = 1/(gamma p), and the Joule-Thomson coefficient is small and negative.
TEST_F(Family, PublishedReferencePoints) {
  // Pa and K, so the ideal-gas formulas below apply to the arguments directly.
  UNIT_PT = 0;
  // This is about 4124.4 J/(kg K), the specific gas constant used for v = RT/p and cv = cp - R.
  const double R = 8.314472 / M * 1000.0;  // J/(kg K)
  const double p = 1.0e5, T = 300.0, nbp = 101325.0;
  struct Case {
    const char* what;
    double got;
    double expected;
    double rtol;
  };
  // For a near-ideal gas the isentropic exponent DAKPT equals gamma, so both expect 1.405. The
  // Joule-Thomson value is tiny and poorly known, so it gets 20 percent.
  const Case cases[] = {
      {"DVPT", DVPT(p, T), R * T / p, 2e-3},
      {"DCPPT", DCPPT(p, T), 14310.0, 0.01},
      {"DCVPT", DCVPT(p, T), 14310.0 - R, 0.01},
      {"DGAMPT", DGAMPT(p, T), 1.405, 0.01},
      {"DAKPT", DAKPT(p, T), 1.405, 0.01},
      {"DWPT", DWPT(p, T), 1319.0, 0.01},
      {"DAMUPT", DAMUPT(p, T), 8.96e-6, 0.02},
      {"DALMPT", DALMPT(p, T), 0.186, 0.02},
      {"DBPPT", DBPPT(p, T), 1.0 / T, 5e-3},
      {"DBVPT", DBVPT(p, T), 1.0 / T, 5e-3},
      {"DBTPT", DBTPT(p, T), 1.0 / p, 5e-3},
      {"DBSPT", DBSPT(p, T), 1.0 / (1.405 * p), 0.01},
      {"DAJTPT", DAJTPT(p, T), -3.3e-7, 0.2},
      {"DVPT at 70 MPa, 15 degC: 40.2 kg/m3", 1.0 / DVPT(7.0e7, 288.15), 40.2, 5e-3},
      {"DTSP: normal boiling point", DTSP(nbp), 20.37, 2e-3},
      {"DVPD: liquid at the boiling point", 1.0 / DVPD(nbp), 70.8, 5e-3},
      {"DVPDD: vapour at the boiling point", 1.0 / DVPDD(nbp), 1.33, 0.015},
      {"DALHP: enthalpy of vaporization", DALHP(nbp), 447.0e3, 0.015},
      {"DWPD: liquid", DWPD(nbp), 1100.0, 0.03},
      {"DWPDD: vapour", DWPDD(nbp), 355.0, 0.03},
  };
  // The third argument is a relative tolerance, taken from each case.
  for (const Case& c : cases) EXPECT_TRUE(near(c.got, c.expected, c.rtol)) << c.what;
}

// Viscosity and conductivity at dense states through the exported routines, against values recomputed
// at 50 digits from the correlations and the equation of state by tests/hyprop/reference_values.py.
// The density solve stops within 1e-8 of the pressure; the transport properties follow the density
// more weakly than that.
TEST_F(Family, TransportAtDenseStates) {
  UNIT_PT = 0;
  struct Case {
    double p, T, mu, lambda;  // Pa, K, Pa s, W/(m K)
  };
  // These are the 50-digit values from the script; dense states test the density solve as well as
  // the correlations.
  const Case cases[] = {
      {70.0e6, 300.0, 1.1089167889553184e-5, 2.4845597590076541e-1},
      {10.0e6, 90.0, 5.0021518029638296e-6, 9.2428325630759774e-2},
  };
  for (const Case& c : cases) {
    // 1e-8 relative holds because viscosity and conductivity change less than the density error
    // the solve leaves.
    EXPECT_TRUE(near(DAMUPT(c.p, c.T), c.mu, 1e-8)) << c.p << " Pa, " << c.T << " K";
    EXPECT_TRUE(near(DALMPT(c.p, c.T), c.lambda, 1e-8)) << c.p << " Pa, " << c.T << " K";
  }
}

// The quality test must accept the saturated vapour enthalpy itself and reject anything above it.
TEST_F(Family, QualityAtAndJustAboveTheSaturatedVapour) {
  const double P = 1.0e6;  // Pa
  const double hV = DHPDD(P);
  // hV goes out in the caller's amount unit and comes back in: that division and product may move it
  // by a unit in the last place, so the quality is 1 within that.
  EXPECT_TRUE(near(DXPH(P, hV), 1.0, 0.0, 1e-15));
  // Even a 1e-9 relative step above saturated vapour is out of range, so there is no tolerance
  // band above x = 1.
  EXPECT_EQ(DXPH(P, hV * (1.0 + 1e-9)), VALUE_OUT_OF_RANGE);
  // The liquid end gives quality 0 within 1e-12, absolute.
  EXPECT_TRUE(near(DXPH(P, DHPD(P)), 0.0, 0.0, 1e-12));
}

// DFC returns R in J/(kg K) and M in g/mol under every setting, including the unlisted -1 and 4,
// so neither follows UNIT_PT or UNIT_A.
TEST_F(Family, SpecificGasConstantInEverySetting) {
  for (const int unit_pt : {-1, 0, 1, 2, 3, 4}) {
    for (const int unit_a : {1, 2}) {
      UNIT_PT = unit_pt;
      UNIT_A = unit_a;
      EXPECT_DOUBLE_EQ(DFC("R"), 8.314472 / 2.01594 * 1000.0) << unit_pt << " " << unit_a;
      EXPECT_DOUBLE_EQ(DFC("M"), 2.01594);
    }
  }
}

// The identification names hydrogen (not another substance), blank-padded to 20 characters.
TEST_F(Family, IdentificationStrings) {
  // Lowercase "c" gives the same answer as "C". Unknown or empty codes give twenty question marks,
  // as the last two lines check.
  EXPECT_EQ(IDENTF("C"), "H2                  ");
  EXPECT_EQ(IDENTF("c"), "H2                  ");
  EXPECT_EQ(IDENTF("S"), "HYDROGEN            ");
  EXPECT_EQ(IDENTF("Version"), "13.1                ");
  EXPECT_EQ(IDENTF("Q"), std::string(20, '?'));
  EXPECT_EQ(IDENTF(""), std::string(20, '?'));
}

// Empty, blank and digit codes are all rejected. "T" and "V" are valid for DCRP but must be
// rejected by DFC and DTRPL respectively.
TEST_F(Family, UnknownCharacterCodes) {
  for (const char* code : {"X", "", " ", "1"}) {
    EXPECT_EQ(DCRP(code), VALUE_OUT_OF_RANGE) << code;
    EXPECT_EQ(DFC(code), VALUE_OUT_OF_RANGE) << code;
    EXPECT_EQ(DTRPL(code), VALUE_OUT_OF_RANGE) << code;
  }
  EXPECT_EQ(DFC("T"), VALUE_OUT_OF_RANGE);
  EXPECT_EQ(DTRPL("V"), VALUE_OUT_OF_RANGE);
}

// KPAMES sets UNIT_PT and MESSAGE_SWITCH from its two arguments, and UNIT_A stays 1.
TEST_F(Family, KpamesSetsUnitsAndMessages) {
  KPAMES(0, 1);
  EXPECT_EQ(UNIT_PT, 0);
  EXPECT_EQ(MESSAGE_SWITCH, 1);
  EXPECT_EQ(UNIT_A, 1);
  // Pa and J/kg in, K out.
  const double h = DHPT(1.0e6, 300.0);
  EXPECT_TRUE(near(DTPH(1.0e6, h), 300.0, 1e-7));
  EXPECT_FALSE(captured_stdout([] { DHPT(-1.0, 300.0); }).empty());
  KPAMES(0, 2);
  EXPECT_EQ(MESSAGE_SWITCH, 2);
  EXPECT_TRUE(captured_stdout([] { DHPT(-1.0, 300.0); }).empty());
  // -7 behaves like 0: the same h turns back into 300 K.
  KPAMES(-7, 0);  // any integer is accepted: Pa and K
  EXPECT_EQ(UNIT_PT, -7);
  EXPECT_TRUE(near(DTPH(1.0e6, h), 300.0, 1e-7));
}

// USERFUNC prints its argument and returns three times it. FUNC returns its argument unchanged.
TEST_F(Family, TestRoutines) {
  int32_t result = 0;
  EXPECT_EQ(captured_stdout([&] { result = USERFUNC(5); }), "In USERFUNC with argument 5\n");
  EXPECT_EQ(result, 15);
  EXPECT_EQ(captured_stdout([&] { result = USERFUNC(-40); }), "In USERFUNC with argument -40\n");
  EXPECT_EQ(result, -120);
  // 3 N wraps in 32 bits instead of overflowing.
  captured_stdout([&] { result = USERFUNC(1000000000); });
  // 3e9 does not fit in int32, so the expected value is 3e9 - 2^32 = -1294967296.
  EXPECT_EQ(result, static_cast<int32_t>(3000000000U - 4294967296U));
  EXPECT_EQ(FUNC(0), 0);
  EXPECT_EQ(FUNC(-123456), -123456);
  // With other settings, USERFUNC still prints the same line and triples 7 to 21.
  KPAMES(1, 1);  // neither depends on the settings
  EXPECT_EQ(captured_stdout([&] { result = USERFUNC(7); }), "In USERFUNC with argument 7\n");
  EXPECT_EQ(result, 21);
}

// One entry per member: a call at a valid state and, where the member has a validity test, a call
// with the argument named by arg out of range. Settings: Pa, K, per kg.
struct Member {
  const char* name;
  std::function<double()> valid;
  std::function<double()> invalid;
  char arg;
};

// P, T and X give a two-phase state below the critical point (1.2964e6 Pa, 33.145 K). The x- and
// y-values feed the quality routines. The 1 MPa, 300 K gas values are valid inputs for the inverse
// routines and out-of-range inputs for the quality routines.
std::vector<Member> members() {
  const double P = 5.0e5;   // Pa, below the critical pressure
  const double T = 25.0;    // K, below the critical temperature
  const double X = 0.4;     // quality
  const double Pg = 1.0e6;  // Pa, single-phase states
  const double Tg = 300.0;  // K
  const double hx = DHPX(P, X), sx = DSPX(P, X), ux = DUPX(P, X), vx = DVPX(P, X);
  const double hy = DHTX(T, X), sy = DSTX(T, X), uy = DUTX(T, X), vy = DVTX(T, X);
  const double hg = DHPT(Pg, Tg), sg = DSPT(Pg, Tg), ug = DUPT(Pg, Tg), vg = DVPT(Pg, Tg);
  // These builders bind fixed arguments so every entry is called with no arguments. 1001 K is just
  // above the 1000 K limit.
  auto pt = [](double (*f)(double, double)) { return [f] { return f(1.0e6, 300.0); }; };
  auto pt_bad_p = [](double (*f)(double, double)) { return [f] { return f(-1.0, 300.0); }; };
  auto pt_bad_t = [](double (*f)(double, double)) { return [f] { return f(1.0e6, 1001.0); }; };
  auto one = [](double (*f)(double), double x) { return [f, x] { return f(x); }; };
  auto two = [](double (*f)(double, double), double a, double b) { return [f, a, b] { return f(a, b); }; };
  // Above the critical point, saturation routines have no state to answer with, so these serve as
  // out-of-range inputs.
  const double bad_p = 2.0e6;  // above the critical pressure
  const double bad_t = 40.0;   // above the critical temperature
  // arg names the argument the message must blame. For DXPH, gas enthalpy hg lies above saturated
  // vapour, so 'H' is reported rather than the pressure. The last three entries have no invalid
  // call.
  return {
      {"DAJTPT", pt(DAJTPT), pt_bad_p(DAJTPT), 'P'},
      {"DAKPT", pt(DAKPT), pt_bad_t(DAKPT), 'T'},
      {"DALMPT", pt(DALMPT), pt_bad_p(DALMPT), 'P'},
      {"DAMUPT", pt(DAMUPT), pt_bad_t(DAMUPT), 'T'},
      {"DBPPT", pt(DBPPT), pt_bad_p(DBPPT), 'P'},
      {"DBSPT", pt(DBSPT), pt_bad_t(DBSPT), 'T'},
      {"DBTPT", pt(DBTPT), pt_bad_p(DBTPT), 'P'},
      {"DBVPT", pt(DBVPT), pt_bad_t(DBVPT), 'T'},
      {"DCPPT", pt(DCPPT), pt_bad_p(DCPPT), 'P'},
      {"DCVPT", pt(DCVPT), pt_bad_t(DCVPT), 'T'},
      {"DGAMPT", pt(DGAMPT), pt_bad_p(DGAMPT), 'P'},
      {"DHPT", pt(DHPT), pt_bad_t(DHPT), 'T'},
      {"DSPT", pt(DSPT), pt_bad_p(DSPT), 'P'},
      {"DUPT", pt(DUPT), pt_bad_t(DUPT), 'T'},
      {"DVPT", pt(DVPT), pt_bad_p(DVPT), 'P'},
      {"DWPT", pt(DWPT), pt_bad_t(DWPT), 'T'},
      {"DAKPD", one(DAKPD, P), one(DAKPD, bad_p), 'P'},
      {"DAKPDD", one(DAKPDD, P), one(DAKPDD, bad_p), 'P'},
      {"DAKTD", one(DAKTD, T), one(DAKTD, bad_t), 'T'},
      {"DAKTDD", one(DAKTDD, T), one(DAKTDD, bad_t), 'T'},
      {"DCPPD", one(DCPPD, P), one(DCPPD, bad_p), 'P'},
      {"DCPPDD", one(DCPPDD, P), one(DCPPDD, bad_p), 'P'},
      {"DCPTD", one(DCPTD, T), one(DCPTD, bad_t), 'T'},
      {"DCPTDD", one(DCPTDD, T), one(DCPTDD, bad_t), 'T'},
      {"DCVPD", one(DCVPD, P), one(DCVPD, bad_p), 'P'},
      {"DCVPDD", one(DCVPDD, P), one(DCVPDD, bad_p), 'P'},
      {"DCVTD", one(DCVTD, T), one(DCVTD, bad_t), 'T'},
      {"DCVTDD", one(DCVTDD, T), one(DCVTDD, bad_t), 'T'},
      {"DGAMPD", one(DGAMPD, P), one(DGAMPD, bad_p), 'P'},
      {"DGAMPDD", one(DGAMPDD, P), one(DGAMPDD, bad_p), 'P'},
      {"DGAMTD", one(DGAMTD, T), one(DGAMTD, bad_t), 'T'},
      {"DGAMTDD", one(DGAMTDD, T), one(DGAMTDD, bad_t), 'T'},
      {"DHPD", one(DHPD, P), one(DHPD, bad_p), 'P'},
      {"DHPDD", one(DHPDD, P), one(DHPDD, bad_p), 'P'},
      {"DHTD", one(DHTD, T), one(DHTD, bad_t), 'T'},
      {"DHTDD", one(DHTDD, T), one(DHTDD, bad_t), 'T'},
      {"DSPD", one(DSPD, P), one(DSPD, bad_p), 'P'},
      {"DSPDD", one(DSPDD, P), one(DSPDD, bad_p), 'P'},
      {"DSTD", one(DSTD, T), one(DSTD, bad_t), 'T'},
      {"DSTDD", one(DSTDD, T), one(DSTDD, bad_t), 'T'},
      {"DUPD", one(DUPD, P), one(DUPD, bad_p), 'P'},
      {"DUPDD", one(DUPDD, P), one(DUPDD, bad_p), 'P'},
      {"DUTD", one(DUTD, T), one(DUTD, bad_t), 'T'},
      {"DUTDD", one(DUTDD, T), one(DUTDD, bad_t), 'T'},
      {"DVPD", one(DVPD, P), one(DVPD, bad_p), 'P'},
      {"DVPDD", one(DVPDD, P), one(DVPDD, bad_p), 'P'},
      {"DVTD", one(DVTD, T), one(DVTD, bad_t), 'T'},
      {"DVTDD", one(DVTDD, T), one(DVTDD, bad_t), 'T'},
      {"DWPD", one(DWPD, P), one(DWPD, bad_p), 'P'},
      {"DWPDD", one(DWPDD, P), one(DWPDD, bad_p), 'P'},
      {"DWTD", one(DWTD, T), one(DWTD, bad_t), 'T'},
      {"DWTDD", one(DWTDD, T), one(DWTDD, bad_t), 'T'},
      {"DALHP", one(DALHP, P), one(DALHP, bad_p), 'P'},
      {"DALHT", one(DALHT, T), one(DALHT, bad_t), 'T'},
      {"DPST", one(DPST, T), one(DPST, 13.0), 'T'},
      {"DTSP", one(DTSP, P), one(DTSP, -1.0), 'P'},
      {"DPMLT", one(DPMLT, 30.0), one(DPMLT, 13.0), 'T'},
      {"DTMLP", one(DTMLP, 5.0e7), one(DTMLP, 7000.0), 'P'},
      {"DBT", one(DBT, 300.0), one(DBT, 1001.0), 'T'},
      {"DCT", one(DCT, 300.0), one(DCT, 10.0), 'T'},
      {"DHPX", two(DHPX, P, X), two(DHPX, P, 1.5), 'X'},
      {"DHTX", two(DHTX, T, X), two(DHTX, bad_t, X), 'T'},
      {"DSPX", two(DSPX, P, X), two(DSPX, bad_p, X), 'P'},
      {"DSTX", two(DSTX, T, X), two(DSTX, T, -0.1), 'X'},
      {"DUPX", two(DUPX, P, X), two(DUPX, P, 1.0001), 'X'},
      {"DUTX", two(DUTX, T, X), two(DUTX, 13.0, X), 'T'},
      {"DVPX", two(DVPX, P, X), two(DVPX, -5.0, X), 'P'},
      {"DVTX", two(DVTX, T, X), two(DVTX, T, 2.0), 'X'},
      {"DXPH", two(DXPH, P, hx), two(DXPH, P, hg), 'H'},
      {"DXPS", two(DXPS, P, sx), two(DXPS, bad_p, sx), 'P'},
      {"DXPU", two(DXPU, P, ux), two(DXPU, P, ug), 'U'},
      {"DXPV", two(DXPV, P, vx), two(DXPV, P, vg), 'V'},
      {"DXTH", two(DXTH, T, hy), two(DXTH, bad_t, hy), 'T'},
      {"DXTS", two(DXTS, T, sy), two(DXTS, T, sg), 'S'},
      {"DXTU", two(DXTU, T, uy), two(DXTU, T, ug), 'U'},
      {"DXTV", two(DXTV, T, vy), two(DXTV, T, vg), 'V'},
      {"DHPS", two(DHPS, Pg, sg), two(DHPS, Pg, 1.0e9), 'S'},
      {"DUPS", two(DUPS, Pg, sg), two(DUPS, -1.0, sg), 'P'},
      {"DVPS", two(DVPS, Pg, sg), two(DVPS, Pg, -1.0e9), 'S'},
      {"DTPH", two(DTPH, Pg, hg), two(DTPH, Pg, 1.0e9), 'H'},
      {"DTPS", two(DTPS, Pg, sg), two(DTPS, 3.0e9, sg), 'P'},
      {"DTPV", two(DTPV, Pg, vg), two(DTPV, Pg, 1.0e3), 'V'},
      {"DTUV", two(DTUV, ug, vg), nullptr, ' '},
      {"DPUV", two(DPUV, ug, vg), nullptr, ' '},
      {"DPTV", two(DPTV, Tg, vg), nullptr, ' '},
  };
}

TEST_F(Family, EveryMemberAnswersAndReportsItsOwnName) {
  UNIT_PT = 0;
  const std::vector<Member> table = members();
  // 85 entries, so adding or dropping a member changes the count and stops the test.
  ASSERT_EQ(table.size(), 85U);
  for (const Member& m : table) {
    // The valid calls run silent. The limit -1e9 is above the -1e10, -1e20 and -1e30 sentinels, so
    // no error value passes as an answer.
    MESSAGE_SWITCH = 0;
    const double value = m.valid();
    EXPECT_TRUE(std::isfinite(value) && value > -1.0e9) << m.name << " = " << value;
    if (!m.invalid) continue;
    MESSAGE_SWITCH = 1;
    double bad = 0.0;
    const std::string line = captured_stdout([&] { bad = m.invalid(); });
    EXPECT_EQ(bad, VALUE_OUT_OF_RANGE) << m.name;
    // Only the prefix is compared, because the formatted number that follows differs per member.
    const std::string head = std::string("**** OUT OF RANGE AT ") + m.name + " FOR H2 WHEN " + m.arg + " = ";
    EXPECT_EQ(line.substr(0, head.size()), head) << m.name;
  }
}

// Each placeholder returns VALUE_UNAVAILABLE silently at switch 0, and at switch 1 prints the
// unavailable line with its own name.
TEST_F(Family, EveryPlaceholderIsUnavailableUnderItsOwnName) {
  struct Placeholder {
    const char* name;
    std::function<double()> call;
  };
  const Placeholder table[] = {
      {"DAIPPT", [] { return DAIPPT(1.0e6, 25.0); }}, {"DALAPP", [] { return DALAPP(1.0e5); }},
      {"DALAPT", [] { return DALAPT(-250.0); }},      {"DALMPD", [] { return DALMPD(1.0e5); }},
      {"DALMPDD", [] { return DALMPDD(1.0e5); }},     {"DALMTD", [] { return DALMTD(-250.0); }},
      {"DALMTDD", [] { return DALMTDD(-250.0); }},    {"DAMUPD", [] { return DAMUPD(1.0e5); }},
      {"DAMUPDD", [] { return DAMUPDD(1.0e5); }},     {"DAMUTD", [] { return DAMUTD(-250.0); }},
      {"DAMUTDD", [] { return DAMUTDD(-250.0); }},    {"DEPSPD", [] { return DEPSPD(1.0e5); }},
      {"DEPSPDD", [] { return DEPSPDD(1.0e5); }},     {"DEPSPT", [] { return DEPSPT(1.0e6, 25.0); }},
      {"DEPSTD", [] { return DEPSTD(-250.0); }},      {"DEPSTDD", [] { return DEPSTDD(-250.0); }},
      {"DPLDT", [] { return DPLDT(-250.0); }},        {"DPRPD", [] { return DPRPD(1.0e5); }},
      {"DPRPDD", [] { return DPRPDD(1.0e5); }},       {"DPRPT", [] { return DPRPT(1.0e6, 25.0); }},
      {"DPRTD", [] { return DPRTD(-250.0); }},        {"DPRTDD", [] { return DPRTDD(-250.0); }},
      {"DPSBT", [] { return DPSBT(-260.0); }},        {"DPSTD", [] { return DPSTD(-250.0); }},
      {"DPSTDD", [] { return DPSTDD(-250.0); }},      {"DSIGP", [] { return DSIGP(1.0e5); }},
      {"DSIGT", [] { return DSIGT(-250.0); }},        {"DTLDP", [] { return DTLDP(1.0e5); }},
      {"DTPH2", [] { return DTPH2(1.0e6, 4.0e6); }},  {"DTPS2", [] { return DTPS2(1.0e6, 5.0e4); }},
      {"DTPSEUP", [] { return DTPSEUP(2.0e6); }},     {"DTSBP", [] { return DTSBP(1.0e3); }},
      {"DTSPD", [] { return DTSPD(1.0e5); }},         {"DTSPDD", [] { return DTSPDD(1.0e5); }},
  };
  // 34 placeholders. The count catches a removed entry or a member wrongly wired to another
  // placeholder's name.
  ASSERT_EQ(std::size(table), 34U);
  for (const Placeholder& p : table) {
    MESSAGE_SWITCH = 0;
    EXPECT_EQ(p.call(), VALUE_UNAVAILABLE) << p.name;
    MESSAGE_SWITCH = 1;
    // The std::function is passed straight to captured_stdout, and the return is discarded, since
    // it was checked just above.
    EXPECT_EQ(captured_stdout(p.call),
              std::string(" **** FUNCTION ") + p.name + " UNAVAILABLE FOR H2 ****\n");
  }
}

// Relations between members that hold whatever the equation of state: caller's units Pa, K, per kg.
class FamilyIdentities : public testing::Settings {
 protected:
  void SetUp() override {
    testing::Settings::SetUp();
    // Pa and K, so P * v is in J/kg like h and u.
    UNIT_PT = 0;
  }
};

TEST_F(FamilyIdentities, SinglePhase) {
  for (const double P : {1.0e5, 1.0e6, 3.5e7, 7.0e7}) {
    for (const double T : {30.0, 77.0, 300.0, 850.0}) {
      // These cover 16 states from dense liquid to hot gas, where u = h - pv and gamma = cp/cv
      // must hold to 1e-12 relative.
      EXPECT_TRUE(near(DUPT(P, T), DHPT(P, T) - P * DVPT(P, T), 1e-12)) << P << " " << T;
      EXPECT_TRUE(near(DGAMPT(P, T), DCPPT(P, T) / DCVPT(P, T), 1e-12)) << P << " " << T;
      EXPECT_GT(DCPPT(P, T), DCVPT(P, T));
      EXPECT_GT(DWPT(P, T), 0.0);
      EXPECT_GT(DAMUPT(P, T), 0.0);
      EXPECT_GT(DALMPT(P, T), 0.0);
    }
  }
}

TEST_F(FamilyIdentities, SaturatedStatesAndMixtures) {
  for (const double P : {2.0e4, 1.0e5, 5.0e5, 1.0e6}) {
    // The ends of the quality scale must reproduce the saturated-state routines bit for bit.
    EXPECT_EQ(DHPX(P, 0.0), DHPD(P));
    EXPECT_EQ(DHPX(P, 1.0), DHPDD(P));
    EXPECT_EQ(DSPX(P, 0.0), DSPD(P));
    EXPECT_EQ(DSPX(P, 1.0), DSPDD(P));
    EXPECT_EQ(DUPX(P, 0.0), DUPD(P));
    EXPECT_EQ(DUPX(P, 1.0), DUPDD(P));
    EXPECT_EQ(DVPX(P, 0.0), DVPD(P));
    EXPECT_EQ(DVPX(P, 1.0), DVPDD(P));
    EXPECT_TRUE(near(DUPD(P), DHPD(P) - P * DVPD(P), 1e-12));
    EXPECT_TRUE(near(DUPDD(P), DHPDD(P) - P * DVPDD(P), 1e-12));
    EXPECT_TRUE(near(DALHP(P), DHPDD(P) - DHPD(P), 1e-12));
    EXPECT_TRUE(near(DGAMPD(P), DCPPD(P) / DCVPD(P), 1e-12));
    EXPECT_TRUE(near(DGAMPDD(P), DCPPDD(P) / DCVPDD(P), 1e-12));
    // The saturation temperature and pressure routines must invert each other to 1e-7 relative.
    EXPECT_TRUE(near(DPST(DTSP(P)), P, 1e-7));
    for (const double X : {0.1, 0.5, 0.9}) {
      EXPECT_TRUE(near(DXPH(P, DHPX(P, X)), X, 1e-9)) << P << " " << X;
      EXPECT_TRUE(near(DXPS(P, DSPX(P, X)), X, 1e-9)) << P << " " << X;
      EXPECT_TRUE(near(DXPU(P, DUPX(P, X)), X, 1e-9)) << P << " " << X;
      EXPECT_TRUE(near(DXPV(P, DVPX(P, X)), X, 1e-9)) << P << " " << X;
    }
  }
  // 14 to 31 K lies between the triple point at 13.957 K and the critical point at 33.145 K.
  for (const double T : {14.0, 20.0, 28.0, 31.0}) {
    // The saturation pressure at T stands in for p in u = h - pv for both saturated phases.
    const double ps = DPST(T);
    EXPECT_EQ(DHTX(T, 0.0), DHTD(T));
    EXPECT_EQ(DHTX(T, 1.0), DHTDD(T));
    EXPECT_EQ(DSTX(T, 1.0), DSTDD(T));
    EXPECT_EQ(DUTX(T, 0.0), DUTD(T));
    EXPECT_EQ(DVTX(T, 1.0), DVTDD(T));
    EXPECT_TRUE(near(DUTD(T), DHTD(T) - ps * DVTD(T), 1e-12));
    EXPECT_TRUE(near(DUTDD(T), DHTDD(T) - ps * DVTDD(T), 1e-12));
    EXPECT_TRUE(near(DALHT(T), DHTDD(T) - DHTD(T), 1e-12));
    EXPECT_TRUE(near(DGAMTDD(T), DCPTDD(T) / DCVTDD(T), 1e-12));
    EXPECT_TRUE(near(DTSP(ps), T, 1e-7));
    EXPECT_LT(DVTD(T), DVTDD(T));
    EXPECT_GT(DWTD(T), DWTDD(T));  // sound travels faster in the liquid
    EXPECT_GT(DAKTDD(T), 1.0);
    for (const double X : {0.1, 0.5, 0.9}) {
      EXPECT_TRUE(near(DXTH(T, DHTX(T, X)), X, 1e-9)) << T << " " << X;
      EXPECT_TRUE(near(DXTS(T, DSTX(T, X)), X, 1e-9)) << T << " " << X;
      EXPECT_TRUE(near(DXTU(T, DUTX(T, X)), X, 1e-9)) << T << " " << X;
      EXPECT_TRUE(near(DXTV(T, DVTX(T, X)), X, 1e-9)) << T << " " << X;
    }
  }
}

TEST_F(FamilyIdentities, MeltingLineAndVirialCoefficients) {
  // The melting temperature from pressure inverts the melting pressure from temperature, to 1e-12,
  // at 30 K and at 22 K.
  EXPECT_TRUE(near(DTMLP(DPMLT(30.0)), 30.0, 1e-12));
  EXPECT_TRUE(near(DTMLP(DPMLT(22.0)), 22.0, 1e-12));
  // Second virial coefficient of hydrogen at 300 K is about +14.7 cm3/mol; the third is positive.
  EXPECT_TRUE(near(DBT(300.0), 14.7e-6, 0.01));
  EXPECT_GT(DCT(300.0), 0.0);
  EXPECT_LT(DBT(30.0), 0.0);  // attraction dominates at low temperature
}

}  // namespace
}  // namespace hyprop
