// Sub-steps of a line whose small element the explicit step would overrun, on a small network with
// ideal-gas properties: station line, a short 2 mm line between two fittings of a large flow
// coefficient, one tank.
#include "fueling/line_substeps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "fueling/fill_state.h"
#include "fueling/flow_path.h"
#include "tests/fueling/fill_fixture.h"

namespace tavrin {
namespace {

using namespace testing_support;

// Station line (component 1: pipe 1, fitting 2 with K), the short line (component 2: pipe 3 of 2 mm
// and `length`, fitting 4 with K), the tank (component 3, element 5) at 10 MPa.
std::unique_ptr<FillState> short_line_run(double length, double K) {
  std::vector<Line> l;
  add_pipe(l, 1, 1, 0, 0.008, 2.0);
  add_fitting(l, 1, 2, 0, 1, K);
  add_pipe(l, 2, 3, 1, 0.002, length);
  add_fitting(l, 2, 4, 1, 1, K);
  add_tank(l, 3, 5, 2, 10.0, 1);
  return make_run(sheet_text(l, Scalars().set(18, 4.0)), 300.0);
}

// Over 0.2 s of a steep ramp the short line needs sub-steps, the station line none. In every step
// the mass of the short line's pipe element changes by what the step's flows, as its neighbours see
// them, carry through its faces: the branch flow from the station line in, and the face flow
// between the branch flow and the outflow to the tank (weighted by volume) out. So the means over
// the sub-steps hand over exactly what the sub-steps exchanged. The element keeps gas, and its
// temperature stays within the property tables (200 to 500 K; it ranges from about 256 to 450 K
// as the flows through the two fittings start and stop).
TEST(LineSubsteps, StepFlowsCarryWhatTheSubstepsExchanged) {
  auto s = short_line_run(0.02, 5.0);
  int most = 1;
  for (int i = 0; i < 4000; ++i) {
    network_step(*s);
    most = std::max(most, s->substeps[2]);
    EXPECT_EQ(s->substeps[1], 1) << "step " << s->step;
    const ElementState& el = s->elem[3];
    const double f_in = s->branch_flow[1][1];
    const double f_out = f_in + (s->outflow[2] - f_in) * el.V / s->total_volume[2];
    ASSERT_NEAR(el.m, el.m0 + (f_in - f_out) * s->dt, 1.0e-12 * el.m0 * s->substeps[2]) << "step " << s->step;
    EXPECT_DOUBLE_EQ(s->elem[5].m, s->elem[5].m0 + s->outflow[2] * s->dt);
    ASSERT_TRUE(el.m > 0.0 && el.T > 200.0 && el.T < 500.0)
        << "step " << s->step << ": m = " << el.m << ", T = " << el.T;
  }
  EXPECT_GT(most, 4) << "the short line was never sub-stepped";
}

// A line of ordinary size passes a small part of its gas per step and is stepped as before.
TEST(LineSubsteps, OrdinaryLineNeedsNone) {
  auto s = short_line_run(0.5, 0.5);
  for (int i = 0; i < 2000; ++i) {
    network_step(*s);
    ASSERT_EQ(s->substeps[2], 1) << "step " << s->step;
  }
}

// The number of sub-steps keeps the gas an element passes through its faces in one sub-step to a
// quarter of its gas: a line of one pipe element with 1 mg of gas that takes in 10 g/s and passes
// on 30 g/s through the end fitting's volume-weighted face.
TEST(LineSubsteps, CountKeepsAQuarterOfTheGasPerSubstep) {
  auto s = short_line_run(0.02, 5.0);
  s->step = 1;
  s->window_steps = 1;
  element_start_state(*s);
  s->elem[3].m0 = 1.0e-6;
  s->branch_flow[1][1] = 0.010;
  s->outflow[2] = 0.030;
  const double w = s->elem[3].V;
  const double f_d = 0.010 + (0.030 - 0.010) * w / s->total_volume[2];
  const double through = (0.010 + f_d) * s->dt;
  EXPECT_EQ(line_substeps_needed(*s, 2), static_cast<int>(std::ceil(through / (0.25 * 1.0e-6))));
  s->elem[3].m0 = 1.0e-3;
  EXPECT_EQ(line_substeps_needed(*s, 2), 1);
}

}  // namespace
}  // namespace tavrin
