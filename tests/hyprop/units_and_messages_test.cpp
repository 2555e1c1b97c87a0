/*
 * Tests the unit toolbox: the reduced variables, the conversions between unit codes and internal
 * SI values, the initial global settings, the range check, the Fortran-style number field and the
 * printed messages. Every conversion is checked in both directions, so an input routine and its
 * output routine must stay inverses. The message tests capture standard output and compare whole
 * strings, so a changed blank, spelling or field width fails.
 */
#include "hyprop/units_and_messages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

namespace hyprop {
namespace {

TEST(Toolbox, ReducedVariables) {
  // Exact equality is required at the reference points, not just closeness: f_tau(33.145) and
  // f_delta(1/15508) must come out as exactly 1.0.
  EXPECT_EQ(f_tau(33.145), 1.0);
  EXPECT_EQ(f_delta(1.0 / 15508.0), 1.0);
  // tau = 33.145 / T, for example 300 K gives about 0.11048.
  EXPECT_DOUBLE_EQ(f_tau(300.0), 33.145 / 300.0);
  // delta = 1 / (v · 15508), for example 5.0e-5 gives 1 / 0.7754, about 1.2897.
  EXPECT_DOUBLE_EQ(f_delta(5.0e-5), 1.0 / (5.0e-5 * 15508.0));
  // F_TEMP and F_VOLUME invert f_tau and f_delta.
  EXPECT_DOUBLE_EQ(F_TEMP(f_tau(250.0)), 250.0);
  EXPECT_DOUBLE_EQ(F_VOLUME(f_delta(3.0e-4)), 3.0e-4);
}

TEST(Toolbox, PressureAndTemperatureUnitCodes) {
  // code: bar/degC (1), bar/K (2), Pa/degC (3, the initial setting), Pa/K (any other value).
  struct Case {
    int code;
    double p_in, p_pa, t_in, t_k;
  };
  // Codes 1 and 2 scale bar by 1e5, so 1 bar gives 1e5 Pa. Codes 1 and 3 add 273.15, so 20 degC
  // gives 293.15 K. Codes 0, 4 and -7 fall through to Pa and K unchanged.
  const Case cases[] = {
      {1, 1.0, 1.0e5, 20.0, 293.15}, {2, 1.0, 1.0e5, 20.0, 20.0},   {3, 1.0e5, 1.0e5, 20.0, 293.15},
      {0, 1.0e5, 1.0e5, 20.0, 20.0}, {4, 1.0e5, 1.0e5, 20.0, 20.0}, {-7, 1.0e5, 1.0e5, 20.0, 20.0},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(F_IN_P(c.code, c.p_in), c.p_pa) << "code " << c.code;
    EXPECT_DOUBLE_EQ(F_OUT_P(c.code, c.p_pa), c.p_in) << "code " << c.code;
    EXPECT_DOUBLE_EQ(F_IN_T(c.code, c.t_in), c.t_k) << "code " << c.code;
    EXPECT_DOUBLE_EQ(F_OUT_T(c.code, c.t_k), c.t_in) << "code " << c.code;
  }
}

TEST(Toolbox, InitialSettings) {
  // These globals are read by the conversion routines whenever no code is passed in. 3 selects Pa
  // and degC, and UNIT_A = 1 selects per kilogram.
  EXPECT_EQ(UNIT_PT, 3);
  EXPECT_EQ(UNIT_A, 1);
  EXPECT_EQ(MESSAGE_SWITCH, 0);
}

TEST(Toolbox, SpecificQuantityConversions) {
  // Per kilogram (code 1) uses M = 2.01594 g/mol; any other code means per kilomole.
  EXPECT_DOUBLE_EQ(F_OUT_A(1, 1.0), 1000.0 / 2.01594);
  // This pins the literal: 1000 / 2.01594 is about 496.047, within 0.005 of 496.05.
  EXPECT_NEAR(F_OUT_A(1, 1.0), 496.05, 0.005);
  EXPECT_DOUBLE_EQ(F_IN_A(1, 1000.0 / 2.01594), 1.0);
  EXPECT_DOUBLE_EQ(F_OUT_A(2, 1.0), 1000.0);
  // Internal values are per mole, so per kilomole multiplies by 1000 on output and divides by 1000
  // on input.
  EXPECT_DOUBLE_EQ(F_IN_A(0, 1000.0), 1.0);
}

TEST(Toolbox, ValidityCheckBoundsAreInside) {
  struct Case {
    int quantity, range;
    double x;
    int want;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // A result of 0 means valid and 1 invalid. Bounds are inclusive, and NaN is rejected in every
  // range. Range 1 of quantity 2 accepts 33.146, and range 3 of quantity 1 accepts 1.5e6, above
  // the 1.2964e6 limit of range 2.
  const Case cases[] = {
      {2, 2, 33.145, 0},   {2, 2, 33.146, 1},   {2, 2, 13.957, 0},     {2, 2, 13.956, 1},
      {2, 1, 1000.0, 0},   {2, 1, 1000.001, 1}, {2, 1, 33.146, 0},     {1, 1, -1.0, 1},
      {1, 1, 0.0, 0},      {1, 1, 2.0e9, 0},    {1, 1, 2.000001e9, 1}, {1, 2, 1.2964e6, 0},
      {1, 2, 1.2965e6, 1}, {1, 3, 1.5e6, 0},    {1, 1, nan, 1},        {2, 2, nan, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(I_VALIDITY_CHECK(c.quantity, c.range, c.x), c.want)
        << "quantity " << c.quantity << " range " << c.range << " x " << c.x;
  }
}

TEST(Toolbox, FortranExponentField) {
  struct Case {
    double x;
    const char* want;
  };
  // The field is width 14 with 7 digits and a mantissa in [0.1, 1). 9.99999999 rounds up and
  // carries into 0.1000000E+02. A three-digit exponent drops the 'E' to keep the width. -0.0 keeps
  // its sign.
  const Case cases[] = {
      {2.5e7, " 0.2500000E+08"},     {-1.0, "-0.1000000E+01"},       {1000.0, " 0.1000000E+04"},
      {0.0, " 0.0000000E+00"},       {1.23456789, " 0.1234568E+01"}, {9.99999999, " 0.1000000E+02"},
      {-2.5e-3, "-0.2500000E-02"},   {0.1, " 0.1000000E+00"},        {1.0e100, " 0.1000000+101"},
      {-1.0e-120, "-0.1000000-119"}, {1.0e300, " 0.1000000+301"},    {-0.0, "-0.0000000E+00"},
  };
  for (const Case& c : cases) EXPECT_EQ(format_fortran_e(c.x, 14, 7), c.want) << c.x;
}

// Runs f with standard output captured at the file-descriptor level and returns what it wrote.
template <typename F>
std::string captured(F f) {
  // Flushing first keeps earlier buffered output out of the capture. The second flush pushes f's
  // output to the descriptor before it is read.
  std::fflush(stdout);
  ::testing::internal::CaptureStdout();
  f();
  std::fflush(stdout);
  return ::testing::internal::GetCapturedStdout();
}

TEST(Toolbox, MessageTextsWordForWord) {
  // Trailing blanks of the padded routine name are trimmed before printing. The argument value
  // goes through the same 14-wide field.
  EXPECT_EQ(captured([] { S_NO_CONVERGENCE(1, "DHPT                "); }),
            " **** NO CONVERGENCE AT DHPT ****\n");
  EXPECT_EQ(captured([] { S_INVALID_ARGUMENTS(1, "DHPT                ", 'P', -1.0); }),
            "**** OUT OF RANGE AT DHPT FOR H2 WHEN P = -0.1000000E+01  ****\n");
  EXPECT_EQ(captured([] { S_INVALID_ARGUMENTS(1, "DHPT", 'T', 1000.0); }),
            "**** OUT OF RANGE AT DHPT FOR H2 WHEN T =  0.1000000E+04  ****\n");
  EXPECT_EQ(captured([] { S_INVALID_CHARACTER(1, "DCRP", 'q'); }),
            " **** INVALID CHARATER ARGUMENT \"q\" AT DCRP FOR H2 ****\n");
  EXPECT_EQ(captured([] { S_FUNCTION_UNAVAILABLE(1, "DAIPPT              "); }),
            " **** FUNCTION DAIPPT UNAVAILABLE FOR H2 ****\n");
}

TEST(Toolbox, MessagesAreSilentUnlessTheSwitchIsOne) {
  // Only switch value 1 prints, so 0, 2 and -1 must all give empty output.
  for (int sw : {0, 2, -1}) {
    EXPECT_EQ(captured([sw] {
                S_NO_CONVERGENCE(sw, "DHPT");
                S_INVALID_ARGUMENTS(sw, "DHPT", 'P', -1.0);
                S_INVALID_CHARACTER(sw, "DCRP", 'q');
                S_FUNCTION_UNAVAILABLE(sw, "DAIPPT");
              }),
              "")
        << "switch " << sw;
  }
}

}  // namespace
}  // namespace hyprop
