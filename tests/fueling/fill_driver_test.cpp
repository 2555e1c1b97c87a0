// Program driver: start-up and status file sequence, the sweep loop, the per-point reset and the
// status screen. A fake fill run stands in for the real one.
#include "fueling/fill_driver.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "fueling/fill_state.h"
#include "fueling/result_files.h"
#include "tests/fueling/fill_fixture.h"

namespace tavrin {
namespace {

using namespace testing_support;

// What the fake fill runs saw.
struct Record {
  std::vector<double> precool;
  std::vector<double> aprr;
  std::vector<int> run_count;
  std::vector<std::string> status;
  std::string status_path;
};
Record g_record;

void record_run(FillState& s) {
  g_record.precool.push_back(s.precool_temp);
  g_record.aprr.push_back(s.aprr);
  g_record.run_count.push_back(s.run_count);
  if (!g_record.status_path.empty()) g_record.status.push_back(read_file(g_record.status_path));
}

// Accepts at once: the search is finished and the exporting run is done.
void fake_fill_run(FillState& s) {
  record_run(s);
  s.search_stage = SearchStage::kFinished;
  s.search_done = true;
}

// Three runs per point: the APRRstandard stage, then APRRmfr (APRRstandard found), then finished
// with the exporting run. Sets the search memory and the start of the next point as the search
// would.
void staged_fill_run(FillState& s) {
  record_run(s);
  if (s.run_count == 1) {
    s.aprr_prev = 20.0;
    s.resid_prev_std = -3.0;
    s.aprr = 10.5;
  } else if (s.run_count == 2) {
    s.APRRstandard = 10.5;
    s.search_stage = SearchStage::kAprrMfr;
  } else {
    s.APRRmfr = 9.25;
    s.search_stage = SearchStage::kFinished;
    s.aprr_start = s.APRRstandard;
    s.search_done = true;
  }
}

// The search of the point at -40 degC ends without an answer in the APRRhosepress stage on its
// second run; the other points finish at once.
void unanswered_fill_run(FillState& s) {
  record_run(s);
  if (s.precool_temp > -39.0 || s.run_count == 1) {
    s.APRRstandard = 12.5;
    s.search_stage = s.precool_temp > -39.0 ? SearchStage::kFinished : SearchStage::kAprrHosePress;
    s.search_done = s.precool_temp > -39.0;
    return;
  }
  s.point_unanswered = true;
  std::snprintf(s.point_message.data(), s.point_message.size(), "no answer at %.1f", s.precool_temp);
}

std::string console_text(std::FILE* f) {
  std::fflush(f);
  std::rewind(f);
  std::string text;
  char buf[512];
  size_t n = 0;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
  return text;
}

class SweepTest : public ::testing::Test {
 protected:
  std::unique_ptr<FillState> s = std::make_unique<FillState>();
  std::FILE* console = std::tmpfile();
  void SetUp() override {
    g_record = Record{};
    s->console = console;
    s->sheet.ambient_temp = 25.0;
    s->sheet.initial_pressure = 2.0e6;
    s->sheet.aprr_lower_bound = 1.0;
    s->aprr_start = 20.0;
  }
  void TearDown() override { std::fclose(console); }
  void sweep(double start, double end, double step) {
    s->sheet.sweep_start = start;
    s->sheet.sweep_end = end;
    s->sheet.sweep_step = step;
    s->precool_temp = start;
    run_sweep(*s, fake_fill_run);
  }
};

TEST_F(SweepTest, SweepPointsIncludeTheEndWithinTolerance) {
  struct Case {
    double start, end, step;
    std::vector<double> points;
  };
  const Case cases[] = {
      {10.0, 10.0, 5.0, {10.0}},
      {-40.0, -20.0, 10.0, {-40.0, -30.0, -20.0}},
      {-40.0, -20.05, 10.0, {-40.0, -30.0, -20.0}},
      {-40.0, -20.2, 10.0, {-40.0, -30.0}},
      {-19.85, -20.0, 10.0, {}},
      {-19.95, -20.0, 10.0, {-19.95}},
  };
  for (const Case& c : cases) {
    g_record = Record{};
    sweep(c.start, c.end, c.step);
    EXPECT_EQ(g_record.precool, c.points) << c.start << " to " << c.end;
  }
}

TEST_F(SweepTest, NonPositiveStepIsRejectedOnlyWhenTheSweepRuns) {
  s->config.sheet_path = "sheet.csv";
  for (const double step : {0.0, -5.0}) {
    EXPECT_EQ(
        error_of([&] { sweep(-40.0, -20.0, step); }),
        step == 0.0
            ? "sheet.csv: sweep_step (row 9) must be greater than 0 for a sweep from -40 to -20 degC, got 0"
            : "sheet.csv: sweep_step (row 9) must be greater than 0 for a sweep from -40 to -20 degC, got "
              "-5");
  }
  EXPECT_TRUE(g_record.precool.empty());
  // No point to run: the step does not matter.
  EXPECT_NO_THROW(sweep(0.0, -20.0, 0.0));
}

TEST_F(SweepTest, EachPointResetsTheSearchButKeepsItsMemory) {
  s->sheet.sweep_start = -40.0;
  s->sheet.sweep_end = -30.0;
  s->sheet.sweep_step = 10.0;
  s->precool_temp = -40.0;
  s->APRRoptimal = 5.0;  // left from before: reset at the first point
  s->search_iter = 4;
  run_sweep(*s, staged_fill_run);
  EXPECT_EQ(g_record.precool, (std::vector<double>{-40, -40, -40, -30, -30, -30}));
  EXPECT_EQ(g_record.run_count, (std::vector<int>{1, 2, 3, 1, 2, 3}));
  // The second point starts at the first point's APRRstandard.
  EXPECT_EQ(g_record.aprr, (std::vector<double>{20.0, 10.5, 10.5, 10.5, 10.5, 10.5}));
  EXPECT_EQ(s->aprr_prev, 20.0);
  EXPECT_EQ(s->resid_prev_std, -3.0);
  EXPECT_EQ(s->aprr_floor, 1.0);
  EXPECT_EQ(s->aprr_accepted, 1.0);
}

TEST_F(SweepTest, StatusScreensOfAPoint) {
  s->sheet.sweep_start = -40.0;
  s->sheet.sweep_end = -40.0;
  s->sheet.sweep_step = 10.0;
  s->precool_temp = -40.0;
  run_sweep(*s, staged_fill_run);
  // Initial form, no redraw after the APRRstandard run, the APRRmfr form after the second run, the
  // finished form after the third. Output to a file carries no clear-screen sequence.
  const std::string head = "Tamb: 25.0 C\nTprecool: -40.0 C\nPini: 2.0 MPa\n\n";
  const std::string expected =
      head + "APRRstandard: -- MPa/min\nAPRRmfr: -- MPa/min\nAPRRhosepress: -- MPa/min\n\n" + head +
      "APRRstandard: 10.500 MPa/min\nAPRRmfr: -- MPa/min\nAPRRhosepress: -- MPa/min\n\n" + head +
      "APRRstandard: 10.500 MPa/min\nAPRRmfr: 9.250 MPa/min\n"
      "APRRhosepress: APRRhosepress is higher than APRRstandard\n\n";
  EXPECT_EQ(console_text(console), expected);
}

TEST_F(SweepTest, StageScreensForSkippedLimits) {
  s->precool_temp = 10.0;
  s->APRRstandard = 17.125;
  s->APRRmfr = 0.0;
  s->APRRhosepress = 0.0;
  print_status_screen(*s, SearchStage::kAprrHosePress);
  print_status_screen(*s, SearchStage::kFinished);
  s->APRRhosepress = 12.0;
  print_status_screen(*s, SearchStage::kFinished);
  const std::string head = "Tamb: 25.0 C\nTprecool: 10.0 C\nPini: 2.0 MPa\n\nAPRRstandard: 17.125 MPa/min\n";
  EXPECT_EQ(console_text(console),
            head + "APRRmfr: APRRmfr is higher than APRRstandard\nAPRRhosepress: -- MPa/min\n\n" + head +
                "APRRmfr: APRRmfr is higher than APRRstandard\n"
                "APRRhosepress: APRRhosepress is higher than APRRstandard\n\n" +
                head + "APRRmfr: APRRmfr is higher than APRRstandard\nAPRRhosepress: 12.000 MPa/min\n\n");
}

// A point without an answer: its screen shows "--" for the stage without an answer, its message
// goes to the error stream, its old result files are removed, and the sweep goes on.
TEST_F(SweepTest, PointWithoutAnAnswerEndsAndTheSweepGoesOn) {
  TempDir dir;
  std::FILE* errors = std::tmpfile();
  s->errors = errors;
  s->config.series_prefix = dir.prefix();
  s->config.summary_prefix = dir.prefix();
  s->chss_volume = 0.05;
  s->sheet.initial_pressure = 2.0e6;
  s->precool_temp = -40.0;
  const std::string old_files[] = {result_file_name(*s, ResultFile::kTimeSeries),
                                   result_file_name(*s, ResultFile::kSummary),
                                   result_file_name(*s, ResultFile::kLineRecord)};
  for (const std::string& f : old_files) write_file(f, "from an earlier run\n");
  s->sheet.sweep_start = -40.0;
  s->sheet.sweep_end = -30.0;
  s->sheet.sweep_step = 10.0;
  run_sweep(*s, unanswered_fill_run);
  EXPECT_EQ(g_record.precool, (std::vector<double>{-40, -40, -30}));
  EXPECT_EQ(s->unanswered_points, 1);
  EXPECT_EQ(console_text(errors), "no answer at -40.0\n");
  for (const std::string& f : old_files) EXPECT_FALSE(std::filesystem::exists(f)) << f;
  const std::string head = "Tamb: 25.0 C\nTprecool: -40.0 C\nPini: 2.0 MPa\n\n";
  const std::string screen2 = head +
                              "APRRstandard: 12.500 MPa/min\nAPRRmfr: APRRmfr is higher than APRRstandard\n"
                              "APRRhosepress: -- MPa/min\n\n";
  EXPECT_NE(console_text(console).find(screen2 + "\n" + screen2 + "Tamb: 25.0 C\nTprecool: -30.0 C\n"),
            std::string::npos)
      << console_text(console);
  std::fclose(errors);
}

// The whole start-up on files: run configuration, sheet, grids and the status file sequence.
class DriverFilesTest : public ::testing::Test {
 protected:
  TempDir dir;
  std::unique_ptr<FillState> s = std::make_unique<FillState>();
  std::FILE* console = std::tmpfile();
  std::string config_path = dir.file("run.txt");
  std::string status_path = dir.file("status.txt");

  void SetUp() override {
    g_record = Record{};
    g_record.status_path = status_path;
    s->console = console;
    write_ideal_gas_grids(dir.prefix());
    write_file(config_path, dir.prefix() + "\n" + dir.file("sheet.csv") + "\nunused\nunused\n" + status_path +
                                "\n" + dir.prefix() + "series_\n" + dir.prefix() + "summary_\n");
  }
  void TearDown() override { std::fclose(console); }
  int run() {
    std::string arg0 = "tavrin_optimal";
    char* argv[] = {arg0.data(), config_path.data(), nullptr};
    return run_optimal(*s, 2, argv, fake_fill_run);
  }
};

TEST_F(DriverFilesTest, StatusSequenceAroundTheSweep) {
  write_file(
      dir.file("sheet.csv"),
      sheet_text(one_tank_network(35.0), Scalars().set(7, -40.0).set(8, -30.0).set(9, 10.0).set(11, 25.0)));
  s->props.viscosity_table.fill(-1.0);  // the start-up fills the built-in tables
  s->props.expansion_table.fill(-1.0);
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(g_record.precool, (std::vector<double>{-40.0, -30.0}));
  EXPECT_EQ(g_record.status, (std::vector<std::string>{"-1", "-1"}));
  EXPECT_EQ(g_record.aprr, (std::vector<double>{25.0, 25.0}));
  EXPECT_EQ(read_file(status_path), "1");
  // Grids and tables were loaded.
  EXPECT_NEAR(density_pT(s->props, 70.0e6, 300.0), 70.0e6 / (kGasR * 300.0), 1e-9);
  auto reference = std::make_unique<PropertyData>();
  init_transport_tables(*reference);
  EXPECT_EQ(s->props.viscosity_table, reference->viscosity_table);
  EXPECT_EQ(s->props.expansion_table, reference->expansion_table);
  EXPECT_EQ(console_text(console).rfind("Tamb: 20.0 C\nTprecool: -40.0 C\nPini: 35.0 MPa\n\n", 0), 0u);
}

TEST_F(DriverFilesTest, NoSweepPointStillFinishes) {
  write_file(dir.file("sheet.csv"), sheet_text(one_tank_network(), Scalars().set(7, 0.0).set(8, -10.0)));
  EXPECT_EQ(run(), 0);
  EXPECT_TRUE(g_record.precool.empty());
  EXPECT_EQ(read_file(status_path), "1");
  EXPECT_EQ(console_text(console), "");
}

TEST_F(DriverFilesTest, MissingSheetLeavesStatusLoading) {
  EXPECT_EQ(run(), -1);
  EXPECT_EQ(read_file(status_path), "0");
  EXPECT_EQ(console_text(console),
            dir.file("sheet.csv") + " The file can not be found. Please check the file location and name.\n");
  EXPECT_TRUE(g_record.precool.empty());
}

TEST_F(DriverFilesTest, InputErrorsStopBeforeTheSweepStarts) {
  write_file(dir.file("sheet.csv"), sheet_text(one_tank_network(), Scalars().set(18, 9.0)));
  EXPECT_EQ(error_of([&] { run(); }),
            dir.file("sheet.csv") + ":19: valve_model (row 18) must be 1, 2, 3 or 4, got 9");
  EXPECT_EQ(read_file(status_path), "0");
  write_file(dir.file("sheet.csv"), sheet_text(one_tank_network(), Scalars().set(9, 0.0)));
  EXPECT_EQ(error_of([&] { run(); }),
            dir.file("sheet.csv") +
                ":10: sweep_step (row 9) must be greater than 0 for a sweep from -40 to "
                "-40 degC, got 0");
  // A ramp rate of zero never ends a fill: the first ramp rate must be positive, the floor not negative.
  write_file(dir.file("sheet.csv"), sheet_text(one_tank_network(), Scalars().set(11, 0.0)));
  EXPECT_EQ(error_of([&] { run(); }),
            dir.file("sheet.csv") + ":12: aprr_initial (row 11) must be greater than 0 MPa/min, got 0");
  write_file(dir.file("sheet.csv"), sheet_text(one_tank_network(), Scalars().set(10, -1.0)));
  EXPECT_EQ(error_of([&] { run(); }),
            dir.file("sheet.csv") +
                ": aprr_lower_bound (row 10, or its id-26 line) must be 0 MPa/min or more, got -1");
  // An unsupported SOC reference mode is found with the other sheet values, before the grids.
  write_file(dir.file("sheet.csv"), sheet_text(one_tank_network(), Scalars().set(3, 1.0)));
  EXPECT_EQ(error_of([&] { run(); }),
            dir.file("sheet.csv") + ":4: soc_reference_mode (row 3) must be 0, 2, 3 or 4, got 1");
  EXPECT_EQ(read_file(status_path), "0");
  EXPECT_TRUE(g_record.precool.empty());
}

TEST_F(DriverFilesTest, FloorOfZeroIsAccepted) {
  write_file(dir.file("sheet.csv"), sheet_text(one_tank_network(), Scalars().set(10, 0.0)));
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(g_record.precool, (std::vector<double>{-40.0}));
  EXPECT_EQ(s->aprr_floor, 0.0);
  EXPECT_EQ(read_file(status_path), "1");
}

}  // namespace
}  // namespace tavrin
