// Single-precision twins: the double-precision answer for the widened arguments, narrowed.
#include "hyprop/family_single.h"

#include <gtest/gtest.h>

#include <functional>

#include "hyprop/family.h"
#include "tests/hyprop/settings_fixture.h"

namespace hyprop {
namespace {

using FamilySingle = testing::Settings;

// Every twin must equal the double routine's answer narrowed once to float, with exact equality.
// Computing in float, or narrowing a different value, would break the test.
TEST_F(FamilySingle, TwinsNarrowTheDoubleAnswer) {
  // twin returns float and routine returns double. The routine lambdas pass each float literal
  // widened, so both sides see the same number.
  struct Case {
    const char* what;
    std::function<float()> twin;
    std::function<double()> routine;
  };
  // 0.3F and 299.7F are not exact in binary: the routine gets the widened float, not 0.3 or 299.7.
  const double x = static_cast<double>(0.3F);
  // 299.7F widens to a number near 299.7 but not exactly 299.7. The VPT reference must use t, or
  // the two sides would differ by more than rounding.
  const double t = static_cast<double>(299.7F);
  const Case cases[] = {
      {"HPT", [] { return HPT(1.0e6F, 25.0F); }, [] { return DHPT(1.0e6, 25.0); }},
      {"VPT", [] { return VPT(1.0e6F, 299.7F); }, [t] { return DVPT(1.0e6, t); }},
      {"ALMPT", [] { return ALMPT(2.0e5F, -200.0F); }, [] { return DALMPT(2.0e5, -200.0); }},
      {"AJTPT", [] { return AJTPT(2.0e5F, -200.0F); }, [] { return DAJTPT(2.0e5, -200.0); }},
      {"TSP", [] { return TSP(1.0e5F); }, [] { return DTSP(1.0e5); }},
      {"HPX", [] { return HPX(1.0e5F, 0.3F); }, [x] { return DHPX(1.0e5, x); }},
      {"XTV", [] { return XTV(-252.0F, 0.1F); }, [] { return DXTV(-252.0, static_cast<double>(0.1F)); }},
      {"TPH", [] { return TPH(1.0e6F, 4.0e6F); }, [] { return DTPH(1.0e6, 4.0e6); }},
      {"PTV", [] { return PTV(26.85F, 1.0F); }, [] { return DPTV(static_cast<double>(26.85F), 1.0); }},
      {"BT", [] { return BT(26.85F); }, [] { return DBT(static_cast<double>(26.85F)); }},
      {"CRP", [] { return CRP("t"); }, [] { return DCRP("t"); }},
      {"FC", [] { return FC("R"); }, [] { return DFC("R"); }},
      {"TRPL", [] { return TRPL("P"); }, [] { return DTRPL("P"); }},
      {"out of range", [] { return HPT(-1.0F, 25.0F); }, [] { return DHPT(-1.0, 25.0); }},
      {"no convergence", [] { return TUV(0.0F, 1.0F); }, [] { return DTUV(0.0, 1.0); }},
      {"placeholder", [] { return AIPPT(1.0F, 2.0F); }, [] { return DAIPPT(1.0, 2.0); }},
  };
  for (const Case& c : cases) {
    const double reference = c.routine();
    // The bound lies below every sentinel checked at the end, the lowest being -1e30. So error
    // entries pass, and only a reference below -1e31, such as negative infinity, is rejected.
    EXPECT_GT(reference, -1.0e31) << c.what;
    EXPECT_EQ(c.twin(), static_cast<float>(reference)) << c.what;
  }
  // The sentinels after narrowing: -1e20 for out of range, -1e10 for no convergence, -1e30 for an
  // unavailable function.
  EXPECT_EQ(HPT(-1.0F, 25.0F), -1.0e20F);
  EXPECT_EQ(TUV(0.0F, 1.0F), -1.0e10F);
  EXPECT_EQ(AIPPT(1.0F, 2.0F), -1.0e30F);
}

// h is taken under the fixture's settings before any change. The call after the switch to bar
// names the same 1 MPa, 298.15 K state.
TEST_F(FamilySingle, TwinsFollowTheSettings) {
  const float h = HPT(1.0e6F, 25.0F);
  UNIT_PT = 2;  // bar and K
  // 298.15F is not exact, so the exact check widens the float, while the near check allows for
  // that rounding.
  EXPECT_EQ(HPT(10.0F, 298.15F), static_cast<float>(DHPT(10.0, static_cast<double>(298.15F))));
  EXPECT_NEAR(HPT(10.0F, 298.15F), h, 1e-6 * h);
  // Switching to per kmol scales the per-kg answer by the molar mass, 2.01594 kg/kmol.
  UNIT_A = 2;  // per kmol
  EXPECT_NEAR(HPT(10.0F, 298.15F), h * 2.01594F, 1e-6 * h * 2.01594F);
}

}  // namespace
}  // namespace hyprop
