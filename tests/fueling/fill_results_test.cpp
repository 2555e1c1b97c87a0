// Result files and progress lines on constructed states: header and rows, output intervals, the
// mass-averaged temperature, the summary and the line record.
#include "fueling/fill_results.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/run_program.h"
#include "tests/support/split_text.h"
#include "tests/support/temp_dir.h"

namespace tavrin {
namespace {

namespace fs = std::filesystem;
// Offset to kelvin: the state holds kelvin temperatures, and the files print them back in degC, so
// 25.0 + kK appears as 25.000.
constexpr double kK = 273.15;

// Flushes, rewinds and reads the console file to EOF. Each call returns everything written since
// the start, not just the new text. Later writes append, because reading leaves the position at
// the end.
std::string console_text(std::FILE* f) {
  std::fflush(f);
  std::rewind(f);
  std::string text;
  int ch;
  while ((ch = std::fgetc(f)) != EOF) text += static_cast<char>(ch);
  return text;
}

// A state after a fill: two tanks (elements 5 and 9, display numbers 3 and 7) behind a
// receptacle (component 2, end fitting element 3), ambient 25 degC, precooling -40 degC,
// initial pressure 2 MPa, CHSS 117 L. The console goes to a temporary file.
class ResultsTest : public ::testing::Test {
 protected:
  // Index 0 of the tank arrays is unused; tanks are 1..ntanks. Elements 0..10 start at 2 MPa, 25
  // degC and SOC 5.5, and the tank walls at 30 degC. These are the values the initial row prints.
  void SetUp() override {
    dir_ = tmp_.path();
    s_ = std::make_unique<FillState>();
    FillState& s = *s_;
    // tmpfile gives a read/write file that disappears when TearDown closes it, so console_text can
    // read back what the code under test printed.
    console_ = std::tmpfile();
    s.console = console_;
    // Both prefixes end in a separator or "sum_", so each result file name is appended directly
    // and lands inside the temporary directory.
    s.config.series_prefix = dir_.string() + "/";
    s.config.summary_prefix = dir_.string() + "/sum_";
    s.sheet.ambient_temp = 25.0;
    s.sheet.initial_pressure = 2.0e6;
    s.sheet.nominal_end_pressure = 70.0;
    s.sheet.target_temp = 85.0;
    // Stored in kg/s; the summary prints it as 60.000 g/s.
    s.sheet.allowable_peak_flow = 0.06;
    s.sheet.hose_pressure_limit = 87.5;
    s.sheet.initial_temp_rule = 0.0;
    // The receptacle columns are read around the end fitting of this component. In the final row,
    // elements 3 and 4 average to 70.500 MPa and -15.000 degC.
    s.sheet.receptacle_component = 2;
    s.sheet.comp_last_elem[2] = 3;
    s.precool_temp = -40.0;
    s.chss_volume = 0.117;
    s.initial_gas_temp_c = 30.0;
    s.target_soc = 100.0;
    s.end_target = 99.9995;
    s.ntanks = 2;
    s.tank_elem[1] = 5;
    s.tank_elem[2] = 9;
    s.sheet.tank_numbers[1] = 3;
    s.sheet.tank_numbers[2] = 7;
    for (int e = 0; e <= 10; ++e) {
      s.elem[static_cast<std::size_t>(e)].p = 2.0e6;
      s.elem[static_cast<std::size_t>(e)].T = 25.0 + kK;
      s.elem[static_cast<std::size_t>(e)].SOC = 5.5;
    }
    for (int k = 1; k <= 2; ++k) s.tank[static_cast<std::size_t>(k)].wall.fill(30.0 + kK);
    s.aprr = 20.0;
    s.export_run = true;
    s.run_count = 4;
  }
  // Closes a series file left open by a test (the header test leaves it open). Tests that close or
  // abandon the file leave series_file null.
  void TearDown() override {
    if (s_->series_file != nullptr) std::fclose(s_->series_file);
    std::fclose(console_);
  }

  // The end state of the exporting run written by close_results.
  void final_state() {
    FillState& s = *s_;
    s.t = 187.56789;
    s.mean_outflow[0] = 0.0123456;
    s.station_p = 72.5e6;
    s.station_T = -38.5 + kK;
    // These two elements feed the receptacle columns of the final row: (71 + 70) / 2 = 70.500 MPa
    // and (-20 + -10) / 2 = -15.000 degC. Element 4 also gives tank 1's inlet columns (70.000,
    // -10.000).
    s.elem[3].p = 71.0e6;
    s.elem[4].p = 70.0e6;
    s.elem[3].T = -20.0 + kK;
    s.elem[4].T = -10.0 + kK;
    s.elem[4].SOC = 0.0;
    s.elem[5].p = 69.5e6;
    s.elem[5].T = 80.25 + kK;
    s.elem[5].SOC = 99.5;
    s.elem[8].p = 69.9e6;
    s.elem[8].T = 5.0 + kK;
    s.elem[9].p = 69.7e6;
    s.elem[9].T = 84.5 + kK;
    // Exceeds 100, yet prints as 100.000 with three decimals in both the final row and the
    // summary.
    s.elem[9].SOC = 100.0001;
    // Wall nodes 1, 50 and 150 appear in the rows as the liner surface, liner/CFRP boundary and
    // CFRP outer surface temperatures.
    s.tank[1].wall[1] = 60.0 + kK;
    s.tank[1].wall[50] = 45.0 + kK;
    s.tank[1].wall[150] = 26.0 + kK;
    s.tank[1].injector_velocity = 12.5;
    s.tank[2].wall[1] = 61.0 + kK;
    s.tank[2].wall[50] = 46.0 + kK;
    s.tank[2].wall[150] = 27.0 + kK;
    s.tank[2].injector_velocity = 11.25;
    // The final row's last column shows 17.500 from here, while the initial row shows aprr
    // (20.000).
    s.APRRoptimal = 17.5;
    s.APRRstandard = 21.25;
    s.APRRmfr = 17.5;
    s.APRRhosepress = 0.0;
    s.peak_station_flow = 0.05975;
    s.max_tank_p = 69.7e6;
    s.max_tank_p_tank = 7;
    s.max_tank_T = 84.5 + kK;
    s.max_tank_T_tank = 7;
    s.max_tank_soc = 100.0001;
    s.max_tank_soc_tank = 7;
    s.max_injector_velocity = 20.0;
    s.end_injector_velocity = 11.25;
    s.mean_injector_velocity = 9.75;
    s.fill_progress = 100.0001;
  }

  FillState& s() { return *s_; }
  // Name built from CHSS 0.117 m3 shown as 117.0 L, ambient 25.0 C, precooling -40.0 C and initial
  // pressure 2.0e6 Pa shown as 2.0 MPa.
  fs::path series_path() const { return dir_ / "CHSS117.0L_Tamb=25.0C_Tcool=-40.0C_Pini=2.0MPa.csv"; }

  TempDir tmp_;
  fs::path dir_;
  std::FILE* console_ = nullptr;
  std::unique_ptr<FillState> s_;
};

TEST(OutputInterval, ChosenFromThePreviousRunDuration) {
  struct Case {
    double duration;
    int interval;
  };
  // A duration exactly on a limit keeps the smaller interval. 3000 gives 1 but 3000.5 gives 2; the
  // same holds at 6000, 8000 and 10000. Beyond 10000 the interval is 5.
  for (const Case c :
       {Case{0.0, 1}, Case{200.0, 1}, Case{3000.0, 1}, Case{3000.5, 2}, Case{3500.0, 2}, Case{6000.0, 2},
        Case{6001.0, 3}, Case{8000.0, 3}, Case{8001.0, 4}, Case{10000.0, 4}, Case{10001.0, 5}}) {
    EXPECT_EQ(output_interval_for(c.duration), c.interval) << c.duration;
  }
}

TEST_F(ResultsTest, MassAveragedTemperatureOfTheSamples) {
  // The reset value 25.0 equals the ambient temperature of the sheet.
  mat_reset(s());
  EXPECT_EQ(s().mat, 25.0);
  // Each temperature is weighted by the mean of this flow and the previous one. The first weight
  // is 0.5 * (0 + 2) = 1, the second 0.5 * (2 + 4) = 3, so (1 * -30 + 3 * -35) / 4 = -33.75.
  mat_add_sample(s(), 2.0, -30.0);
  EXPECT_DOUBLE_EQ(s().mat, -30.0);
  mat_add_sample(s(), 4.0, -35.0);
  EXPECT_DOUBLE_EQ(s().mat, -33.75);
}

TEST_F(ResultsTest, MassAveragedTemperatureWithoutFlowKeepsItsValue) {
  mat_reset(s());
  // With the previous flow also 0, this sample weighs 0.5 * (0 + 0) = 0, and MAT keeps its reset
  // value instead of dividing by a zero weight.
  mat_add_sample(s(), 0.0, -40.0);
  EXPECT_EQ(s().mat, 25.0);
  mat_add_sample(s(), 2.0, -30.0);
  EXPECT_DOUBLE_EQ(s().mat, -30.0);
}

TEST_F(ResultsTest, HeaderAndInitialRowForTwoTanks) {
  open_time_series(s());
  ASSERT_NE(s().series_file, nullptr);
  std::fflush(s().series_file);
  const std::string text = read_file(series_path());
  const auto lines = split(text, '\n');
  ASSERT_GE(lines.size(), 3u);
  // The whole header, typos included, with the tank group once per tank and its display number.
  EXPECT_EQ(lines[0],
            "Time [s],Mass flow [g/s],Hose (breakaway) press [MPa],Hose (breakaway) temp [degC],MAT [degC],"
            "Receptacle press [MPa],Receptacle temp [degC],"
            "Vehicle tank #3 inlet press [MPa],Vehicle tank #3 inlet gas temp [degC],"
            "Vehicle tank #3 gas press [MPa],Vehicle tank #3 gas temp [degC],"
            "Vehicle tank #3 liner surface temp [degC],"
            "Vehicle tank #3 boundary temp between liner and CFRP [degC],"
            "Vehicle tank #3 CFRP outer surface temp [degC],Vehicle tank #3 SOC [-],"
            "Vehicle tank #3 inejector velocity [m/s],"
            "Vehicle tank #7 inlet press [MPa],Vehicle tank #7 inlet gas temp [degC],"
            "Vehicle tank #7 gas press [MPa],Vehicle tank #7 gas temp [degC],"
            "Vehicle tank #7 liner surface temp [degC],"
            "Vehicle tank #7 boundary temp between liner and CFRP [degC],"
            "Vehicle tank #7 CFRP outer surface temp [degC],Vehicle tank #7 SOC [-],"
            "Vehicle tank #7 inejector velocity [m/s],"
            "Ambient temp [degC],APRR[MPa/min]");
  const auto header = split(lines[0], ',');
  ASSERT_EQ(header.size(), 27u);
  EXPECT_EQ(header[0], "Time [s]");
  EXPECT_EQ(header[6], "Receptacle temp [degC]");
  EXPECT_EQ(header[7], "Vehicle tank #3 inlet press [MPa]");
  EXPECT_EQ(header[15], "Vehicle tank #3 inejector velocity [m/s]");
  EXPECT_EQ(header[16], "Vehicle tank #7 inlet press [MPa]");
  EXPECT_EQ(header[20], "Vehicle tank #7 liner surface temp [degC]");
  EXPECT_EQ(header[21], "Vehicle tank #7 boundary temp between liner and CFRP [degC]");
  EXPECT_EQ(header[25], "Ambient temp [degC]");
  EXPECT_EQ(header[26], "APRR[MPa/min]");
  // The gas temperature columns print 30.000, the initial gas temperature, while the inlet columns
  // show the elements' 25.000. Injector velocities start at 0.
  EXPECT_EQ(lines[1],
            "0,0.000,2.000,25.000,25.000,2.000,25.000,"
            "2.000,25.000,2.000,30.000,30.000,30.000,30.000,5.500,0.000,"
            "2.000,25.000,2.000,30.000,30.000,30.000,30.000,5.500,0.000,"
            "25.000,20.000");
  // Writing the initial row adds no MAT sample.
  EXPECT_EQ(s().mat, 25.0);
}

TEST_F(ResultsTest, SearchRunWritesNoFileAndPrintsProgressEverySecond) {
  s().export_run = false;
  s().prev_run_duration = 3500.0;
  open_time_series(s());
  EXPECT_EQ(s().series_file, nullptr);
  EXPECT_EQ(s().output_interval, 2);
  // A previous run of 3500 s gives interval 2. The first row is due at 2 s, the first progress
  // line at 1 s.
  EXPECT_EQ(s().next_row_time, 2.0);
  EXPECT_EQ(s().next_progress_time, 1.0);
  s().fill_progress = 49.99975;
  s().t = 0.99995;
  // 0.99995 is before the 1 s mark, so nothing is printed yet.
  output_step(s());
  EXPECT_EQ(console_text(console_), "");
  // Just past 1 s a line prints, and 49.99975 rounds to 50.00. At 2.5 s the next line prints, and
  // the progress time moves on by one second to 3.
  s().t = 1.00000000001;
  output_step(s());
  s().t = 2.5;
  output_step(s());
  EXPECT_EQ(console_text(console_),
            "\r******************* Iteration #4: 50.00 % (fueling time:  1.00 s) *******************"
            "\r******************* Iteration #4: 50.00 % (fueling time:  2.50 s) *******************");
  EXPECT_EQ(s().next_progress_time, 3.0);
  EXPECT_EQ(s().next_row_time, 4.0);  // row times advance in every run
  EXPECT_TRUE(fs::is_empty(dir_));
}

// Rows at the output interval, the final row, the summary and the line record of an exporting
// run whose previous run lasted 3500 s (a row every 2 s).
TEST_F(ResultsTest, ExportingRunWritesRowsSummaryAndRecord) {
  s().prev_run_duration = 3500.0;
  open_time_series(s());
  s().mean_outflow[0] = 0.002;
  s().station_T = -30.0 + kK;
  s().station_p = 4.0e6;
  s().APRRoptimal = 17.5;
  // 1.00005 and 1.99995 come before the 2 s row time. 2.00005 writes a row whose time column shows
  // the scheduled 2, not t.
  for (const double t : {1.00005, 1.99995, 2.00005}) {
    s().t = t;
    output_step(s());
  }
  s().mean_outflow[0] = 0.004;
  s().station_T = -35.0 + kK;
  s().t = 4.00002;
  output_step(s());
  // Samples come only from the two rows: (0.001 * -30 + 0.003 * -35) / 0.004 = -33.75.
  EXPECT_DOUBLE_EQ(s().mat, -33.75);
  final_state();
  close_results(s());
  EXPECT_TRUE(s().search_done);
  EXPECT_EQ(s().series_file, nullptr);

  const auto lines = split(read_file(series_path()), '\n');
  // The row at t = 1.99995 never appears, and split leaves one empty piece after the final
  // newline.
  ASSERT_EQ(lines.size(), 6u);  // header, t = 0, 2, 4, final, and the empty text after the last line end
  // 0.002 kg/s is 2.000 g/s, the station is at 4 MPa and -30 degC, and MAT is -30 after a single
  // sample.
  EXPECT_EQ(lines[2].substr(0, 40), "2,2.000,4.000,-30.000,-30.000,2.000,25.0");
  EXPECT_EQ(lines[3].substr(0, 22), "4,4.000,4.000,-35.000,");
  // The final row prints t to three decimals (187.568). 0.0123456 kg/s becomes 12.346 g/s, and MAT
  // -36.939 includes the final sample.
  EXPECT_EQ(lines[4],
            "187.568,12.346,72.500,-38.500,-36.939,70.500,-15.000,"
            "70.000,-10.000,69.500,80.250,60.000,45.000,26.000,99.500,12.500,"
            "69.900,5.000,69.700,84.500,61.000,46.000,27.000,100.000,11.250,"
            "25.000,17.500");
  EXPECT_EQ(lines[5], "");
  for (std::size_t i = 1; i <= 4; ++i) EXPECT_EQ(split(lines[i], ',').size(), 27u) << i;

  // MAT after the final sample (0.0123456 kg/s at -38.5 degC).
  const double w1 = 0.5 * (0.0 + 0.002), w2 = 0.5 * (0.002 + 0.004), w3 = 0.5 * (0.004 + 0.0123456);
  // The same trapezoid weights as the mat_add_sample test, extended by the final state's flow and
  // hose temperature.
  const double mat = (w1 * -30.0 + w2 * -35.0 + w3 * -38.5) / (w1 + w2 + w3);
  EXPECT_NEAR(s().mat, mat, 1e-12);

  // Peak flow 0.05975 kg/s prints as 59.750 g/s. Maximum lines carry the display number 7 of the
  // tank that holds them; the time-average line carries Tank #3.
  const std::string expected_summary =
      "Note:\n"
      "APRRoptimal is the pressure ramp rate that is the minimum value among APRRstandard and APRRmfr and "
      "APRRhosepress.\n"
      "APRRstandard is the pressure ramp rate where both ending vehicle tank gas temperature and SOC meet "
      "the "
      "user defined target values.\n"
      "APRRmfr is the pressure ramp rate where the simulated maximum mass flow rate reaches the upper limit "
      "set "
      "by the user as well as the ending SOC ends in the user defined target value.\n"
      "APRRhosepress is the pressure ramp rate where the ending SOC ends in the user defined target value at "
      "the "
      "same time the hose pressure attains the upper limit set by the user.\n\n"
      "Simulation results\n"
      "t-final [s], 233.143\n"
      "APRRoptimal [MPa/min], 17.500\n"
      "APRRstandard [MPa/min], 21.250\n"
      "APRRmfr [MPa/min], 17.500\n"
      "APRRhosepress [MPa/min], 0.000\n"
      "Peak mass flow rate [g/s], 59.750\n"
      "Ending hose press [MPa], 72.500\n"
      "Maximum gas press [MPa], 69.700, Tank #7\n"
      "Maximum gas temp [degC], 84.500, Tank #7\n"
      "Maximum SOC [-], 100.000, Tank #7\n"
      "MAT [degC], -36.939\n"
      "Maximum inejctor velocity [m/s], 20.000\n"
      "Ending inejctor velocity [m/s], 11.250\n"
      "Time-average inejctor velocity [m/s], 9.750, Tank #3\n\n\n"
      "User input\n"
      "Ambient temp [degC], 25.000\n"
      "CHSS [L], 117.000\n"
      "Initial gas press [MPa], 2.000\n"
      "Initial gas temp [degC], 30.000\n"
      "Target temp [degC], 85.000\n"
      "Target SOC [-], 100.000\n"
      "Allowable peak mass flow rate [g/s], 60.000\n"
      "Upper limit of hose pressure [MPa], 87.500\n";
  EXPECT_EQ(read_file(dir_ / "sum_t-final_CHSS117.0L_Tamb=25.0C_Tcool=-40.0C_Pini=2.0MPa.csv"),
            expected_summary);
  // Tab-separated: CHSS litres, ambient, t-final, MAT and initial pressure in MPa, then the
  // trailing field.
  EXPECT_EQ(read_file(dir_ / "sum___t-final_CHSS117.0L_Tamb=25.0C_Tcool=-40.0C_Pini=2.0MPa.dat"),
            "117.0\t25.00\t233.143\t-36.939\t2.0\t0\n");
  // The last line repeats the nominal end pressure, the initial pressure and t-final.
  EXPECT_EQ(console_text(console_),
            "\r******************* Exporting data:  0.00 % *******************"
            "\r******************* Exporting data:  0.00 % *******************"
            "\r******************* Exporting data: 100.0 % *******************"
            "70.000  2.000  233.143\n");
}

TEST_F(ResultsTest, SingleTankSummaryHasNoTankSuffix) {
  s().ntanks = 1;
  open_time_series(s());
  final_state();
  close_results(s());
  const std::string summary =
      read_file(dir_ / "sum_t-final_CHSS117.0L_Tamb=25.0C_Tcool=-40.0C_Pini=2.0MPa.csv");
  EXPECT_NE(summary.find("Maximum gas press [MPa], 69.700\nMaximum gas temp [degC], 84.500\n"
                         "Maximum SOC [-], 100.000\n"),
            std::string::npos);
  EXPECT_NE(summary.find("Time-average inejctor velocity [m/s], 9.750\n\n\nUser input\n"), std::string::npos);
  EXPECT_EQ(summary.find("Tank #"), std::string::npos);
  const auto header = split(split(read_file(series_path()), '\n')[0], ',');
  // Columns: 7 common + 9 per tank + 2 trailing = 18 for one tank; with two tanks, 7 + 18 + 2 =
  // 27.
  EXPECT_EQ(header.size(), 18u);
}

TEST_F(ResultsTest, SearchRunCloseWritesNothing) {
  s().export_run = false;
  open_time_series(s());
  final_state();
  close_results(s());
  // Only an exporting run marks the search done on close.
  EXPECT_FALSE(s().search_done);
  EXPECT_TRUE(fs::is_empty(dir_));
}

TEST_F(ResultsTest, UncreatableTimeSeriesStopsNamingThePath) {
  // The subdirectory does not exist, so the file cannot be opened. The message is the full path
  // followed by the system's error text.
  s().config.series_prefix = (dir_ / "missing" / "").string();
  try {
    open_time_series(s());
    FAIL() << "expected RunStop";
  } catch (const RunStop& e) {
    const std::string expected =
        (dir_ / "missing" / "CHSS117.0L_Tamb=25.0C_Tcool=-40.0C_Pini=2.0MPa.csv").string() +
        ": cannot create the result file (No such file or directory)";
    EXPECT_EQ(std::string(e.what()), expected);
  }
}

TEST_F(ResultsTest, UncreatableSummaryRemovesTheTimeSeries) {
  s().config.summary_prefix = (dir_ / "missing" / "").string();
  open_time_series(s());
  final_state();
  // The failure on the summary also deletes the time series already written, so the directory ends
  // up empty.
  EXPECT_THROW(close_results(s()), RunStop);
  EXPECT_FALSE(fs::exists(series_path()));
  EXPECT_TRUE(fs::is_empty(dir_));
}

TEST_F(ResultsTest, AbandonedTimeSeriesIsRemoved) {
  open_time_series(s());
  ASSERT_TRUE(fs::exists(series_path()));
  // Closes the open series file and deletes it from disk.
  abandon_time_series(s());
  EXPECT_EQ(s().series_file, nullptr);
  EXPECT_FALSE(fs::exists(series_path()));
}

}  // namespace
}  // namespace tavrin
