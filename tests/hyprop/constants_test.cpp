/*
 * Checks the substance constant accessors against fixed values and checks that S_GET_SNAME fills
 * exactly a 20-character blank-padded field.
 */
#include "hyprop/constants.h"

#include <gtest/gtest.h>

#include <string>

namespace hyprop {
namespace {

TEST(Constants, ValuesOfTheSubstanceAndRange) {
  struct Case {
    const char* name;
    double got;
    double want;
  };
  const Case cases[] = {
      {"F_TCRIT", F_TCRIT(), 33.145},
      {"F_PCRIT", F_PCRIT(), 1.2964e6},
      {"F_VCRIT", F_VCRIT(), 6.448284756254837e-05},
      {"F_RHOCRIT", F_RHOCRIT(), 15508.0},
      {"F_MW", F_MW(), 2.01594},
      {"F_TTRIP", F_TTRIP(), 13.957},
      {"F_PTRIP", F_PTRIP(), 7360.0},
      {"f_gascon", f_gascon(), 8.314472},
      {"F_PMIN", F_PMIN(), 0.0},
      {"F_PMAX", F_PMAX(), 2.0e9},
      {"F_TMIN", F_TMIN(), 13.957},
      {"F_TMAX", F_TMAX(), 1000.0},
      {"F_VMIN", F_VMIN(), 0.0},
      {"F_VMAX", F_VMAX(), 150.0},
  };
  // Exact equality, so a change in the last digit of any constant fails; the name identifies the
  // failing case.
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.name;
  // The critical volume is the reciprocal of the critical density to the last digit.
  EXPECT_DOUBLE_EQ(F_VCRIT(), 1.0 / F_RHOCRIT());
}

TEST(Constants, SubstanceNameIsTwentyBlankPaddedCharacters) {
  char name[21];
  // A sentinel just past the field catches any write beyond 20 characters, including a terminating
  // null, which the 20-character string comparison never needs.
  name[20] = '#';
  S_GET_SNAME(name);
  EXPECT_EQ(std::string(name, 20), "H2                  ");
  EXPECT_EQ(name[20], '#') << "wrote past the 20-character field";
}

}  // namespace
}  // namespace hyprop
