// Network built from the sheet, topology checks, and the initial state of a fill run.
#include "fueling/fill_network.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "fueling/fill_state.h"
#include "fueling/flow_path.h"
#include "tests/fueling/fill_fixture.h"

namespace tavrin {
namespace {

using namespace testing_support;

// Rule 0 maps ambient to initial tank temperature, and the cases pin its corners: 15 degC at or
// below 0, flat at 40 from 35 to 40, equal to ambient above 40, and linear in between; for
// example, 15 degC lies halfway between 10 (25) and 20 (30), giving 27.5.
TEST(InitialTankTemperature, Rule0TableOfAmbientTemperatures) {
  struct Case {
    double ambient;
    double initial;
  };
  const Case cases[] = {{-5.0, 15.0}, {0.0, 15.0},  {5.0, 20.0},  {10.0, 25.0}, {20.0, 30.0}, {27.5, 35.0},
                        {35.0, 40.0}, {39.9, 40.0}, {40.0, 40.0}, {45.0, 45.0}, {15.0, 27.5}};
  for (const Case& c : cases) EXPECT_NEAR(initial_tank_temp_c(0.0, c.ambient), c.initial, 1e-12) << c.ambient;
  // Rule 1 returns the ambient temperature unchanged.
  EXPECT_EQ(initial_tank_temp_c(1.0, 25.0), 25.0);
  // Rule codes other than 0 or 1, including fractional ones like 0.5, throw InputError instead of
  // being truncated.
  EXPECT_THROW(initial_tank_temp_c(2.0, 25.0), InputError);
  EXPECT_THROW(initial_tank_temp_c(0.5, 25.0), InputError);
}

TEST(FillRunSetup, Rule1WithOffsetSetsTanksAndWalls) {
  // Row 1 sets ambient to 25 degC, row 13 selects rule 1, and row 17 sets an initial temperature
  // offset of 2 K.
  auto s = make_run(sheet_text(one_tank_network(10.0), Scalars().set(1, 25.0).set(13, 1.0).set(17, 2.0)));
  const ElementState& tank = s->elem[6];
  // The offset is subtracted: 25 degC ambient less 2 K gives 23 degC, which is 296.15 K.
  EXPECT_NEAR(tank.T, 296.15, 1e-12);
  EXPECT_NEAR(s->initial_gas_temp_c, 23.0, 1e-12);
  // Every tank wall node, from 0 through kWallNodes inclusive, starts at the gas temperature.
  for (int i = 0; i <= kWallNodes; ++i) EXPECT_EQ(s->tank[1].wall[static_cast<std::size_t>(i)], tank.T);
  // The sheet's 10 MPa is held in pascals.
  EXPECT_EQ(tank.p, 10.0e6);
  EXPECT_DOUBLE_EQ(tank.rho, density_pT(s->props, 10.0e6, tank.T));
  EXPECT_DOUBLE_EQ(tank.u, internal_energy_pT(s->props, 10.0e6, tank.T));
  // SOC is a percentage of rho_ref, which make_run sets to the density at 70 MPa and 288.15 K.
  EXPECT_DOUBLE_EQ(tank.SOC, 100.0 * tank.rho / s->rho_ref);
  EXPECT_EQ(tank.V, 0.05);
  EXPECT_DOUBLE_EQ(tank.m, tank.rho * 0.05);
  // chss_volume sums the tank volumes, so one 0.05 m3 tank gives 0.05.
  EXPECT_EQ(s->chss_volume, 0.05);
  // Everything else at ambient temperature and the initial pressure, pipe walls at ambient.
  for (int e = 1; e <= 5; ++e) {
    const ElementState& el = s->elem[static_cast<std::size_t>(e)];
    EXPECT_EQ(el.p, 10.0e6) << e;
    EXPECT_EQ(el.T, 298.15) << e;
    EXPECT_DOUBLE_EQ(el.m, el.rho * el.V) << e;
    // Pipe walls are indexed by element; nodes 0 and 150 are checked as the wall ends.
    EXPECT_EQ(s->pipe_wall[static_cast<std::size_t>(e)].nodes[0], 298.15);
    EXPECT_EQ(s->pipe_wall[static_cast<std::size_t>(e)].nodes[150], 298.15);
  }
}

TEST(FillRunSetup, RunScalarsAndRunningResults) {
  auto s = make_run(sheet_text(one_tank_network(10.0)));
  EXPECT_EQ(s->dt, 5.0e-5);
  EXPECT_EQ(s->tank_update_interval, 500);
  EXPECT_EQ(s->step, 0);
  EXPECT_EQ(s->window_steps, 0);
  EXPECT_EQ(s->t, 0.0);
  EXPECT_EQ(s->peak_station_flow, 0.0);
  // The sentinels are chosen so the first recorded sample replaces them: the maximum starts below
  // any velocity, the end value far above.
  EXPECT_EQ(s->max_injector_velocity, -1.0);
  EXPECT_EQ(s->end_injector_velocity, 1.0e6);
  EXPECT_EQ(s->mean_injector_velocity, 0.0);
  EXPECT_EQ(s->max_tank_p, -1.0e6);
  EXPECT_EQ(s->max_tank_T, -1.0e6);
  EXPECT_EQ(s->max_tank_soc, -1.0e6);
  EXPECT_EQ(s->max_tank_p_tank, 6);  // the number of elements until a tank replaces it
  EXPECT_EQ(s->max_tank_T_tank, 6);
  EXPECT_EQ(s->max_tank_soc_tank, 6);
  // make_run sets the precooling temperature to the sweep start of -40 degC, which is stored in
  // kelvin.
  EXPECT_EQ(s->T_cool, -40.0 + 273.15);
}

TEST(FillRunSetup, EndFittingGeometryOverridesTheSheet) {
  auto s = make_run(sheet_text(one_tank_network()));
  // The fixture gives fitting 3 an inner diameter of 0.02 m: its volume is that of 5 m at 6 mm.
  EXPECT_EQ(s->sheet.param_table[3][3], 0.02);
  // The fitting volume comes from a fixed 5 m of 6 mm tube (about 1.414e-4 m3), whatever inner
  // diameter the sheet gives.
  EXPECT_NEAR(s->elem[3].V, 5.0 * M_PI / 4.0 * 0.006 * 0.006, 1e-18);
  // Pipe 1 keeps its sheet geometry: 3 m at 10 mm is about 2.356e-4 m3.
  EXPECT_NEAR(s->elem[1].V, 3.0 * M_PI / 4.0 * 0.01 * 0.01, 1e-18);
  EXPECT_EQ(s->elem_setup[3].flow_coef, 2.0);
  EXPECT_TRUE(s->elem_setup[3].end_fitting);
  EXPECT_FALSE(s->elem_setup[2].end_fitting);
}

TEST(FillRunSetup, LineSumsAndEquivalentDiameter) {
  auto s = make_run(sheet_text(one_tank_network()));
  const double v1 = 3.0 * M_PI / 4.0 * 1e-4;
  const double v2 = 2.0 * M_PI / 4.0 * 1e-4;
  // Component 1 holds pipe 1 (3 m, 2 bends) and pipe 2 (2 m, 1 bend), so the sums are 5 m and 3
  // bends.
  EXPECT_DOUBLE_EQ(s->line_length[1], 5.0);
  EXPECT_DOUBLE_EQ(s->line_volume[1], v1 + v2);
  EXPECT_EQ(s->bend_total[1], 3);
  EXPECT_NEAR(s->equiv_diameter[1], 0.01, 1e-15);  // both pipes 10 mm
  // total_volume adds the end fitting's volume to the pipe volumes; line_volume does not.
  EXPECT_DOUBLE_EQ(s->total_volume[1], v1 + v2 + s->elem[3].V);
  EXPECT_NEAR(s->equiv_diameter[2], 0.008, 1e-15);
  EXPECT_EQ(s->line_length[3], 0.0);  // the tank component is no line
}

TEST(FillRunSetup, TwoTanksNumberedByElementWithChildrenAndBranches) {
  auto s = make_run(sheet_text(two_tank_network(10.0, 12.0)));
  EXPECT_EQ(s->ntanks, 2);
  // Tanks are numbered by element order, so element 5 becomes tank 1 and element 8 becomes tank 2.
  EXPECT_EQ(s->tank_elem[1], 5);
  EXPECT_EQ(s->tank_elem[2], 8);
  EXPECT_EQ(s->comp_tank[3], 1);
  EXPECT_EQ(s->comp_tank[5], 2);
  // Display numbers come from the id-100 lines (3 and 7), not from the tank index.
  EXPECT_EQ(s->sheet.tank_numbers[1], 3);
  EXPECT_EQ(s->sheet.tank_numbers[2], 7);
  // child[parent][k] lists children in component order; branch_index gives each child's position k
  // in its parent's list.
  EXPECT_EQ(s->child[1][1], 2);
  EXPECT_EQ(s->child[1][2], 4);
  EXPECT_EQ(s->branch_index[2], 1);
  EXPECT_EQ(s->branch_index[4], 2);
  EXPECT_EQ(s->child[2][1], 3);
  EXPECT_EQ(s->child[4][1], 5);
  // Tank volumes add up: 0.05 + 0.03 = 0.08 m3.
  EXPECT_DOUBLE_EQ(s->chss_volume, 0.08);
  // The smaller initial tank pressure starts the fill; one outer coefficient for every tank.
  EXPECT_EQ(s->elem[5].p, 10.0e6);
  EXPECT_EQ(s->elem[8].p, 10.0e6);
  // The outer coefficient is the id-10 value of 8.0 given to each tank.
  EXPECT_EQ(s->h_out_tank, 8.0);
  // With 8 elements, the initial tank-index placeholder is 8.
  EXPECT_EQ(s->max_tank_p_tank, 8);
}

// Sheets breaking the topology rules stop with a message naming the component.
TEST(FillRunSetup, TopologyErrorsNameTheComponent) {
  struct Case {
    const char* what;
    std::vector<Line> lines;
    const char* message;
  };
  std::vector<Case> cases;
  {
    // Tanks 4 and 5 fed by lines 2 and 3: tank 4 is not directly after its line.
    std::vector<Line> l;
    add_pipe(l, 1, 1, 0);
    add_fitting(l, 1, 2, 0, 2);
    add_pipe(l, 2, 3, 1);
    add_fitting(l, 2, 4, 1, 1);
    add_pipe(l, 3, 5, 1);
    add_fitting(l, 3, 6, 1, 1);
    add_tank(l, 4, 7, 2, 10.0, 1);
    add_tank(l, 5, 8, 3, 10.0, 2);
    cases.push_back(
        {"tank after another line", l,
         "sheet.csv: tank component 4 is fed by component 2 but must be numbered directly after its "
         "feeding line component"});
  }
  {
    std::vector<Line> l;
    add_pipe(l, 1, 1, 0);
    add_fitting(l, 1, 2, 0, 1);
    add_pipe(l, 2, 3, 3);
    add_fitting(l, 2, 4, 3, 1);
    add_pipe(l, 3, 5, 1);
    add_fitting(l, 3, 6, 1, 1);
    add_tank(l, 4, 7, 3, 10.0, 1);
    cases.push_back(
        {"parent above child", l,
         "sheet.csv: component 2 names component 3 as its parent: a parent must be numbered below its "
         "child"});
  }
  {
    std::vector<Line> l = one_tank_network();
    l[static_cast<std::size_t>(17)].children = 2.0;  // id-23 line of fitting 3
    ASSERT_EQ(l[17].id, 23);
    cases.push_back(
        {"child count", l,
         "sheet.csv: line component 1 has child_count 2 but 1 components name it as their parent"});
  }
  {
    std::vector<Line> l;
    // The station-fed component starts directly with its fitting and has no pipe.
    add_fitting(l, 1, 1, 0, 1);
    add_pipe(l, 2, 2, 1);
    add_fitting(l, 2, 3, 1, 1);
    add_tank(l, 3, 4, 2, 10.0, 1);
    cases.push_back(
        {"pipe-less station line", l,
         "sheet.csv: line component 1 has no pipe element before its end fitting; the line fed by "
         "the station needs one for its equivalent diameter"});
  }
  {
    std::vector<Line> l;
    add_pipe(l, 1, 1, 0);
    add_fitting(l, 1, 2, 0, 1);
    add_fitting(l, 2, 3, 1, 1);
    add_tank(l, 3, 4, 2, 10.0, 1);
    cases.push_back(
        {"pipe-less tank feed", l,
         "sheet.csv: line component 2 has no pipe element before its end fitting; a line that feeds "
         "a tank needs one for its equivalent diameter"});
  }
  {
    std::vector<Line> l = one_tank_network();
    for (Line& line : l) {
      if (line.comp == 2) line.parent = 0.0;
    }
    cases.push_back(
        {"no parent", l, "sheet.csv: component 2 names no valid parent component (column 9 = 0)"});
  }
  for (const Case& c : cases) {
    auto s = make_state(sheet_text(c.lines));
    // make_state leaves rho_ref unset, and setup divides tank density by it to get SOC.
    s->rho_ref = 40.0;
    EXPECT_EQ(error_of([&] { fill_run_setup(*s); }), c.message) << c.what;
  }
}

TEST(FillRunSetup, ScalarCodesAreChecked) {
  {
    auto s = make_state(sheet_text(one_tank_network(), Scalars().set(18, 7.0)));
    EXPECT_EQ(error_of([&] { fill_run_setup(*s); }),
              "sheet.csv:19: valve_model (row 18) must be 1, 2, 3 or 4, got 7");
  }
  {
    auto s = make_state(sheet_text(one_tank_network(), Scalars().set(13, 2.0)));
    EXPECT_EQ(error_of([&] { fill_run_setup(*s); }),
              "sheet.csv:14: initial_temp_rule (row 13) must be 0 or 1, got 2");
  }
  for (const double model : {1.0, 2.0, 3.0, 4.0}) {
    auto s = make_state(sheet_text(one_tank_network(), Scalars().set(18, model)));
    s->rho_ref = 40.0;
    EXPECT_NO_THROW(fill_run_setup(*s)) << model;
  }
}

TEST(FillRunSetup, ElementDataThatWouldDivideByZero) {
  {
    std::vector<Line> l = one_tank_network();
    for (Line& line : l) {
      // add_pipe gives element 4 an outer diameter of 0.012; setting it to its inner 0.008 leaves
      // a wall of zero thickness.
      if (line.elem == 4 && line.id == 4) line.value = 0.008;  // outer = inner diameter
    }
    auto s = make_state(sheet_text(l));
    EXPECT_EQ(
        error_of([&] { fill_run_setup(*s); }),
        "sheet.csv: element 4 (component 2): a pipe element needs an outer diameter (id 4) above its inner "
        "diameter, got 0.008");
  }
  {
    std::vector<Line> l = one_tank_network();
    for (Line& line : l) {
      // A zero tank volume is reported before it could divide mass into density.
      if (line.elem == 6 && line.id == 11) line.value = 0.0;
    }
    auto s = make_state(sheet_text(l));
    EXPECT_EQ(error_of([&] { fill_run_setup(*s); }),
              "sheet.csv: element 6 (component 3): a tank needs a volume (id 11) above 0 m3, got 0");
  }
}

// Setting up again after a run gives the same initial state; the pipe inner coefficient is kept.
TEST(FillRunSetup, RepeatedSetUpResetsTheRunButKeepsPipeCoefficients) {
  // The run uses 30 MPa/min, and the 600 steps that follow change the element states and set the
  // pipe's inner coefficient.
  auto s = make_run(sheet_text(one_tank_network(10.0)), 30.0);
  const ElementState fresh = s->elem[4];
  for (int i = 0; i < 600; ++i) network_step(*s);
  const double h_i = s->pipe_wall[1].h_i;
  EXPECT_GT(h_i, 0.0);
  fill_run_setup(*s);
  EXPECT_EQ(s->elem[4].p, fresh.p);
  EXPECT_EQ(s->elem[4].T, fresh.T);
  EXPECT_EQ(s->elem[4].m, fresh.m);
  // The flow and friction accumulators return to zero, while the pipe's h_i survives the new
  // setup.
  EXPECT_EQ(s->outflow[0], 0.0);
  EXPECT_EQ(s->mean_outflow[2], 0.0);
  EXPECT_EQ(s->friction_loss[0], 0.0);
  EXPECT_EQ(s->tank[1].wall[1], s->elem[6].T);
  EXPECT_EQ(s->pipe_wall[1].h_i, h_i);
}

}  // namespace
}  // namespace tavrin
