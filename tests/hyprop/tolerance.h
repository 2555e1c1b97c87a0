// Tolerance helper of the property tests: |got - want| <= max(rtol*|want|, atol).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace hyprop::testing_support {

inline ::testing::AssertionResult Within(double got, double want, double rtol, double atol) {
  const double tol = std::max(rtol * std::fabs(want), atol);
  if (std::fabs(got - want) <= tol) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got " << got << ", want " << want << " (difference " << got - want
                                       << ", tolerance " << tol << ")";
}

}  // namespace hyprop::testing_support
