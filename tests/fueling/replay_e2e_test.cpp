// End to end: the real tavrin_replay on the small example case in a temporary folder, with grids
// written by tavrin_grids: a log of the ramp at the precooling temperature against tavrin_optimal's
// exporting run, the end of the log before the fill, bad logs and bad arguments.
//
// Paths of the programs and the example come from the build (TAVRIN_OPTIMAL, TAVRIN_REPLAY,
// TAVRIN_GRIDS, TAVRIN_SMALL_CASE).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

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

// Largest difference between the numbers of two CSV files of the same shape (-1 when the shapes or
// the texts of the non-numeric cells differ).
double largest_difference(const std::string& a, const std::string& b) {
  const auto la = split(a, '\n');
  const auto lb = split(b, '\n');
  if (la.size() != lb.size()) return -1.0;
  double worst = 0.0;
  for (std::size_t r = 0; r < la.size(); ++r) {
    const auto fa = split(la[r], ',');
    const auto fb = split(lb[r], ',');
    if (fa.size() != fb.size()) return -1.0;
    for (std::size_t c = 0; c < fa.size(); ++c) {
      char* end_a = nullptr;
      char* end_b = nullptr;
      const double x = std::strtod(fa[c].c_str(), &end_a);
      const double y = std::strtod(fb[c].c_str(), &end_b);
      if (*end_a != '\0' || *end_b != '\0' || fa[c].empty()) {
        if (fa[c] != fb[c]) return -1.0;
        continue;
      }
      worst = std::max(worst, std::fabs(x - y));
    }
  }
  return worst;
}

class ReplayEndToEnd : public tavrin::testing_support::ProgramCase {
 protected:
  // The small case with one sweep point at -40 degC whose first run is accepted (target
  // temperature 100 degC, no flow limit): the exporting run is at the initial ramp rate, 40 MPa/min,
  // with the delivered temperature falling from ambient (30 degC) over the first 30 s.
  void prepare() {
    std::string sheet = read_file(fs::path(TAVRIN_SMALL_CASE) / "sheet.csv");
    sheet = set_sheet_value(sheet, 8, "-40");
    sheet = set_sheet_value(sheet, 12, "100");
    sheet = set_sheet_value(sheet, 14, "1");
    ProgramCase::prepare(sheet);
  }
};

TEST_F(ReplayEndToEnd, LoggedRampGivesTavrinOptimalsTimeSeries) {
  prepare();
  ASSERT_EQ(run(TAVRIN_OPTIMAL, "Inf.txt"), 0) << errors();
  write_file(dir_.path() / "ramp.csv",
             "time [s],station pressure [MPa],gas temperature [degC],note\n"
             "0,20,30,ramp start\n30,40,-40,precooled\n300,220,-40,\n");
  ASSERT_EQ(run(TAVRIN_REPLAY, "Inf.txt ramp.csv"), 0) << errors();
  EXPECT_EQ(errors(), "");
  EXPECT_EQ(read_file(dir_.path() / "status.txt"), "1");
  EXPECT_NE(console().find("\nReplay ended by the fill-end rule at "), std::string::npos) << console();

  const std::string ramp = read_file(out() / "CHSS7.0L_Tamb=30.0C_Tcool=-40.0C_Pini=20.0MPa.csv");
  const std::string replay = read_file(out() / "CHSS7.0L_Tamb=30.0C_Log=ramp_Pini=20.0MPa.csv");
  ASSERT_FALSE(ramp.empty());
  const double worst = largest_difference(ramp, replay);
  std::printf("largest difference between the two time series: %g\n", worst);
  EXPECT_EQ(worst, 0.0);
  EXPECT_EQ(replay, ramp);
  const std::string record = read_file(out() / "__replay_CHSS7.0L_Tamb=30.0C_Log=ramp_Pini=20.0MPa.dat");
  EXPECT_EQ(record.substr(record.size() - 10), "\tfill-end\n");
  EXPECT_TRUE(fs::exists(out() / "replay_CHSS7.0L_Tamb=30.0C_Log=ramp_Pini=20.0MPa.csv"));
}

TEST_F(ReplayEndToEnd, LogEndingBeforeTheFillEndsTheRun) {
  prepare();
  write_file(dir_.path() / "short.csv", "t,p,T\n0,20,-40\n3.25,22,-40\n");
  ASSERT_EQ(run(TAVRIN_REPLAY, "Inf.txt short.csv"), 0) << errors();
  EXPECT_NE(console().find("\nReplay ended at the end of the log, 3.250 s; the fill-end rule was not met"),
            std::string::npos)
      << console();
  const auto rows = split(read_file(out() / "CHSS7.0L_Tamb=30.0C_Log=short_Pini=20.0MPa.csv"), '\n');
  ASSERT_EQ(rows.size(), 7u);  // header, rows at 0, 1, 2, 3 s, final row, end of text
  EXPECT_EQ(rows[5].substr(0, 6), "3.250,");
  EXPECT_NE(read_file(out() / "replay_CHSS7.0L_Tamb=30.0C_Log=short_Pini=20.0MPa.csv")
                .find("\nEnded by, end of log\n"),
            std::string::npos);
}

struct BadRun {
  const char* what;
  const char* args;
  const char* log;  // written as bad.csv when not null
  const char* message;
};

class ReplayBadInput : public ReplayEndToEnd, public ::testing::WithParamInterface<BadRun> {};

// One message line on standard error, exit status 1, no result file.
TEST_P(ReplayBadInput, StopsWithOneMessageAndNoResult) {
  prepare();
  if (GetParam().log != nullptr) write_file(dir_.path() / "bad.csv", GetParam().log);
  EXPECT_EQ(run(TAVRIN_REPLAY, GetParam().args), 1);
  EXPECT_EQ(errors(), std::string(GetParam().message) + "\n");
  EXPECT_TRUE(fs::is_empty(out()));
}

INSTANTIATE_TEST_SUITE_P(
    Replay, ReplayBadInput,
    ::testing::Values(
        BadRun{"no_log_argument", "Inf.txt", nullptr, "usage: tavrin_replay RUNCONFIG STATIONLOG"},
        BadRun{"missing_log", "Inf.txt nothere.csv", nullptr,
               "nothere.csv: cannot open the station log (No such file or directory)"},
        BadRun{"no_header", "Inf.txt bad.csv", "0,20,30\n10,25,30\n",
               "bad.csv:1: no header line: the first line holds numbers; a station log starts with a line of "
               "column titles (time [s], pressure [MPa], temperature [degC])"},
        BadRun{
            "start_below_the_tanks", "Inf.txt bad.csv", "t,p,T\n0,15,30\n10,25,30\n",
            "bad.csv:2: the station pressure '15' MPa at the start is below the tanks' initial pressure 20 "
            "MPa"},
        BadRun{"time_not_increasing", "Inf.txt bad.csv", "t,p,T\n0,20,30\n10,25,30\n10,26,30\n",
               "bad.csv:4: time '10' s is not after the time 10 s of line 3"}),
    [](const ::testing::TestParamInfo<BadRun>& param_info) { return std::string(param_info.param.what); });

}  // namespace
