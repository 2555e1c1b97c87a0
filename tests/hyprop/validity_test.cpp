// Validity tests of the exported families: bounds are inside, the first offending quantity is the one
// reported, NaN is never valid.
#include "hyprop/validity.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "hyprop/explicit_correlations.h"
#include "hyprop/pt_properties.h"
#include "hyprop/saturation.h"

namespace hyprop {
namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
// PC and TC are the inclusive upper ends of the saturation pressure and temperature ranges below.
constexpr double PC = 1.2964e6;  // Pa
constexpr double TC = 33.145;    // K

// x moved by a relative step toward larger (+1) or smaller (-1) values.
double nudged(double x, int direction) {
  // The step is 1e-9 · |x|, for example nudged(1000.0, 1) = 1000.000001. The 1e-300 floor still
  // moves x = 0.
  return x + direction * 1e-9 * std::max(std::abs(x), 1e-300);
}

TEST(ValidityTests, ArgumentNames) {
  // The characters at codes 1 to 7 match the codes the validity routines return: 1 P, 2 T, 3 V, 4
  // H, 5 U, 6 S and 7 X. Codes 0 and 8 give '?'.
  const char expected[] = {'?', 'P', 'T', 'V', 'H', 'U', 'S', 'X', '?'};
  for (int code = 0; code <= 8; ++code) EXPECT_EQ(VALID_ARG_NAME(code), expected[code]) << code;
}

TEST(ValidityTests, SaturationAndMeltingRanges) {
  struct Case {
    const char* what;
    int got;
    int expected;
  };
  const Case cases[] = {
      {"p = 0", I_VALID_P(0.0), 0},
      {"p = pc", I_VALID_P(PC), 0},
      {"p above pc", I_VALID_P(nudged(PC, 1)), 1},
      {"p < 0", I_VALID_P(-1e-300), 1},
      {"p NaN", I_VALID_P(NaN), 1},
      {"T = triple point", I_VALID_T(13.957), 0},
      {"T = Tc", I_VALID_T(TC), 0},
      {"T = 33.146", I_VALID_T(33.146), 1},
      {"T below the triple point", I_VALID_T(nudged(13.957, -1)), 1},
      {"T NaN", I_VALID_T(NaN), 1},
      {"melting T = triple point", I_VALID_TMELT(13.957), 0},
      {"melting T = 1000", I_VALID_TMELT(1000.0), 0},
      {"melting T below", I_VALID_TMELT(nudged(13.957, -1)), 1},
      {"melting T above", I_VALID_TMELT(nudged(1000.0, 1)), 1},
      {"melting T NaN", I_VALID_TMELT(NaN), 1},
      {"melting p = 7360", I_VALID_PMELT(7360.0), 0},
      {"melting p = 2.0e9", I_VALID_PMELT(2.0e9), 0},
      {"melting p below", I_VALID_PMELT(nudged(7360.0, -1)), 1},
      {"melting p above", I_VALID_PMELT(nudged(2.0e9, 1)), 1},
      {"melting p NaN", I_VALID_PMELT(NaN), 1},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
}

TEST(ValidityTests, PressureAndTemperature) {
  const double p = 1.0e8;
  // The melting temperature at p is the lower temperature limit, and equality is accepted.
  const double t_melt = F_TM_P(p);
  struct Case {
    const char* what;
    double p, T;
    int expected;
  };
  // When several inputs are out of range, the pressure code 1 is reported before the temperature
  // code 2.
  const Case cases[] = {
      {"gas", 1.0e6, 300.0, 0},
      {"T = 1000", 1.0e6, 1000.0, 0},
      {"T above 1000", 1.0e6, nudged(1000.0, 1), 2},
      {"p = 0", 0.0, 300.0, 0},
      {"p = 2.0e9", 2.0e9, 1000.0, 0},
      {"p above 2.0e9", nudged(2.0e9, 1), 300.0, 1},
      {"p < 0 and T too high: p first", -1.0, 5000.0, 1},
      {"T = melting temperature", p, t_melt, 0},
      {"T below the melting temperature", p, nudged(t_melt, -1), 2},
      {"p NaN", NaN, 300.0, 1},
      {"T NaN", 1.0e6, NaN, 2},
  };
  for (const Case& c : cases) EXPECT_EQ(I_VALID_PT(c.p, c.T), c.expected) << c.what;
}

// h, s and v are tested between their values at the melting temperature and at 1000 K.
TEST(ValidityTests, PressureAndEnthalpyEntropyVolume) {
  // Each entry pairs a validity routine with the property routine that produces its bounds, and
  // with the code expected when the second argument is rejected.
  struct Check {
    const char* what;
    int (*valid)(double, double);
    double (*property)(int&, double, double);
    int code;
  };
  const Check checks[] = {
      {"PH", I_VALID_PH, F_H_PT, 4},
      {"PS", I_VALID_PS, F_S_PT, 6},
      {"PV", I_VALID_PV, F_V_PT, 3},
  };
  for (const Check& t : checks) {
    for (const double p : {1.0e4, 1.0e6, 5.0e7}) {
      int status = 0;
      // The value at the melting temperature serves as the lower bound and the value at 1000 K as
      // the upper bound. status is passed by reference and never checked.
      const double lower = t.property(status, p, F_TM_P(p));
      const double upper = t.property(status, p, 1000.0);
      const double middle = t.property(status, p, 300.0);
      EXPECT_EQ(t.valid(p, lower), 0) << t.what << " " << p;
      EXPECT_EQ(t.valid(p, upper), 0) << t.what << " " << p;
      EXPECT_EQ(t.valid(p, middle), 0) << t.what << " " << p;
      EXPECT_EQ(t.valid(p, nudged(lower, -1)), t.code) << t.what << " " << p;
      EXPECT_EQ(t.valid(p, nudged(upper, 1)), t.code) << t.what << " " << p;
      EXPECT_EQ(t.valid(p, NaN), t.code) << t.what << " " << p;
    }
    // Pressure is checked first, so -1 Pa with a NaN second argument yields 1, not the property's
    // code.
    EXPECT_EQ(t.valid(-1.0, NaN), 1) << t.what;
    EXPECT_EQ(t.valid(2.5e9, 1.0), 1) << t.what;
  }
}

TEST(ValidityTests, Quality) {
  // Quality is valid on [0, 1] inclusive, and pc is an accepted pressure. A bad pressure or a
  // temperature below 13.957 is reported ahead of a bad quality.
  EXPECT_EQ(I_VALID_PX(5.0e5, 0.0), 0);
  EXPECT_EQ(I_VALID_PX(PC, 1.0), 0);
  EXPECT_EQ(I_VALID_PX(5.0e5, nudged(1.0, 1)), 7);
  EXPECT_EQ(I_VALID_PX(5.0e5, -1e-12), 7);
  EXPECT_EQ(I_VALID_PX(5.0e5, NaN), 7);
  EXPECT_EQ(I_VALID_PX(nudged(PC, 1), 2.0), 1);
  EXPECT_EQ(I_VALID_TX(20.0, 0.5), 0);
  EXPECT_EQ(I_VALID_TX(TC, 0.0), 0);
  EXPECT_EQ(I_VALID_TX(20.0, 1.5), 7);
  EXPECT_EQ(I_VALID_TX(13.0, 1.5), 2);
}

// Saturated liquid and vapour values of the quantity named by kind at p (pressure side) or T.
void saturated(bool at_pressure, double x, int kind, double& lower, double& upper) {
  int status = 0;
  double vL = 0.0;
  double vV = 0.0;
  // F_PS_T gives the saturation pressure and fills vL and vV. On the pressure side the pressure is
  // x itself, and F_TS_P is called only for the volumes.
  const double ps = at_pressure ? x : F_PS_T(status, x, vL, vV);
  if (at_pressure) F_TS_P(status, x, vL, vV);
  switch (kind) {
    case 3:
      lower = vL;
      upper = vV;
      break;
    case 4:
    case 5:
      if (at_pressure) {
        S_HS_P(status, x, lower, upper);
      } else {
        S_HS_T(status, x, lower, upper);
      }
      // Internal energy is derived as u = h - p · v on each side, which is why ps is needed.
      if (kind == 5) {
        lower -= ps * vL;
        upper -= ps * vV;
      }
      break;
    // Kind 6 is entropy.
    default:
      if (at_pressure) {
        S_SS_P(status, x, lower, upper);
      } else {
        S_SS_T(status, x, lower, upper);
      }
  }
}

TEST(ValidityTests, WetStates) {
  for (const bool at_pressure : {true, false}) {
    // 2.0e5 Pa and 22 K lie below pc and TC, where a wet state exists.
    const double x = at_pressure ? 2.0e5 : 22.0;
    const auto valid = at_pressure ? I_VALID_WET_P : I_VALID_WET_T;
    const int range_code = at_pressure ? 1 : 2;
    for (const int kind : {3, 4, 5, 6}) {
      double lower = 0.0;
      double upper = 0.0;
      saturated(at_pressure, x, kind, lower, upper);
      // The checks after this assume lower < upper, so the test stops here if the order is
      // reversed.
      ASSERT_LT(lower, upper) << kind;
      EXPECT_EQ(valid(x, lower, kind), 0) << at_pressure << " " << kind;
      EXPECT_EQ(valid(x, upper, kind), 0) << at_pressure << " " << kind;
      EXPECT_EQ(valid(x, 0.5 * (lower + upper), kind), 0) << at_pressure << " " << kind;
      EXPECT_EQ(valid(x, nudged(lower, -1), kind), kind) << at_pressure << " " << kind;
      EXPECT_EQ(valid(x, nudged(upper, 1), kind), kind) << at_pressure << " " << kind;
      EXPECT_EQ(valid(x, NaN, kind), kind) << at_pressure << " " << kind;
      // -1 Pa and 40 K are outside the saturation ranges, so the range code is reported even
      // though the second argument is a saturated value.
      EXPECT_EQ(valid(at_pressure ? -1.0 : 40.0, lower, kind), range_code) << at_pressure << " " << kind;
    }
  }
}

}  // namespace
}  // namespace hyprop
