// Names of the result files of a sweep point and of a replay, and the log name a replay's files
// carry.
#include "fueling/result_files.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "fueling/station_log.h"

namespace tavrin {
namespace {

// A state after the network set-up: CHSS 117 L, ambient 25 degC, initial pressure 2 MPa, sweep
// point -40 degC, series into out/ and summaries into res/ with the prefix run_.
std::unique_ptr<FillState> named_state() {
  auto s = std::make_unique<FillState>();
  s->config.series_prefix = "out/";
  s->config.summary_prefix = "res/run_";
  s->sheet.ambient_temp = 25.0;
  s->sheet.initial_pressure = 2.0e6;
  s->precool_temp = -40.0;
  s->chss_volume = 0.117;
  return s;
}

TEST(ResultFiles, SweepPointNamesFollowThePatterns) {
  const auto s = named_state();
  EXPECT_EQ(result_file_name(*s, ResultFile::kTimeSeries),
            "out/CHSS117.0L_Tamb=25.0C_Tcool=-40.0C_Pini=2.0MPa.csv");
  EXPECT_EQ(result_file_name(*s, ResultFile::kSummary),
            "res/run_t-final_CHSS117.0L_Tamb=25.0C_Tcool=-40.0C_Pini=2.0MPa.csv");
  EXPECT_EQ(result_file_name(*s, ResultFile::kLineRecord),
            "res/run___t-final_CHSS117.0L_Tamb=25.0C_Tcool=-40.0C_Pini=2.0MPa.dat");
}

TEST(ResultFiles, ReplayNamesReplaceThePrecoolingTemperatureByTheLogName) {
  const auto s = named_state();
  StationLog log;
  log.source = "logs/leak check.csv";
  EXPECT_EQ(replay_file_name(*s, log, ResultFile::kTimeSeries),
            "out/CHSS117.0L_Tamb=25.0C_Log=leak_check_Pini=2.0MPa.csv");
  EXPECT_EQ(replay_file_name(*s, log, ResultFile::kSummary),
            "res/run_replay_CHSS117.0L_Tamb=25.0C_Log=leak_check_Pini=2.0MPa.csv");
  EXPECT_EQ(replay_file_name(*s, log, ResultFile::kLineRecord),
            "res/run___replay_CHSS117.0L_Tamb=25.0C_Log=leak_check_Pini=2.0MPa.dat");
}

TEST(ReplayLogName, IsTheFileNameWithoutFolderAndExtensionMadeSafe) {
  EXPECT_EQ(replay_log_name("logs/station 7/fill 2024-05-01.csv"), "fill_2024-05-01");
  EXPECT_EQ(replay_log_name("leak_check.csv"), "leak_check");
  EXPECT_EQ(replay_log_name("a.b.csv"), "a.b");
  EXPECT_EQ(replay_log_name("dir\\x$(y).txt"), "x__y_");
  EXPECT_EQ(replay_log_name(".csv"), ".csv");
  EXPECT_EQ(replay_log_name("dir/"), "log");
  EXPECT_EQ(replay_log_name(std::string(100, 'a') + ".csv"), std::string(kMaxLogNameLength, 'a'));
}

}  // namespace
}  // namespace tavrin
