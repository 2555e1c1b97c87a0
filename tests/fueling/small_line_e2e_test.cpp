// End to end: fills through a small tank inlet line, whose element passes more than its own gas in
// one time step. The real tavrin_replay and tavrin_optimal run in a temporary folder with grids
// written by tavrin_grids: the two logged fills of small_line/ run to their end, every fill of a
// sweep of inlet bores, lengths and flow coefficients ends normally, and a line too small for the
// sub-steps the run allows stops with one message naming its sheet rows.
//
// Paths of the programs and the fixtures come from the build (TAVRIN_OPTIMAL, TAVRIN_REPLAY,
// TAVRIN_GRIDS, TAVRIN_SMALL_LINE).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <tuple>

#include "tests/fueling/program_case.h"
#include "tests/support/program_run.h"
#include "tests/support/split_text.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using tavrin::read_file;
using tavrin::set_sheet_value;
using tavrin::split;
using tavrin::write_file;

// Data rows of small_line/sheet.csv.
constexpr int kFillTargetRow = 4;
constexpr int kInitialRampRow = 11;
constexpr int kDispenserValveRow = 33;
constexpr int kReceptacleRow = 42;
constexpr int kInletBoreRow = 43;
constexpr int kInletOuterRow = 44;
constexpr int kInletLengthRow = 45;
constexpr int kTankValveRow = 51;

// The number after "title, " in a summary file; NaN when the line is missing.
double summary_value(const std::string& summary, const std::string& title) {
  for (const std::string& line : split(summary, '\n')) {
    if (line.rfind(title + ", ", 0) == 0) return std::strtod(line.c_str() + title.size() + 2, nullptr);
  }
  return std::nan("");
}

class SmallLine : public tavrin::testing_support::ProgramCase {
 protected:
  // The summary file of the run (the one whose name starts with `prefix`), empty when none.
  std::string summary(const std::string& prefix) const {
    for (const auto& entry : fs::directory_iterator(out())) {
      if (entry.path().filename().string().rfind(prefix, 0) == 0) return read_file(entry.path());
    }
    return "";
  }
};

std::string fixture(const std::string& name) {
  return read_file(fs::path(TAVRIN_SMALL_LINE) / name);
}

// The logged fills run to their end. The hottest gas temperature is that of the same replay with
// sub-steps passing at most 0.02 of the element's gas instead of 0.25 (72.577 and 72.554 degC), to
// 0.25 K: the sub-stepped line has converged.
struct LoggedFill {
  const char* what;
  const char* sheet;
  const char* log;
  const char* ended_by;
  double max_gas_temp;  // degC
};

class SmallLineLoggedFill : public SmallLine, public ::testing::WithParamInterface<LoggedFill> {};

TEST_P(SmallLineLoggedFill, RunsToItsEnd) {
  const LoggedFill& c = GetParam();
  prepare(fixture(c.sheet));
  write_file(dir_.path() / "station.csv", fixture(c.log));
  ASSERT_EQ(run(TAVRIN_REPLAY, "Inf.txt station.csv"), 0) << errors();
  EXPECT_EQ(errors(), "");
  EXPECT_EQ(read_file(dir_.path() / "status.txt"), "1");
  const std::string text = summary("replay_");
  EXPECT_NE(text.find(std::string("\nEnded by, ") + c.ended_by + "\n"), std::string::npos) << text;
  EXPECT_NEAR(summary_value(text, "Maximum gas temp [degC]"), c.max_gas_temp, 0.25) << text;
}

INSTANTIATE_TEST_SUITE_P(Replay, SmallLineLoggedFill,
                         ::testing::Values(LoggedFill{"bore_2_5mm_0_05m_cv3", "sheet.csv", "station.csv",
                                                      "end of log", 72.577},
                                           LoggedFill{"bore_2_5mm_0_1m_cv2", "sheet_0.1m_cv2.csv",
                                                      "station_0.1m_cv2.csv", "fill-end rule", 72.554}),
                         [](const ::testing::TestParamInfo<LoggedFill>& param_info) {
                           return std::string(param_info.param.what);
                         });

// Tank inlet bore (m), length (m) and the flow coefficient of all three fittings.
using InletLine = std::tuple<double, double, double>;

class SmallLineSweep : public SmallLine, public ::testing::WithParamInterface<InletLine> {
 protected:
  // Short fills: to 12 MPa, tavrin_optimal at 120 MPa/min, tavrin_replay on the first 5 s of the
  // log. Before the sub-steps, the lines of 2 mm and 0.05 m with flow coefficients 2.75 and 5 failed
  // in both programs within 0.9 s.
  void prepare_case() {
    const auto [bore, length, cv] = GetParam();
    auto text = [](double x) {
      char buf[32];
      std::snprintf(buf, sizeof buf, "%g", x);
      return std::string(buf);
    };
    std::string sheet = fixture("sheet.csv");
    sheet = set_sheet_value(sheet, kFillTargetRow, "12");
    sheet = set_sheet_value(sheet, kInitialRampRow, "120");
    sheet = set_sheet_value(sheet, kInletBoreRow, text(bore));
    sheet = set_sheet_value(sheet, kInletOuterRow, text(bore + 0.0035));
    sheet = set_sheet_value(sheet, kInletLengthRow, text(length));
    for (const int row : {kDispenserValveRow, kReceptacleRow, kTankValveRow}) {
      sheet = set_sheet_value(sheet, row, text(cv));
    }
    prepare(sheet);
    std::string log;
    for (const std::string& line : split(fixture("station.csv"), '\n')) {
      if (!log.empty() && !line.empty() && std::strtod(line.c_str(), nullptr) > 5.0) break;
      log += line + "\n";
    }
    write_file(dir_.path() / "log.csv", log);
  }

  // Every line of the sweep is plausible, so the fill ends normally, with a plausible hottest gas
  // temperature in its summary.
  void expect_sound_end(int rc, const std::string& summary_prefix) {
    ASSERT_EQ(rc, 0) << errors();
    EXPECT_EQ(errors(), "");
    // Between the initial gas temperature (20.25 degC) and what compression of the delivered gas
    // (29.4 degC) can give, about 150 degC.
    const double hottest = summary_value(summary(summary_prefix), "Maximum gas temp [degC]");
    EXPECT_GT(hottest, 20.0);
    EXPECT_LT(hottest, 150.0);
  }
};

TEST_P(SmallLineSweep, ReplayEndsSoundly) {
  prepare_case();
  expect_sound_end(run(TAVRIN_REPLAY, "Inf.txt log.csv"), "replay_");
}

TEST_P(SmallLineSweep, OptimalEndsSoundly) {
  prepare_case();
  expect_sound_end(run(TAVRIN_OPTIMAL, "Inf.txt"), "t-final_");
}

INSTANTIATE_TEST_SUITE_P(Inlet, SmallLineSweep,
                         ::testing::Combine(::testing::Values(0.002, 0.004, 0.006),
                                            ::testing::Values(0.05, 0.275, 0.5),
                                            ::testing::Values(0.5, 2.75, 5.0)),
                         [](const ::testing::TestParamInfo<InletLine>& param_info) {
                           char name[64];
                           std::snprintf(name, sizeof name, "bore_%gmm_length_%gm_cv_%g",
                                         std::get<0>(param_info.param) * 1000.0,
                                         std::get<1>(param_info.param), std::get<2>(param_info.param));
                           std::string text = name;
                           for (char& ch : text) {
                             if (ch == '.') ch = '_';
                           }
                           return text;
                         });

// A line too small for any number of sub-steps the run allows stops with one message naming the
// element's rows and the flow coefficients around it.
TEST_F(SmallLine, TooSmallALineStopsNamingItsRows) {
  std::string sheet = fixture("sheet.csv");
  sheet = set_sheet_value(sheet, kInletBoreRow, "0.0005");
  sheet = set_sheet_value(sheet, kInletLengthRow, "0.005");
  for (const int row : {kDispenserValveRow, kReceptacleRow, kTankValveRow})
    sheet = set_sheet_value(sheet, row, "50");
  prepare(sheet);
  write_file(dir_.path() / "station.csv", fixture("station.csv"));
  EXPECT_EQ(run(TAVRIN_REPLAY, "Inf.txt station.csv"), 2);
  const std::string message = errors();
  EXPECT_EQ(
      message.rfind("element 5 (component 3) at t = 0.00010 s: its gas (7.65e-09 kg) would pass through its "
                    "faces ",
                    0),
      0u)
      << message;
  EXPECT_NE(message.find(", where at most 1000 are allowed; the line element of 0.0005 m bore (sheet.csv:44) "
                         "and 0.005 m length (sheet.csv:46) is too small for the flow coefficients of the "
                         "fittings around it, 50 (sheet.csv:43) upstream and 50 (sheet.csv:52) downstream: "
                         "widen or lengthen the line, or lower the flow coefficients\n"),
            std::string::npos)
      << message;
  EXPECT_TRUE(fs::is_empty(dir_.path() / "out")) << "a stopped replay leaves no result file";
}

}  // namespace
