// Carried search state of a sweep point: the carry file round trip (every bit), the reader's
// messages for malformed files, the optional arguments, which carried values a point reads before
// writing them, and a single point picked out of a sweep.
#include "fueling/sweep_carry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "fueling/fill_driver.h"
#include "fueling/fill_state.h"
#include "fueling/ramp_search.h"
#include "tests/support/input_error_of.h"
#include "tests/support/temp_dir.h"

namespace tavrin {
namespace {

constexpr double kK = 273.15;

std::string error_of_reading(const std::string& text) {
  std::istringstream in(text);
  return input_error_of([&] { read_carry_state(in, "carry.txt"); }, "");
}

bool same_bits(double a, double b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST(CarryFile, WrittenStateReadsBackBitForBit) {
  TempDir dir;
  const std::string path = (dir.path() / "carry.txt").string();
  auto s = std::make_unique<FillState>();
  // Values whose decimal forms would not survive a short printout: a third, a subnormal, -0, the
  // largest double.
  s->aprr_start = 1.0 / 3.0;
  s->aprr_prev = 26.393871425734;
  s->resid_prev_std = -0.0;
  s->resid_prev_mfr = std::numeric_limits<double>::denorm_min();
  s->resid_prev_hose = -std::numeric_limits<double>::max();
  s->carry_read = kCarryAprrStart | kCarryResidMfr;
  write_carry_state(*s, path);
  const CarryState c = load_carry_state(path);
  EXPECT_TRUE(same_bits(c.aprr_start, s->aprr_start));
  EXPECT_TRUE(same_bits(c.aprr_prev, s->aprr_prev));
  EXPECT_TRUE(same_bits(c.resid_prev_std, s->resid_prev_std));
  EXPECT_TRUE(same_bits(c.resid_prev_mfr, s->resid_prev_mfr));
  EXPECT_TRUE(same_bits(c.resid_prev_hose, s->resid_prev_hose));

  std::ifstream in(path);
  std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_EQ(text.substr(text.rfind("read")), "read aprr_start resid_prev_mfr\n");

  // Applied, the five values become the search state of the next point.
  auto t = std::make_unique<FillState>();
  apply_carry_state(*t, c);
  EXPECT_TRUE(same_bits(t->aprr_start, s->aprr_start));
  EXPECT_TRUE(same_bits(t->resid_prev_hose, s->resid_prev_hose));
}

TEST(CarryFile, DecimalNumbersBlankLinesAndCrlfAreRead) {
  std::istringstream in(
      "\r\naprr_start 40\r\naprr_prev 0x1.8p+1\r\n\r\n  resid_prev_std   -2.5e-3\r\nresid_prev_mfr 0\r\n"
      "resid_prev_hose 1\r\nread\r\n");
  const CarryState c = read_carry_state(in, "carry.txt");
  EXPECT_EQ(c.aprr_start, 40.0);
  EXPECT_EQ(c.aprr_prev, 3.0);
  EXPECT_EQ(c.resid_prev_std, -2.5e-3);
  EXPECT_EQ(c.resid_prev_hose, 1.0);
}

TEST(CarryFile, MalformedFilesAreRejectedWithFileAndLine) {
  const std::string rest = "aprr_prev 0\nresid_prev_std 0\nresid_prev_mfr 0\nresid_prev_hose 0\n";
  struct Case {
    std::string text;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"aprr_start 4O\n" + rest, "carry.txt:1: aprr_start value 4O is not a finite number"},
      {"aprr_start 40\n" + rest + "aprr_prev 1\n", "carry.txt:6: aprr_prev is given twice"},
      {"aprr_start 40\naprr_prev\n", "carry.txt:2: aprr_prev needs exactly one number, found 0 entries"},
      {"aprr_start 40 41\n", "carry.txt:1: aprr_start needs exactly one number, found 2 entries"},
      {"aprr_start nan\n" + rest, "carry.txt:1: aprr_start value nan is not a finite number"},
      {"aprr_start 40\naprr_prev inf\n", "carry.txt:2: aprr_prev value inf is not a finite number"},
      {"aprr_start 1e999\n", "carry.txt:1: aprr_start value 1e999 is not a finite number"},
      {"aprr_start 0\n" + rest, "carry.txt:1: aprr_start must be greater than 0 MPa/min, got 0"},
      {"aprr_start -0x1p+3\n" + rest, "carry.txt:1: aprr_start must be greater than 0 MPa/min, got -0x1p+3"},
      {"aprr_start 40\naprr_prv 3\n",
       "carry.txt:2: unknown entry aprr_prv (expected aprr_start, aprr_prev, resid_prev_std, resid_prev_mfr, "
       "resid_prev_hose or read)"},
      {"aprr_start=40\n",
       "carry.txt:1: unknown entry aprr_start=40 (expected aprr_start, aprr_prev, resid_prev_std, "
       "resid_prev_mfr, resid_prev_hose or read)"},
      {"aprr_start 40\n" + rest + "read aprr_start tcool\n",
       "carry.txt:6: read names tcool, which is no carried value"},
      {"aprr_start 40\nread\n" + rest + "read\n", "carry.txt:7: read is given twice"},
      {"aprr_start 40\naprr_prev 0\nresid_prev_std 0\nresid_prev_hose 0\n",
       "carry.txt: resid_prev_mfr is missing"},
      {"", "carry.txt: aprr_start is missing"},
  };
  for (const Case& c : cases) EXPECT_EQ(error_of_reading(c.text), c.message) << c.text;
}

TEST(CarryFile, MissingFileIsNamed) {
  TempDir dir;
  const std::string path = (dir.path() / "none.txt").string();
  EXPECT_EQ(input_error_of([&] { load_carry_state(path); }),
            path + ": cannot open the carry file (No such file or directory)");
}

std::string error_of_options(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  return input_error_of([&] { parse_sweep_options(static_cast<int>(argv.size()), argv.data()); }, "");
}

TEST(SweepOptionsTest, OptionsAreParsedAndMistakesRejected) {
  std::vector<std::string> args = {"tavrin_optimal", "Inf.txt", "--carry-in",  "in.txt", "extra",
                                   "--point",        "3",       "--carry-out", "out.txt"};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  const SweepOptions o = parse_sweep_options(static_cast<int>(argv.size()), argv.data());
  EXPECT_EQ(o.point, 3);
  EXPECT_EQ(o.carry_in, "in.txt");
  EXPECT_EQ(o.carry_out, "out.txt");

  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"p", "Inf.txt"}, ""},
      {{"p", "Inf.txt", "more", "arguments"}, ""},  // further plain arguments are ignored, as before
      {{"p", "Inf.txt", "--pont", "2"},
       "tavrin_optimal: unknown option --pont (the options are --point K, --carry-in FILE, --carry-out "
       "FILE)"},
      {{"p", "Inf.txt", "--point"}, "tavrin_optimal: --point needs a value"},
      {{"p", "Inf.txt", "--carry-in", ""}, "tavrin_optimal: --carry-in needs a value"},
      {{"p", "Inf.txt", "--point", "0"},
       "tavrin_optimal: --point needs a sweep point number of 1 or more, got 0"},
      {{"p", "Inf.txt", "--point", "2.5"},
       "tavrin_optimal: --point needs a sweep point number of 1 or more, got 2.5"},
      {{"p", "Inf.txt", "--point", "1", "--point", "2"}, "tavrin_optimal: --point is given twice"},
      {{"p", "Inf.txt", "--carry-out", "a", "--carry-out", "b"},
       "tavrin_optimal: --carry-out is given twice"},
  };
  for (const auto& [a, message] : cases) EXPECT_EQ(error_of_options(a), message) << a.back();
}

// Which carried values a point reads before it writes them: only those decide whether a point run
// from another carried state gives the same bytes.
class CarryReadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FillState& s = *s_;
    s.sheet.target_temp = 85.0;
    s.sheet.allowable_peak_flow = 0.06;
    s.sheet.hose_pressure_limit = 87.5;
    s.sheet.aprr_lower_bound = 1.0;
    s.aprr_start = 20.0;
    reset_sweep_point(s);
    s.run_count = 1;
  }
  void end_state(double W, double R = 0.01, double H = 10.0) {
    FillState& s = *s_;
    s.max_tank_T = (s.sheet.target_temp - 0.001 - W) + kK;
    s.peak_station_flow = (s.sheet.allowable_peak_flow - 0.00025) - R;
    s.station_p = ((s.sheet.hose_pressure_limit - 0.01) - H) * 1.0e6;
  }
  std::unique_ptr<FillState> s_ = std::make_unique<FillState>();
};

TEST_F(CarryReadTest, FirstRunAcceptedReadsOnlyTheStartingRate) {
  end_state(2.0);
  evaluate_search(*s_);
  EXPECT_EQ(s_->carry_read, kCarryAprrStart);
}

TEST_F(CarryReadTest, BisectionWritesBeforeTheSecantReads) {
  end_state(-3.0);  // too hot: bisection (writes aprr_prev and resid_prev_std)
  evaluate_search(*s_);
  s_->run_count = 2;
  end_state(1.0);  // cooler: secant step on the values just written
  evaluate_search(*s_);
  s_->run_count = 3;
  end_state(0.0);  // converged: APRRmfr starts with a secant step at k = -1 on resid_prev_mfr
  s_->peak_station_flow = 0.07;
  evaluate_search(*s_);
  EXPECT_EQ(s_->search_stage, SearchStage::kAprrMfr);
  EXPECT_EQ(s_->carry_read, kCarryAprrStart | kCarryResidMfr);
  // The next point starts with a clean record.
  reset_sweep_point(*s_);
  EXPECT_EQ(s_->carry_read, kCarryAprrStart);
  EXPECT_EQ(s_->carry_written, 0);
}

TEST_F(CarryReadTest, FirstRunConvergedReadsTheMemoryOfTheStageAfter) {
  // |W| < 0.001 on the first run: the APRRmfr stage evaluates at k = -1, a secant step on the
  // previous point's aprr_prev and resid_prev_mfr.
  s_->aprr_prev = 14.0;
  s_->resid_prev_mfr = 0.002;
  end_state(0.0, -0.004);
  evaluate_search(*s_);
  EXPECT_EQ(s_->carry_read, kCarryAprrStart | kCarryAprrPrev | kCarryResidMfr);
}

// A fill run that accepts at once and records the precooling temperature it ran at.
std::vector<double> g_points;
void accept_at_once(FillState& s) {
  g_points.push_back(s.precool_temp);
  s.search_stage = SearchStage::kFinished;
  s.search_done = true;
}

TEST(SweepPoint, OnePointRunsAtTheTemperatureTheWholeSweepSteppedTo) {
  auto s = std::make_unique<FillState>();
  std::FILE* console = std::tmpfile();
  s->console = console;
  s->sheet.sweep_start = -40.3;
  s->sheet.sweep_end = -35.0;
  s->sheet.sweep_step = 0.7;  // not a binary fraction: the sum depends on the order of the steps
  s->precool_temp = s->sheet.sweep_start;
  g_points.clear();
  run_sweep(*s, accept_at_once);
  const std::vector<double> all = g_points;
  ASSERT_EQ(static_cast<int>(all.size()), sweep_point_count(*s));
  for (int k = 1; k <= static_cast<int>(all.size()); ++k) {
    g_points.clear();
    s->sweep_options.point = k;
    s->precool_temp = s->sheet.sweep_start;
    run_sweep(*s, accept_at_once);
    ASSERT_EQ(g_points.size(), 1U) << k;
    EXPECT_TRUE(same_bits(g_points[0], all[static_cast<std::size_t>(k - 1)])) << k;
  }
  std::fclose(console);
}

}  // namespace
}  // namespace tavrin
