// The station log of a replay: what a log may hold, the messages for bad logs, the piecewise-linear
// station state between samples.
#include "fueling/station_log.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "common/input_error.h"
#include "tests/support/input_error_of.h"
#include "tests/support/temp_dir.h"

namespace tavrin {
namespace {

constexpr double kPini = 20.0e6;  // Pa, the tanks' initial pressure in these tests

StationLog read(const std::string& text, double pini = kPini) {
  std::istringstream in(text);
  return read_station_log(in, "log.csv", pini);
}

std::string error_of(const std::string& text) {
  return input_error_of([&] { read(text); });
}

TEST(StationLog, ReadsRowsInSiUnits) {
  const StationLog log = read("t,p,T\n0,20,30\n10,25.5,-40\n");
  ASSERT_EQ(log.time.size(), 2u);
  EXPECT_EQ(log.time[1], 10.0);
  EXPECT_EQ(log.pressure[0], 20.0e6);
  EXPECT_EQ(log.pressure[1], 25.5e6);
  EXPECT_EQ(log.temperature[0], 30.0 + 273.15);
  EXPECT_EQ(log.temperature[1], -40.0 + 273.15);
  EXPECT_EQ(log.line, (std::vector<int>{2, 3}));
  EXPECT_EQ(station_log_end(log), 10.0);
}

// Further columns are not read (they may hold text or nothing); CR line ends, a byte-order mark,
// blanks around values, a leading '+', exponents and blank lines are accepted.
TEST(StationLog, AcceptsWhatLoggersWrite) {
  const StationLog log = read(
      "\xEF\xBB\xBFtime [s],P_station [MPa],T_gas [degC],T_tank [degC],status\r\n"
      "0, 20.0 ,+25,30.1,open\r\n"
      "\r\n"
      "0.5,2.1e1,2.5E1,,\r\n"
      "1,21,25,x\r\n");
  ASSERT_EQ(log.time.size(), 3u);
  EXPECT_EQ(log.pressure[1], 21.0e6);
  EXPECT_EQ(log.temperature[1], 25.0 + 273.15);
  EXPECT_EQ(log.line, (std::vector<int>{2, 4, 5}));
}

TEST(StationLog, StartPressureMayEqualOrExceedTheInitialPressure) {
  EXPECT_NO_THROW(read("t,p,T\n0,20,0\n1,20,0\n"));
  EXPECT_NO_THROW(read("t,p,T\n0,35,0\n1,35,0\n"));
  // Later samples may fall below it: the flow then stops (no reverse flow).
  EXPECT_NO_THROW(read("t,p,T\n0,20,0\n1,5,0\n"));
}

struct BadLog {
  const char* what;
  const char* text;
  const char* message;
};

class BadLogs : public ::testing::TestWithParam<BadLog> {};

TEST_P(BadLogs, StopWithOneMessageNamingFileAndLine) {
  EXPECT_EQ(error_of(GetParam().text), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    StationLog, BadLogs,
    ::testing::Values(
        BadLog{
            "empty", "",
            "log.csv: the station log is empty; expected a header line of column titles, then rows of time "
            "[s], pressure [MPa], temperature [degC]"},
        BadLog{"no header", "0,20,30\n10,25,30\n",
               "log.csv:1: no header line: the first line holds numbers; a station log starts with a line of "
               "column titles (time [s], pressure [MPa], temperature [degC])"},
        BadLog{"header of two columns", "time,pressure\n0,20\n1,21\n",
               "log.csv:1: the header has 2 columns; a station log has at least three: time [s], pressure "
               "[MPa], temperature [degC]"},
        BadLog{"header only", "t,p,T\n", "log.csv:1: the log has 0 rows of samples; at least 2 are needed"},
        BadLog{"one row", "t,p,T\n0,20,30\n\n",
               "log.csv:3: the log has 1 row of samples; at least 2 are needed"},
        BadLog{
            "short row", "t,p,T\n0,20,30\n1,21\n",
            "log.csv:3: expected at least 3 values (time [s], pressure [MPa], temperature [degC]), found 2"},
        BadLog{"text value", "t,p,T\n0,20,30\n1,abc,30\n",
               "log.csv:3: pressure (column 2) is not a number: 'abc'"},
        BadLog{"empty value", "t,p,T\n0,20,30\n1,21,\n",
               "log.csv:3: temperature (column 3) is not a number: ''"},
        BadLog{
            "semicolons", "t;p;T\n0;20;30\n",
            "log.csv:1: the header has 1 column; a station log has at least three: time [s], pressure [MPa], "
            "temperature [degC]"},
        BadLog{
            "row of one column", "t,p,T\n0;20;30\n",
            "log.csv:2: expected at least 3 values (time [s], pressure [MPa], temperature [degC]), found 1"},
        BadLog{"trailing text", "t,p,T\n0,20,30\n1 s,21,30\n",
               "log.csv:3: time (column 1) is not a number: '1 s'"},
        BadLog{"nan", "t,p,T\n0,20,30\n1,21,nan\n",
               "log.csv:3: temperature (column 3) is not a finite number: 'nan'"},
        BadLog{"infinity", "t,p,T\n0,20,30\n1,inf,30\n",
               "log.csv:3: pressure (column 2) is not a finite number: 'inf'"},
        BadLog{"first time not 0", "t,p,T\n0.5,20,30\n1,21,30\n",
               "log.csv:2: the log must start at time 0 s, found '0.5'"},
        BadLog{"time repeated", "t,p,T\n0,20,30\n1,21,30\n1,22,30\n",
               "log.csv:4: time '1' s is not after the time 1 s of line 3"},
        BadLog{"time going back", "t,p,T\n0,20,30\n\n2,21,30\n1.5,22,30\n",
               "log.csv:5: time '1.5' s is not after the time 2 s of line 4"},
        BadLog{
            "start below the tanks", "t,p,T\n0,19.99,30\n1,21,30\n",
            "log.csv:2: the station pressure '19.99' MPa at the start is below the tanks' initial pressure "
            "20 MPa"},
        BadLog{"pressure not above 0", "t,p,T\n0,20,30\n1,-1,30\n",
               "log.csv:3: pressure '-1' MPa is not above 0"},
        BadLog{"below absolute zero", "t,p,T\n0,20,30\n1,21,-300\n",
               "log.csv:3: temperature '-300' degC is not above absolute zero (-273.15 degC)"},
        BadLog{"too long", "t,p,T\n0,20,30\n36001,21,30\n",
               "log.csv:3: time '36001' s is beyond the longest fill of 36000 s"}),
    [](const ::testing::TestParamInfo<BadLog>& param_info) {
      std::string name;
      for (const char* c = param_info.param.what; *c != '\0'; ++c) name += std::isalnum(*c) != 0 ? *c : '_';
      return name;
    });

TEST(StationLog, MissingFileIsNamed) {
  EXPECT_EQ(input_error_of([] { load_station_log("no_such_log.csv", kPini); }),
            "no_such_log.csv: cannot open the station log (No such file or directory)");
}

// Linear in time between samples; after the last sample its values hold.
TEST(StationLog, StateIsLinearBetweenSamples) {
  StationLog log = read("t,p,T\n0,20,30\n10,30,10\n20,30,10\n40,40,-30\n");
  const StationPoint a = station_log_at(log, 5.0);
  EXPECT_DOUBLE_EQ(a.p, 25.0e6);
  EXPECT_DOUBLE_EQ(a.T, 20.0 + 273.15);
  EXPECT_EQ(station_log_at(log, 15.0).p, 30.0e6);  // a pause holds the pressure exactly
  EXPECT_DOUBLE_EQ(station_log_at(log, 30.0).p, 35.0e6);
  EXPECT_DOUBLE_EQ(station_log_at(log, 30.0).T, -10.0 + 273.15);
  EXPECT_EQ(station_log_at(log, 40.0).p, 40.0e6);
  EXPECT_EQ(station_log_at(log, 41.0).p, 40.0e6);
  EXPECT_DOUBLE_EQ(station_log_ramp_rate(log, 5.0), 60.0);  // MPa/min
  EXPECT_EQ(station_log_ramp_rate(log, 15.0), 0.0);
  EXPECT_DOUBLE_EQ(station_log_ramp_rate(log, 25.0), 30.0);
  // Going back in time (a new run) starts the look-up again.
  EXPECT_DOUBLE_EQ(station_log_at(log, 1.0).p, 21.0e6);
}

// Samples on a straight line are one segment: the pressure of a ramp logged at many rows is
// start + slope * t, the arithmetic of the ramp itself, whatever rows the temperature bends at.
TEST(StationLog, StraightStretchesAreOneSegment) {
  StationLog log = read("t,p,T\n0,20,30\n15,30,0\n30,40,-30\n300,220,-30\n");
  EXPECT_EQ(log.p_series.time, (std::vector<double>{0.0, 300.0}));
  EXPECT_EQ(log.T_series.time, (std::vector<double>{0.0, 30.0, 300.0}));
  const double rate = 40.0e6 / 60.0;  // Pa/s of a 40 MPa/min ramp
  for (const double t : {0.00005, 12.345, 29.99995, 30.0, 123.45005}) {
    EXPECT_EQ(station_log_at(log, t).p, 20.0e6 + rate * t) << t;
  }
}

}  // namespace
}  // namespace tavrin
