// Messages of the families, captured from standard output and compared word for word. They appear only
// with the message switch at exactly 1, and show the offending argument as the caller passed it.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "hyprop/family.h"
#include "hyprop/family_single.h"
#include "tests/hyprop/settings_fixture.h"

namespace hyprop {
namespace {

using FamilyMessages = testing::Settings;
using testing::captured_stdout;

// One call whose message and return value are both checked. unit_pt is set before the call. call
// is wrapped so captured_stdout can run it. result is compared exactly, and line is the whole
// expected output, newline included.
struct Case {
  const char* what;
  int unit_pt;
  std::function<double()> call;
  double result;
  const char* line;
};

// Each message shows the argument as the caller passed it, before any unit conversion. For
// example, DHPT(1.0e6, 1000.0) under unit setting 3 is a 1273.15 K state, yet it prints T =
// 0.1000000E+04. Numbers take a sign or a blank, then 0.ddddddd and an exponent. The last entry
// checks the float twin: it reports the double routine's name, and its return is -1.0e20 narrowed
// to float and widened back, so the comparison can be exact.
const Case cases[] = {
    {"pressure below 0", 3, [] { return DHPT(-1.0, 25.0); }, VALUE_OUT_OF_RANGE,
     "**** OUT OF RANGE AT DHPT FOR H2 WHEN P = -0.1000000E+01  ****\n"},
    {"1000 degC is above 1000 K", 3, [] { return DHPT(1.0e6, 1000.0); }, VALUE_OUT_OF_RANGE,
     "**** OUT OF RANGE AT DHPT FOR H2 WHEN T =  0.1000000E+04  ****\n"},
    {"pressure in bar as passed", 1, [] { return DVPT(-2.5, 25.0); }, VALUE_OUT_OF_RANGE,
     "**** OUT OF RANGE AT DVPT FOR H2 WHEN P = -0.2500000E+01  ****\n"},
    {"enthalpy above the saturated vapour, J/kg as passed", 1, [] { return DXPH(10.0, 8.0e5); },
     VALUE_OUT_OF_RANGE, "**** OUT OF RANGE AT DXPH FOR H2 WHEN H =  0.8000000E+06  ****\n"},
    {"saturation temperature named T", 3, [] { return DHTD(10.0); }, VALUE_OUT_OF_RANGE,
     "**** OUT OF RANGE AT DHTD FOR H2 WHEN T =  0.1000000E+02  ****\n"},
    {"melting temperature named T", 3, [] { return DPMLT(-300.0); }, VALUE_OUT_OF_RANGE,
     "**** OUT OF RANGE AT DPMLT FOR H2 WHEN T = -0.3000000E+03  ****\n"},
    {"quality above 1", 0, [] { return DSPX(1.0e5, 1.5); }, VALUE_OUT_OF_RANGE,
     "**** OUT OF RANGE AT DSPX FOR H2 WHEN X =  0.1500000E+01  ****\n"},
    {"volume above the range", 0, [] { return DTPV(1.0e6, 1.0e3); }, VALUE_OUT_OF_RANGE,
     "**** OUT OF RANGE AT DTPV FOR H2 WHEN V =  0.1000000E+04  ****\n"},
    {"placeholder", 3, [] { return DAIPPT(1.0, 2.0); }, VALUE_UNAVAILABLE,
     " **** FUNCTION DAIPPT UNAVAILABLE FOR H2 ****\n"},
    {"unknown critical-point code", 3, [] { return DCRP("q"); }, VALUE_OUT_OF_RANGE,
     " **** INVALID CHARATER ARGUMENT \"q\" AT DCRP FOR H2 ****\n"},
    {"unknown fluid-constant code", 3, [] { return DFC("Z"); }, VALUE_OUT_OF_RANGE,
     " **** INVALID CHARATER ARGUMENT \"Z\" AT DFC FOR H2 ****\n"},
    {"unknown triple-point code", 3, [] { return DTRPL("h"); }, VALUE_OUT_OF_RANGE,
     " **** INVALID CHARATER ARGUMENT \"h\" AT DTRPL FOR H2 ****\n"},
    {"zero internal energy: the relative residual never falls", 0, [] { return DTUV(0.0, 1.0); },
     VALUE_NO_CONVERGENCE, " **** NO CONVERGENCE AT DTUV ****\n"},
    {"single-precision twin: the double routine's name, the widened argument", 3,
     [] { return static_cast<double>(HPT(-1.5F, 25.0F)); }, static_cast<double>(static_cast<float>(-1.0e20)),
     "**** OUT OF RANGE AT DHPT FOR H2 WHEN P = -0.1500000E+01  ****\n"},
};

// Both settings are reset on every pass, so a case cannot inherit a switch or unit left by the one
// before it.
TEST_F(FamilyMessages, PrintedWithTheSwitchAtOne) {
  for (const Case& c : cases) {
    UNIT_PT = c.unit_pt;
    MESSAGE_SWITCH = 1;
    double result = 0.0;
    // The lambda stores the return by reference while captured_stdout collects the printed text,
    // so output and value come from the same call.
    EXPECT_EQ(captured_stdout([&] { result = c.call(); }), c.line) << c.what;
    EXPECT_EQ(result, c.result) << c.what;
  }
}

// 0, 2 and -1 all stay silent, so the test would fail if any nonzero switch printed. The return
// values match the printing run, so the switch affects output only.
TEST_F(FamilyMessages, SilentWithAnyOtherSwitch) {
  for (const int message_switch : {0, 2, -1}) {
    for (const Case& c : cases) {
      UNIT_PT = c.unit_pt;
      MESSAGE_SWITCH = message_switch;
      double result = 0.0;
      EXPECT_EQ(captured_stdout([&] { result = c.call(); }), "") << c.what << " " << message_switch;
      EXPECT_EQ(result, c.result) << c.what;
    }
  }
}

// IDENTF reports an unknown code like the numeric routines do, and it answers with twenty question
// marks. "s" is a known code, so the second call prints nothing.
TEST_F(FamilyMessages, IdentificationWithAnUnknownCode) {
  MESSAGE_SWITCH = 1;
  std::string id;
  EXPECT_EQ(captured_stdout([&] { id = IDENTF("x"); }),
            " **** INVALID CHARATER ARGUMENT \"x\" AT IDENTF FOR H2 ****\n");
  EXPECT_EQ(id, "????????????????????");
  EXPECT_EQ(captured_stdout([&] { id = IDENTF("s"); }), "");
}

// Valid inputs at switch 1 must print nothing. The DXPH and DTUV arguments are built from forward
// routines at real states, so they lie inside the range.
TEST_F(FamilyMessages, ValidStatesPrintNothing) {
  MESSAGE_SWITCH = 1;
  EXPECT_EQ(captured_stdout([] {
              DHPT(1.0e6, 25.0);
              DCRP("H");
              DTRPL("P");
              DXPH(1.0e5, DHPX(1.0e5, 0.5));
              DTUV(DUPT(1.0e6, 25.0), DVPT(1.0e6, 25.0));
            }),
            "");
}

}  // namespace
}  // namespace hyprop
