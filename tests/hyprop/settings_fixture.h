// Test fixture for the exported families: the library settings are process-wide, so every test starts
// from the initial settings (UNIT_PT 3: Pa and degC, UNIT_A 1: per kg, messages off) and gets back
// whatever settings it found when it ends.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "hyprop/units_and_messages.h"

namespace hyprop::testing {

class Settings : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_unit_pt_ = UNIT_PT;
    saved_unit_a_ = UNIT_A;
    saved_switch_ = MESSAGE_SWITCH;
    UNIT_PT = 3;
    UNIT_A = 1;
    MESSAGE_SWITCH = 0;
  }
  void TearDown() override {
    UNIT_PT = saved_unit_pt_;
    UNIT_A = saved_unit_a_;
    MESSAGE_SWITCH = saved_switch_;
  }

 private:
  int saved_unit_pt_ = 3;
  int saved_unit_a_ = 1;
  int saved_switch_ = 0;
};

// Standard output written while call() runs.
template <class Call>
std::string captured_stdout(Call&& call) {
  ::testing::internal::CaptureStdout();
  call();
  return ::testing::internal::GetCapturedStdout();
}

// |got - expected| <= max(rtol |expected|, atol).
inline ::testing::AssertionResult near(double got, double expected, double rtol, double atol = 0.0) {
  const double tol = std::max(rtol * std::abs(expected), atol);
  if (std::abs(got - expected) <= tol) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got " << got << ", expected " << expected << " (difference "
                                       << got - expected << ", tolerance " << tol << ")";
}

}  // namespace hyprop::testing
