/*
 * Tests how the defueling sheet is read: the scalar rows 20 to 24, the tank and pipe component
 * lines, the element numbering and the text of each input error. `two_tank_sheet` gives a valid
 * two-tank network that most tests change row by row. `sheet_error_of` builds a state from a sheet
 * and returns the message of the input error that building raises, so each bad sheet is checked
 * against its exact message.
 */
#include "defueling/defueling_sheet.h"

#include <gtest/gtest.h>

#include <sstream>

#include "common/input_error.h"
#include "defueling_fixture.h"
#include "tests/support/input_error_of.h"

namespace tavrin {
namespace {

// Two tanks: component 3 (element 5, 35 MPa, 20 degC) and component 5 (element 8, 50 MPa, 10 degC).
test::SheetBuilder two_tank_sheet() {
  test::SheetBuilder b;
  // Row 20 is the ambient temperature and row 21 = 0 selects ramp-rate control at row 22's 1.5
  // MPa/min. Row 23 = 3.0005 lies within 0.001 of 3, so it reads as stop code 3, and row 24 is the
  // end value.
  b.scalar(20, 15.0).scalar(21, 0.0).scalar(22, 1.5).scalar(23, 3.0005).scalar(24, 10.0);
  // Elements are numbered across components in order: pipe 1 takes element 1 and fitting 2, pipe 2
  // takes 3 and 4, and the first tank takes 5. Pipe 4 then takes 6 and 7, and the second tank
  // takes 8, for 8 elements in all.
  b.pipe(1, 1, 0.005, 0.00635, 0.5).fitting(1, 2);
  b.pipe(2, 3, 0.005, 0.00635, 0.5).fitting(2, 4);
  // The fifth argument becomes the tank number, as the test below reads back 3 and 7.
  b.tank(3, 5, 35.0, 20.0, 3, 0.029, 6.0);
  b.pipe(4, 6, 0.005, 0.00635, 0.5).fitting(4, 7);
  b.tank(5, 8, 50.0, 10.0, 7, 0.029, 8.0);
  return b;
}

std::string sheet_error_of(const test::SheetBuilder& b) {
  return input_error_of([&] { test::make_state(b); });
}

// Under flow control the ramp rate is stored as -1, the mirror of the ramp-control case. A row 23
// of 2.5 is not within 0.001 of any code, so it gives stop code 0.
TEST(DefuelingSheet, ScalarsOfRows20To24) {
  auto s = test::make_state(two_tank_sheet());
  EXPECT_EQ(s->in.ambient_temp_c, 15.0);
  EXPECT_FALSE(s->in.flow_control);
  EXPECT_EQ(s->in.ramp_rate, 1.5);
  EXPECT_EQ(s->in.flow_target, -1.0);
  EXPECT_EQ(s->in.stop_code, 3);
  EXPECT_EQ(s->in.end_value, 10.0);

  auto f = test::make_state(two_tank_sheet().scalar(21, 1.0).scalar(22, 4.0).scalar(23, 2.5));
  EXPECT_TRUE(f->in.flow_control);
  EXPECT_EQ(f->in.flow_target, 4.0);
  EXPECT_EQ(f->in.ramp_rate, -1.0);
  EXPECT_EQ(f->in.stop_code, 0);
}

// The temperatures convert as 20 °C + 273.15 = 293.15 K and 10 °C to 283.15 K. The tank pressures
// are 35 and 50 MPa, and the smaller one, 35e6 Pa, is kept.
TEST(DefuelingSheet, TanksInitialTemperaturesNumbersAndPressure) {
  auto s = test::make_state(two_tank_sheet());
  EXPECT_EQ(s->n_elements, 8);
  ASSERT_EQ(s->n_tanks, 2);
  EXPECT_EQ(s->tank_elem[1], 5);
  EXPECT_EQ(s->tank_elem[2], 8);
  EXPECT_EQ(s->tank_numbers[1], 3);
  EXPECT_EQ(s->tank_numbers[2], 7);
  // id-1 rows in file order, in K.
  ASSERT_EQ(s->in.n_initial_tank_temps, 2);
  EXPECT_DOUBLE_EQ(s->in.initial_tank_temps[1], 293.15);
  EXPECT_DOUBLE_EQ(s->in.initial_tank_temps[2], 283.15);
  // The smallest id-2 pressure starts every tank and pipe element.
  EXPECT_EQ(s->in.initial_pressure, 35.0e6);
}

TEST(DefuelingSheet, TankNumbersAreNotPreset) {
  // Without id-100 lines every tank is shown as number 0.
  test::SheetBuilder b;
  b.scalar(20, 25.0).scalar(21, 1.0).scalar(22, 2.0);
  b.pipe(1, 1, 0.005, 0.00635, 0.5).fitting(1, 2);
  b.pipe(2, 3, 0.005, 0.00635, 0.5).fitting(2, 4);
  // Each raw line gives a value, then its id, component and element. Here one tank at element 5 of
  // component 3 is made of id 2 at 70, id 1 at 25 °C, id 70 and id 11 at 0.029.
  b.line(70, 2, 3, 5).line(25, 1, 3, 5).line(1, 70, 3, 5).line(0.029, 11, 3, 5);
  auto s = test::make_state(b);
  ASSERT_EQ(s->n_tanks, 1);
  EXPECT_EQ(s->tank_numbers[1], 0);
}

TEST(DefuelingSheet, RowsOneToNineteenHaveNoEffect) {
  test::SheetBuilder changed = two_tank_sheet();
  // Each of rows 1 to 19 gets a distinct value far from the defaults; none of these may reach a
  // parsed scalar or the parameter table.
  for (int row = 1; row <= 19; ++row) changed.scalar(row, 1000.0 + row);
  auto a = test::make_state(two_tank_sheet());
  auto b = test::make_state(changed);
  EXPECT_EQ(a->in.ambient_temp_c, b->in.ambient_temp_c);
  EXPECT_EQ(a->in.flow_control, b->in.flow_control);
  EXPECT_EQ(a->in.ramp_rate, b->in.ramp_rate);
  EXPECT_EQ(a->in.flow_target, b->in.flow_target);
  EXPECT_EQ(a->in.stop_code, b->in.stop_code);
  EXPECT_EQ(a->in.end_value, b->in.end_value);
  EXPECT_EQ(a->in.initial_pressure, b->in.initial_pressure);
  EXPECT_EQ(a->in.initial_tank_temps, b->in.initial_tank_temps);
  EXPECT_EQ(a->sheet.param_table, b->sheet.param_table);
}

TEST(DefuelingSheet, InputErrorsNameTheFileAndWhatIsWrong) {
  // Flow control with a flow target of 0 g/s can never meet it (row 22 is file line 23).
  EXPECT_EQ(sheet_error_of(two_tank_sheet().scalar(21, 1.0).scalar(22, 0.0)),
            "sheet.csv:23: flow target 0 g/s under flow control; it must be above 0");

  // This sheet has a tank but leaves out the id-1 line with its initial temperature.
  test::SheetBuilder no_temp;
  no_temp.scalar(20, 25.0).scalar(21, 1.0).scalar(22, 2.0);
  no_temp.pipe(1, 1, 0.005, 0.00635, 0.5).fitting(1, 2);
  no_temp.pipe(2, 3, 0.005, 0.00635, 0.5).fitting(2, 4);
  no_temp.line(70, 2, 3, 5).line(1, 70, 3, 5).line(0.029, 11, 3, 5);
  EXPECT_EQ(sheet_error_of(no_temp), "sheet.csv: 1 tanks but 0 initial tank temperatures (id 1, row 24 on)");

  // Only one pipe, on elements 1 and 2, is present, so no element is marked id 70.
  test::SheetBuilder no_tank;
  no_tank.scalar(20, 25.0).scalar(21, 0.0).scalar(22, 2.0);
  no_tank.pipe(1, 1, 0.005, 0.00635, 0.5).fitting(1, 2);
  EXPECT_EQ(sheet_error_of(no_tank), "sheet.csv: no tank element (id 70) among elements 1..2");

  // A tank component (id 2) whose element is not marked as a tank (no id 70).
  test::SheetBuilder unmarked;
  unmarked.scalar(20, 25.0).scalar(21, 0.0).scalar(22, 2.0);
  unmarked.pipe(1, 1, 0.005, 0.00635, 0.5).fitting(1, 2);
  unmarked.tank(2, 3, 70.0, 25.0, 1, 0.029, 6.0);
  // These raw lines add a second id-2 component at element 4 without an id-70 line. That gives 2
  // tank components against the single tank element that `tank()` marks.
  unmarked.line(50, 2, 3, 4).line(25, 1, 3, 4).line(0.029, 11, 3, 4);
  EXPECT_EQ(sheet_error_of(unmarked),
            "sheet.csv: 2 tank components (id 2) but 1 tank elements (id 70) among elements "
            "1..4; each tank component needs one tank element");

  // Component 1 without an end fitting leaves the line component 2 without elements.
  test::SheetBuilder no_fitting;
  no_fitting.scalar(20, 25.0).scalar(21, 0.0).scalar(22, 2.0);
  no_fitting.pipe(1, 1, 0.005, 0.00635, 0.5);
  no_fitting.pipe(2, 2, 0.005, 0.00635, 0.5).fitting(2, 3);
  no_fitting.tank(3, 4, 70.0, 25.0, 1, 0.029, 6.0);
  EXPECT_EQ(sheet_error_of(no_fitting),
            "sheet.csv: component 2 has no first element: component 1 has no end fitting line "
            "(id 23, 24, 27 or 28)");

  // More elements than a defueling run holds.
  test::SheetBuilder big;
  // The fitting ends at element 199, which puts the tank at element 200, one past the limit.
  big.scalar(20, 25.0).scalar(21, 0.0).scalar(22, 2.0);
  big.pipe(1, 1, 0.005, 0.00635, 0.5).fitting(1, 199);
  big.tank(2, 200, 70.0, 25.0, 1, 0.029, 6.0);
  EXPECT_EQ(sheet_error_of(big),
            "sheet.csv: the sheet describes 200 elements; a defueling run holds at most 199");
}

}  // namespace
}  // namespace tavrin
