#include "hyprop/family.h"

#include <gtest/gtest.h>

#include "tests/hyprop/settings_fixture.h"

namespace hyprop {
namespace {

using Family = testing::Settings;

TEST_F(Family, Smoke) { EXPECT_GT(DHPT(1.0e6, 25.0), -1.0e9); }

}  // namespace
}  // namespace hyprop
