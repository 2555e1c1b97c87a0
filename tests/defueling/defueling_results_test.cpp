/*
 * Checks the exact text that the result writers produce for a two-tank run whose tanks carry the
 * shown numbers 3 and 7. Each test reads a sheet through the fixture and runs defueling_setup. It
 * then captures one writer's output with written, which hands the writer a file in a temporary
 * folder and reads the file back. The header, the first row built from the initial states, and a
 * later row with its progress line are each compared against fixed strings.
 */
#include "defueling/defueling_results.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "defueling/defueling_run.h"
#include "defueling_fixture.h"

namespace tavrin {
namespace {

// Text a writer produces.
template <class Writer>
std::string written(const DefuelingState& s, Writer write) {
  test::TempDir dir;
  const std::string path = dir.file("out.txt");
  std::FILE* f = std::fopen(path.c_str(), "w");
  write(f, s);
  // Closing flushes the stdio buffer, so read_file sees all the text.
  std::fclose(f);
  return test::read_file(path);
}

// Ambient 20 degC, ramp-rate control at 2 MPa/min, end value 10; both tanks start at 70 MPa, tank
// 3 at 25 degC and tank 7 at 15 degC.
test::SheetBuilder tanks_3_and_7() {
  test::SheetBuilder b;
  b.scalar(20, 20.0).scalar(21, 0.0).scalar(22, 2.0).scalar(24, 10.0);
  b.pipe(1, 1, 0.005, 0.00635, 0.5).fitting(1, 2);
  b.pipe(2, 3, 0.005, 0.00635, 0.5).fitting(2, 4);
  b.tank(3, 5, 70.0, 25.0, 3, 0.029, 6.0);
  b.pipe(4, 6, 0.005, 0.00635, 0.5).fitting(4, 7);
  b.tank(5, 8, 70.0, 15.0, 7, 0.029, 6.0);
  return b;
}

std::string group(int n) {
  const std::string d = std::to_string(n);
  return ",Regulator inlet press for tank " + d + " [MPa],Regulator inlet temp for tank " + d +
         " [degC],Vehicle tank #" + d + " gas press [MPa],Vehicle tank #" + d +
         " gas temp [degC],Vehicle tank #" + d + " liner surface temp [degC],Vehicle tank #" + d +
         " boundary temp between liner and CFRP [degC],Vehicle tank #" + d +
         " CFRP outer surface temp [degC],Vehicle tank #" + d + " SOC [-]";
}

TEST(DefuelingResults, HeaderCarriesEachTanksShownNumber) {
  auto s = test::make_state(tanks_3_and_7());
  defueling_setup(*s);
  EXPECT_EQ(written(*s, write_result_header),
            "Time [s],Mass flow [g/s],Regulator outlet press [MPa],Regulator outlet temp [degC]" + group(3) +
                group(7) + ",Ambient temp [degC]\n");
}

TEST(DefuelingResults, FirstRowFromTheInitialStates) {
  auto s = test::make_state(tanks_3_and_7());
  defueling_setup(*s);
  // SOC is taken from the state, so the expected row does not fix its value.
  char soc1[32], soc2[32];
  std::snprintf(soc1, sizeof soc1, "%.3f", s->tank[1].soc);
  std::snprintf(soc2, sizeof soc2, "%.3f", s->tank[2].soc);
  EXPECT_EQ(written(*s, write_first_row),
            std::string("0,0.000,70.000,20.000,70.000,20.000,70.000,25.000,25.000,25.000,25.000,") + soc1 +
                ",70.000,20.000,70.000,15.000,15.000,15.000,15.000," + soc2 + ",20.000\n");
}

TEST(DefuelingResults, FurtherRowsShowTheScheduledTimeAndTheFlowInExponentForm) {
  auto s = test::make_state(tanks_3_and_7());
  defueling_setup(*s);
  // The row shows next_output (10) rather than t, and 0.0012345678 kg/s as 1.23457e+00 g/s; the
  // progress line shows t as 7.
  s->t = 7.35;
  s->next_output = 10.0;
  s->avg_flow = 0.0012345678;  // kg/s
  s->p_reg = 61.23456e6;
  DefuelTank& t1 = s->tank[1];
  t1.p = s->p_reg;
  t1.T = 273.15 + 12.3456;
  t1.soc = 87.65432;
  t1.reg_inlet_p = s->p_reg;
  t1.reg_inlet_T = 273.15 + 19.5;
  // Wall nodes 1, 50 and 150 fill the liner surface, liner-CFRP boundary and outer surface
  // columns.
  s->tank_wall[1][1] = 273.15 + 21.0;
  s->tank_wall[1][50] = 273.15 + 22.0;
  s->tank_wall[1][150] = 273.15 + 23.0;
  const std::string row = written(*s, write_result_row);
  // Tank 7 is untouched, so the row is cut at its first 70.000 column.
  EXPECT_EQ(row.substr(0, row.find(",70.000")),
            "10,1.23457e+00,61.235,20.000,61.235,19.500,61.235,12.346,21.000,22.000,23.000,87.654");
  EXPECT_EQ(written(*s, write_progress_line),
            "Time=7 [s]  Veh tank #1 press=61.23 MPa  Veh tank #1 temp=12.35 C\n");
}

}  // namespace
}  // namespace tavrin
