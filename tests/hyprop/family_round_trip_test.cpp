// Round trips through the exported inverse routines over a grid of liquid and gas states (Pa, K, J/kg,
// m3/kg). The solvers stop at relative residuals of 1e-8 (h, s) and 1e-7 (v, u); in compressed liquid
// the slope of the state surface turns that into a few 1e-6 of T or p, hence the tolerance.
#include <gtest/gtest.h>

#include <utility>

#include "hyprop/family.h"
#include "tests/hyprop/settings_fixture.h"

namespace hyprop {
namespace {

using testing::near;

class FamilyRoundTrips : public testing::Settings {
 protected:
  void SetUp() override {
    testing::Settings::SetUp();
    UNIT_PT = 0;  // Pa and K
  }
};

constexpr double RTOL = 1e-5;

const std::pair<double, double> states[] = {
    // liquid
    {1.0e5, 15.0},
    {1.0e6, 20.0},
    {1.0e7, 25.0},
    // vapour and gas
    {1.0e4, 20.0},
    {1.0e5, 25.0},
    {1.0e6, 40.0},
    {1.0e7, 100.0},
    {7.0e7, 40.0},
    {7.0e7, 300.0},
    {1.0e5, 600.0},
    {2.0e8, 900.0},
    {3.5e7, 233.15},
};

TEST_F(FamilyRoundTrips, TemperatureFromPressureAndEnthalpyEntropyVolume) {
  for (const auto& [p, T] : states) {
    EXPECT_TRUE(near(DTPH(p, DHPT(p, T)), T, RTOL)) << p << " " << T;
    EXPECT_TRUE(near(DTPS(p, DSPT(p, T)), T, RTOL)) << p << " " << T;
    EXPECT_TRUE(near(DTPV(p, DVPT(p, T)), T, RTOL)) << p << " " << T;
  }
}

TEST_F(FamilyRoundTrips, StateFromInternalEnergyAndVolume) {
  for (const auto& [p, T] : states) {
    const double u = DUPT(p, T);
    const double v = DVPT(p, T);
    EXPECT_TRUE(near(DTUV(u, v), T, RTOL)) << p << " " << T;
    EXPECT_TRUE(near(DPUV(u, v), p, RTOL)) << p << " " << T;
    EXPECT_TRUE(near(DPTV(T, v), p, RTOL)) << p << " " << T;
  }
}

TEST_F(FamilyRoundTrips, EnthalpyInternalEnergyVolumeFromPressureAndEntropy) {
  for (const auto& [p, T] : states) {
    const double s = DSPT(p, T);
    EXPECT_TRUE(near(DHPS(p, s), DHPT(p, T), RTOL)) << p << " " << T;
    EXPECT_TRUE(near(DUPS(p, s), DUPT(p, T), RTOL)) << p << " " << T;
    EXPECT_TRUE(near(DVPS(p, s), DVPT(p, T), RTOL)) << p << " " << T;
  }
}

// Gas at 300 K on isobars from 1.17348 MPa to just below pc, where the saturation temperature search
// fails or used to fail.
TEST_F(FamilyRoundTrips, GasCloseBelowTheCriticalPressure) {
  for (const double p : {1.17e6, 1.175e6, 1.18e6, 1.19e6, 1.25e6, 1.2963e6}) {
    const double T = 300.0;
    EXPECT_TRUE(near(DTPH(p, DHPT(p, T)), T, RTOL)) << p;
    EXPECT_TRUE(near(DTPS(p, DSPT(p, T)), T, RTOL)) << p;
    EXPECT_TRUE(near(DTPV(p, DVPT(p, T)), T, RTOL)) << p;
  }
}

// A temperature solve from (u, v) that fails, or that ends on a spurious root far below the range,
// makes both the temperature and the pressure fail.
TEST_F(FamilyRoundTrips, StateFromInternalEnergyAndVolumeWithoutATemperature) {
  for (const auto& [p, T] : {std::pair{85.8e6, 34.75}, std::pair{1.0e8, 35.0}, std::pair{1.0e7, 33.0}}) {
    const double u = DUPT(p, T);
    const double v = DVPT(p, T);
    EXPECT_EQ(DTUV(u, v), VALUE_NO_CONVERGENCE) << p << " " << T;
    EXPECT_EQ(DPUV(u, v), VALUE_NO_CONVERGENCE) << p << " " << T;
  }
}

// Inside the two-phase region the (p, v) and (T, v) routines answer with the saturation line.
TEST_F(FamilyRoundTrips, WetStates) {
  const double p = 2.0e5;
  const double v = DVPX(p, 0.3);
  EXPECT_TRUE(near(DTPV(p, v), DTSP(p), 1e-12));
  const double T = 22.0;
  EXPECT_TRUE(near(DPTV(T, DVTX(T, 0.3)), DPST(T), 1e-12));
  EXPECT_TRUE(near(DTPH(p, DHPX(p, 0.3)), DTSP(p), 1e-9));
  EXPECT_TRUE(near(DTPS(p, DSPX(p, 0.3)), DTSP(p), 1e-9));
}

}  // namespace
}  // namespace hyprop
