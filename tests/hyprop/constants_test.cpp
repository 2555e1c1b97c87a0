#include "hyprop/CONSTANTS.h"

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
      {"F__TCRIT", F__TCRIT(), 33.145},
      {"F__PCRIT", F__PCRIT(), 1.2964e6},
      {"F__VCRIT", F__VCRIT(), 6.448284756254837e-05},
      {"F__RHOCRIT", F__RHOCRIT(), 15508.0},
      {"F__MW", F__MW(), 2.01594},
      {"F__TTRIP", F__TTRIP(), 13.957},
      {"F__PTRIP", F__PTRIP(), 7360.0},
      {"f__gascon", f__gascon(), 8.314472},
      {"F__PMIN", F__PMIN(), 0.0},
      {"F__PMAX", F__PMAX(), 2.0e9},
      {"F__TMIN", F__TMIN(), 13.957},
      {"F__TMAX", F__TMAX(), 1000.0},
      {"F__VMIN", F__VMIN(), 0.0},
      {"F__VMAX", F__VMAX(), 150.0},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.name;
  // The critical volume is the reciprocal of the critical density to the last digit.
  EXPECT_DOUBLE_EQ(F__VCRIT(), 1.0 / F__RHOCRIT());
}

TEST(Constants, SubstanceNameIsTwentyBlankPaddedCharacters) {
  char name[21];
  name[20] = '#';
  S__GET_SNAME(name);
  EXPECT_EQ(std::string(name, 20), "H2                  ");
  EXPECT_EQ(name[20], '#') << "wrote past the 20-character field";
}

}  // namespace
}  // namespace hyprop
