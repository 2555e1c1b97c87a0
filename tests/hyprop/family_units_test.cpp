// The same physical state asked in every unit setting gives the same physical answer.
#include <gtest/gtest.h>

#include "hyprop/family.h"
#include "tests/hyprop/settings_fixture.h"

namespace hyprop {
namespace {

using FamilyUnits = testing::Settings;
using testing::near;

constexpr double M = 2.01594;  // g/mol = kg/kmol

bool in_bar(int code) {
  return code == 1 || code == 2;
}
bool in_celsius(int code) {
  return code == 1 || code == 3;
}
double p_caller(int code, double p) {
  return in_bar(code) ? p / 1.0e5 : p;
}
double t_caller(int code, double T) {
  return in_celsius(code) ? T - 273.15 : T;
}
double p_pa(int code, double P) {
  return in_bar(code) ? P * 1.0e5 : P;
}
double t_kelvin(int code, double T) {
  return in_celsius(code) ? T + 273.15 : T;
}

TEST_F(FamilyUnits, SameStateInEveryPressureAndTemperatureCode) {
  const double p = 5.0e6;    // Pa
  const double T = 300.0;    // K
  const double Tsat = 25.0;  // K
  UNIT_PT = 0;
  const double h = DHPT(p, T), v = DVPT(p, T), s = DSPT(p, T), w = DWPT(p, T), mu = DAMUPT(p, T);
  const double ps = DPST(Tsat), hL = DHTD(Tsat), pm = DPMLT(30.0), B = DBT(T);
  for (const int code : {1, 2, 3, 0, 4, -1}) {
    UNIT_PT = code;
    const double P = p_caller(code, p), Tc = t_caller(code, T);
    EXPECT_TRUE(near(DHPT(P, Tc), h, 1e-7)) << code;
    EXPECT_TRUE(near(DVPT(P, Tc), v, 1e-7)) << code;
    EXPECT_TRUE(near(DSPT(P, Tc), s, 1e-7)) << code;
    EXPECT_TRUE(near(DWPT(P, Tc), w, 1e-7)) << code;  // m/s in every setting
    EXPECT_TRUE(near(DAMUPT(P, Tc), mu, 1e-7)) << code;
    EXPECT_TRUE(near(t_kelvin(code, DTPH(P, h)), T, 1e-7)) << code;
    EXPECT_TRUE(near(t_kelvin(code, DTPS(P, s)), T, 1e-7)) << code;
    EXPECT_TRUE(near(t_kelvin(code, DTPV(P, v)), T, 1e-6)) << code;
    EXPECT_TRUE(near(p_pa(code, DPTV(Tc, v)), p, 1e-6)) << code;
    EXPECT_TRUE(near(p_pa(code, DPST(t_caller(code, Tsat))), ps, 1e-9)) << code;
    EXPECT_TRUE(near(t_kelvin(code, DTSP(p_caller(code, ps))), Tsat, 1e-7)) << code;
    EXPECT_TRUE(near(DHTD(t_caller(code, Tsat)), hL, 1e-9)) << code;
    EXPECT_TRUE(near(p_pa(code, DPMLT(t_caller(code, 30.0))), pm, 1e-12)) << code;
    EXPECT_TRUE(near(t_kelvin(code, DTMLP(p_caller(code, pm))), 30.0, 1e-9)) << code;
    // The virial coefficients depend on T alone and answer in every setting, bar included.
    EXPECT_TRUE(near(DBT(Tc), B, 1e-12)) << code;
    EXPECT_TRUE(near(t_kelvin(code, DCRP("T")), 33.145, 1e-12)) << code;
    EXPECT_TRUE(near(p_pa(code, DCRP("P")), 1.2964e6, 1e-12)) << code;
    EXPECT_TRUE(near(t_kelvin(code, DTRPL("T")), 13.957, 1e-12)) << code;
  }
}

TEST_F(FamilyUnits, PerKilomoleBasis) {
  UNIT_PT = 0;
  const double p = 1.0e6, T = 300.0;
  const double h = DHPT(p, T), v = DVPT(p, T), cp = DCPPT(p, T), u = DUPT(p, T);
  const double w = DWPT(p, T), hL = DHPD(5.0e5);
  UNIT_A = 2;
  // per kmol = per kg times the molar mass in kg/kmol
  EXPECT_TRUE(near(DHPT(p, T), h * M, 1e-12));
  EXPECT_TRUE(near(DVPT(p, T), v * M, 1e-12));
  EXPECT_TRUE(near(DCPPT(p, T), cp * M, 1e-12));
  EXPECT_TRUE(near(DHPD(5.0e5), hL * M, 1e-12));
  EXPECT_TRUE(near(DWPT(p, T), w, 1e-12));
  EXPECT_TRUE(near(DCRP("V"), 1000.0 / 15508.0, 1e-12));
  // inputs per kmol as well
  EXPECT_TRUE(near(DTPH(p, h * M), T, 1e-7));
  EXPECT_TRUE(near(DTUV(u * M, v * M), T, 1e-6));
  EXPECT_TRUE(near(DPTV(T, v * M), p, 1e-6));
  EXPECT_TRUE(near(DXPH(5.0e5, hL * M), 0.0, 0.0, 1e-9));
}

// With the initial settings a pressure of 1.0e6 means Pa and 25 means degC: the state 1 MPa, 298.15 K.
TEST_F(FamilyUnits, InitialSettingsArePascalAndCelsius) {
  const double h = DHPT(1.0e6, 25.0);
  UNIT_PT = 0;
  EXPECT_TRUE(near(DHPT(1.0e6, 298.15), h, 1e-7));
  UNIT_PT = 2;
  EXPECT_TRUE(near(DHPT(10.0, 298.15), h, 1e-7));
}

}  // namespace
}  // namespace hyprop
