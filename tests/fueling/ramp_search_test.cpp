// Ramp-rate search on constructed end states: fill target, fill-complete test, the three stages
// with their counters, acceptance chains, the secant guards and the hand-over to the exporting run.
#include "fueling/ramp_search.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "common/run_program.h"

namespace tavrin {
namespace {

constexpr double kK = 273.15;

// A search state at one sweep point: target 85 degC, peak flow limit 0.06 kg/s, hose limit
// 87.5 MPa, floor 1 MPa/min, search at its first run with ramp rate 20 MPa/min.
class SearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    s_ = std::make_unique<FillState>();
    FillState& s = *s_;
    s.sheet.target_temp = 85.0;
    s.sheet.allowable_peak_flow = 0.06;
    s.sheet.hose_pressure_limit = 87.5;
    s.precool_temp = -40.0;
    s.run_count = 1;
    s.aprr_floor = 1.0;
    s.aprr = 20.0;
    s.aprr_accepted = 1.0;
  }

  // End state of a run with temperature residual W (degC), flow residual R (kg/s) and hose
  // residual H (MPa).
  void end_state(double W, double R = 0.01, double H = 10.0) {
    FillState& s = *s_;
    s.max_tank_T = (s.sheet.target_temp - 0.001 - W) + kK;
    s.peak_station_flow = (s.sheet.allowable_peak_flow - 0.00025) - R;
    s.station_p = ((s.sheet.hose_pressure_limit - 0.01) - H) * 1.0e6;
  }

  FillState& s() { return *s_; }
  std::unique_ptr<FillState> s_;
};

TEST_F(SearchTest, ResidualsFollowTheMargins) {
  end_state(2.0, 0.003, 1.5);
  EXPECT_NEAR(temperature_residual(s()), 2.0, 1e-9);
  EXPECT_NEAR(flow_residual(s()), 0.003, 1e-12);
  EXPECT_NEAR(hose_residual(s()), 1.5, 1e-9);
  s().max_tank_T = 85.0 + kK;
  EXPECT_NEAR(temperature_residual(s()), -0.001, 1e-9);
}

TEST_F(SearchTest, FirstRunCoolerThanTargetAcceptsTheStartingRate) {
  end_state(2.0);
  evaluate_search(s());
  EXPECT_EQ(s().APRRstandard, 20.0);
  EXPECT_EQ(s().APRRoptimal, 20.0);
  EXPECT_EQ(s().aprr, 20.0);
  EXPECT_EQ(s().search_stage, SearchStage::kFinished);
  EXPECT_EQ(s().search_iter, 0);
  EXPECT_EQ(s().aprr_start, 20.0);
  EXPECT_EQ(s().APRRmfr, 0.0);
  EXPECT_EQ(s().APRRhosepress, 0.0);
}

TEST_F(SearchTest, FirstRunTooHotBisectsTowardTheFloor) {
  end_state(-3.0);
  evaluate_search(s());
  EXPECT_DOUBLE_EQ(s().aprr, 10.5);
  EXPECT_EQ(s().search_iter, 1);
  EXPECT_EQ(s().search_stage, SearchStage::kAprrStandard);
  EXPECT_EQ(s().aprr_prev, 20.0);
  EXPECT_NEAR(s().resid_prev_std, -3.0, 1e-9);
  EXPECT_EQ(s().APRRoptimal, 0.0);
  // Still too hot at k = 1: another bisection, k stays 1.
  end_state(-1.0);
  evaluate_search(s());
  EXPECT_DOUBLE_EQ(s().aprr, 5.75);
  EXPECT_EQ(s().search_iter, 1);
}

TEST_F(SearchTest, ConvergedTemperatureWithinLimitsEndsTheSearch) {
  end_state(0.0005);
  evaluate_search(s());
  EXPECT_EQ(s().APRRstandard, 20.0);
  EXPECT_EQ(s().APRRoptimal, 20.0);
  EXPECT_EQ(s().APRRmfr, 0.0);
  EXPECT_EQ(s().APRRhosepress, 0.0);
  EXPECT_EQ(s().search_stage, SearchStage::kFinished);
  EXPECT_EQ(s().search_iter, -1);
}

TEST_F(SearchTest, SecantStepOnTheTemperatureResidual) {
  s().search_iter = 2;
  s().aprr_prev = 10.0;
  s().resid_prev_std = 2.0;
  s().aprr = 12.0;
  end_state(-1.0);
  evaluate_search(s());
  // (a Xp - X Ap) / (Xp - X) = (12 * 2 + 1 * 10) / 3
  EXPECT_NEAR(s().aprr, 34.0 / 3.0, 1e-9);
  EXPECT_EQ(s().aprr_prev, 12.0);
  EXPECT_NEAR(s().resid_prev_std, -1.0, 1e-9);
  EXPECT_EQ(s().search_iter, 3);
}

TEST_F(SearchTest, FlowResidualAcceptanceBand) {
  // R = 0 exactly: peak flow equal to the limit minus 0.00025 kg/s is accepted.
  s().search_stage = SearchStage::kAprrMfr;
  s().search_iter = 0;
  s().APRRstandard = 25.0;
  end_state(0.0, 0.0);
  s().peak_station_flow = s().sheet.allowable_peak_flow - 0.00025;
  EXPECT_EQ(flow_residual(s()), 0.0);
  evaluate_search(s());
  EXPECT_EQ(s().APRRmfr, 20.0);
  EXPECT_EQ(s().APRRoptimal, 20.0);
  EXPECT_EQ(s().search_iter, -10);
  EXPECT_EQ(s().search_stage, SearchStage::kFinished);
  EXPECT_EQ(s().aprr_start, 25.0);  // the next point starts from APRRstandard, not APRRoptimal
}

TEST_F(SearchTest, FlowResidualJustBelowZeroBisects) {
  s().search_stage = SearchStage::kAprrMfr;
  s().search_iter = 0;
  end_state(0.0);
  s().peak_station_flow = s().sheet.allowable_peak_flow - 0.00025 + 0.0001;  // R = -0.0001
  evaluate_search(s());
  EXPECT_EQ(s().APRRmfr, 0.0);
  EXPECT_DOUBLE_EQ(s().aprr, 10.5);
  EXPECT_EQ(s().search_iter, 0);  // repeated bisections keep k at 0
  EXPECT_EQ(s().search_stage, SearchStage::kAprrMfr);
  EXPECT_NEAR(s().resid_prev_mfr, -0.0001, 1e-12);
}

TEST_F(SearchTest, BisectionReachingTheFloorEndsTheSearchAndSkipsStageTwo) {
  s().search_stage = SearchStage::kAprrMfr;
  s().search_iter = 0;
  s().APRRstandard = 3.0;
  s().aprr = 1.2;
  end_state(0.0, -0.01, -5.0);  // flow and hose limits both exceeded
  evaluate_search(s());
  EXPECT_EQ(s().APRRmfr, 1.0);
  EXPECT_EQ(s().aprr, 1.0);
  EXPECT_EQ(s().aprr_accepted, 1.0);
  EXPECT_EQ(s().APRRoptimal, 1.0);
  EXPECT_EQ(s().APRRhosepress, 0.0);
  EXPECT_EQ(s().search_stage, SearchStage::kFinished);
  EXPECT_EQ(s().aprr_start, 3.0);
}

TEST_F(SearchTest, StageZeroBisectionToTheFloor) {
  s().search_iter = 1;
  s().aprr = 1.005;
  end_state(-2.0);
  evaluate_search(s());
  EXPECT_EQ(s().APRRstandard, 1.0);
  EXPECT_EQ(s().APRRoptimal, 1.0);
  EXPECT_EQ(s().aprr_start, 1.0);
  EXPECT_EQ(s().search_stage, SearchStage::kFinished);
}

TEST_F(SearchTest, ConvergedStandardStartsStageOneWithASecantStep) {
  // k = -1 after convergence: the first APRRmfr step is a secant step with the stored residual;
  // with a stored residual of 0 it returns to aprr_prev.
  s().search_iter = 3;
  s().aprr_prev = 14.0;
  s().resid_prev_mfr = 0.0;
  end_state(0.0, -0.004);
  evaluate_search(s());
  EXPECT_EQ(s().APRRstandard, 20.0);
  EXPECT_EQ(s().search_stage, SearchStage::kAprrMfr);
  EXPECT_DOUBLE_EQ(s().aprr, 14.0);
  EXPECT_EQ(s().search_iter, 0);
  EXPECT_EQ(s().aprr_prev, 20.0);
  EXPECT_NEAR(s().resid_prev_mfr, -0.004, 1e-12);
  // Next run still over the flow limit at k = 0: bisection.
  end_state(0.0, -0.002);
  evaluate_search(s());
  EXPECT_DOUBLE_EQ(s().aprr, 7.5);
  EXPECT_EQ(s().search_iter, 0);
}

TEST_F(SearchTest, FirstRunAcceptanceStartsStageOneWithABisection) {
  end_state(2.0, -0.004);
  evaluate_search(s());
  EXPECT_EQ(s().APRRstandard, 20.0);
  EXPECT_EQ(s().search_stage, SearchStage::kAprrMfr);
  EXPECT_DOUBLE_EQ(s().aprr, 10.5);
  EXPECT_EQ(s().search_iter, 0);
}

TEST_F(SearchTest, AcceptedMfrStartsStageTwoWithTenSecantSteps) {
  s().search_stage = SearchStage::kAprrMfr;
  s().search_iter = 4;
  s().aprr = 12.0;
  s().aprr_prev = 10.0;
  s().resid_prev_hose = -2.0;
  end_state(0.0, 0.0001, -1.0);
  evaluate_search(s());
  EXPECT_EQ(s().APRRmfr, 12.0);
  EXPECT_EQ(s().search_stage, SearchStage::kAprrHosePress);
  EXPECT_EQ(s().search_iter, -9);
  // Secant, not bisection, although H < 0: (12 * -2 - (-1) * 10) / (-2 + 1) = 14.
  EXPECT_NEAR(s().aprr, 14.0, 1e-9);
  EXPECT_NEAR(s().resid_prev_hose, -1.0, 1e-9);
}

TEST_F(SearchTest, HoseStageAcceptsWithinTheBand) {
  s().search_stage = SearchStage::kAprrHosePress;
  s().search_iter = 0;
  s().APRRstandard = 22.0;
  s().aprr = 17.0;
  end_state(0.0, 0.01, 0.0009);
  evaluate_search(s());
  EXPECT_EQ(s().APRRhosepress, 17.0);
  EXPECT_EQ(s().APRRoptimal, 17.0);
  EXPECT_EQ(s().aprr_start, 22.0);
  EXPECT_EQ(s().search_stage, SearchStage::kFinished);
}

TEST_F(SearchTest, HoseLimitAfterStandardGoesToStageTwo) {
  s().search_iter = 2;
  s().aprr_prev = 14.0;
  end_state(0.0, 0.01, -3.0);
  evaluate_search(s());
  EXPECT_EQ(s().APRRstandard, 20.0);
  EXPECT_EQ(s().search_stage, SearchStage::kAprrHosePress);
  EXPECT_EQ(s().APRRoptimal, 0.0);
  EXPECT_DOUBLE_EQ(s().aprr, 14.0);  // k = -1: secant back to aprr_prev (stored residual 0)
  EXPECT_EQ(s().search_iter, 0);
}

// A secant step that leads to or below the floor, or to no finite ramp rate, steps to the floor
// instead, in every stage; the search remembers the run it stepped from.
TEST_F(SearchTest, SecantLeavingTheRangeStepsToTheFloor) {
  struct Case {
    const char* what;
    SearchStage stage;
    double prev_aprr;
    double prev_resid;  // of the stage
    double W, R, H;     // residuals of the run at 12 MPa/min
  };
  const Case cases[] = {
      // (12 * -1 + 1.1 * 10) / (-1 + 1.1) = -10 MPa/min
      {"temperature, negative ramp rate", SearchStage::kAprrStandard, 10.0, -1.0, -1.1, 0.01, 10.0},
      // equal residuals: the step divides by zero
      {"temperature, zero denominator", SearchStage::kAprrStandard, 10.0, -1.0, -1.0, 0.01, 10.0},
      // (12 * -0.001 + 0.0011 * 10) / 0.0001 = -10
      {"flow, negative ramp rate", SearchStage::kAprrMfr, 10.0, -0.001, 0.0, -0.0011, 10.0},
      // the reported step, from 24.7758 and 6.60844 MPa/min to -11.2798 MPa/min
      {"hose, negative ramp rate", SearchStage::kAprrHosePress, 24.7758, -3.62582, 0.0, 0.01, -1.79888},
      // (12 * -2 + 2.42 * 10) / 0.42 = 0.476 MPa/min
      {"hose, between 0 and the floor", SearchStage::kAprrHosePress, 10.0, -2.0, 0.0, 0.01, -2.42},
  };
  for (const Case& c : cases) {
    SetUp();
    s().search_stage = c.stage;
    s().search_iter = 3;
    s().aprr_prev = c.prev_aprr;
    s().aprr = c.prev_aprr == 24.7758 ? 6.60844 : 12.0;
    if (c.stage == SearchStage::kAprrStandard) s().resid_prev_std = c.prev_resid;
    if (c.stage == SearchStage::kAprrMfr) s().resid_prev_mfr = c.prev_resid;
    if (c.stage == SearchStage::kAprrHosePress) s().resid_prev_hose = c.prev_resid;
    end_state(c.W, c.R, c.H);
    const double a = s().aprr;
    evaluate_search(s());
    EXPECT_EQ(s().aprr, 1.0) << c.what;
    EXPECT_EQ(s().aprr_prev, a) << c.what;
    EXPECT_EQ(s().search_iter, 4) << c.what;
    EXPECT_EQ(s().search_stage, c.stage) << c.what;
    EXPECT_FALSE(s().point_unanswered) << c.what;
    EXPECT_EQ(s().APRRoptimal, 0.0) << c.what;
  }
}

// Converged on the very first run of the program, the next stage's secant step returns to
// aprr_prev, which is still 0: the search steps to the floor instead.
TEST_F(SearchTest, ConvergedFirstRunOfTheProgramWithHoseLimitStepsToTheFloor) {
  end_state(0.0, 0.01, -3.0);
  evaluate_search(s());
  EXPECT_EQ(s().APRRstandard, 20.0);
  EXPECT_EQ(s().search_stage, SearchStage::kAprrHosePress);
  EXPECT_EQ(s().aprr, 1.0);
  EXPECT_EQ(s().search_iter, 0);
}

TEST_F(SearchTest, FloorOfZeroIsApproachedByHalving) {
  s().aprr_floor = 0.0;
  s().search_stage = SearchStage::kAprrHosePress;
  s().search_iter = 3;
  s().aprr_prev = 24.7758;
  s().resid_prev_hose = -3.62582;
  s().aprr = 6.60844;
  end_state(0.0, 0.01, -1.79888);
  evaluate_search(s());
  EXPECT_EQ(s().aprr, 0.5 * 6.60844);  // a fill at 0 MPa/min would never end
}

// A run at the floor that still misses the limit ends the point without an answer, naming the
// limit, the value reached at the floor and the floor; a floor run within the limit is accepted.
TEST_F(SearchTest, FloorRunDecidesWhenTheSecantLeadsBelowIt) {
  struct Case {
    SearchStage stage;
    double W, R, H;
    const char* message;  // empty: the floor is accepted
  };
  const Case cases[] = {
      {SearchStage::kAprrStandard, -0.5, 0.01, 10.0,
       "Tprecool -40.0 C, fill run #6: the APRRstandard search ends without an answer: at the floor of 1 "
       "MPa/min the hottest gas temperature is 85.499 degC, not below the target temperature of 85 degC; no "
       "ramp rate the search may use meets it, so this sweep point has no result files"},
      {SearchStage::kAprrMfr, 0.0, -0.002, 10.0,
       "Tprecool -40.0 C, fill run #6: the APRRmfr search ends without an answer: at the floor of 1 MPa/min "
       "the peak station flow is 0.06175 kg/s, above the allowable peak flow of 0.06 kg/s less its 0.00025 "
       "kg/s margin; no ramp rate the search may use meets it, so this sweep point has no result files"},
      {SearchStage::kAprrHosePress, 0.0, 0.01, -0.5,
       "Tprecool -40.0 C, fill run #6: the APRRhosepress search ends without an answer: at the floor of 1 "
       "MPa/min the ending hose pressure is 87.9900 MPa, above the hose pressure limit of 87.5 MPa less its "
       "0.01 MPa margin; no ramp rate the search may use meets it, so this sweep point has no result files"},
      {SearchStage::kAprrStandard, 0.5, 0.01, 10.0, ""},
      {SearchStage::kAprrMfr, 0.0, 0.002, 10.0, ""},
      {SearchStage::kAprrHosePress, 0.0, 0.01, 0.5, ""},
  };
  for (const Case& c : cases) {
    SetUp();
    s().run_count = 6;
    s().search_stage = c.stage;
    s().search_iter = 4;
    s().APRRstandard = 14.0;
    s().aprr_start = 30.0;
    s().aprr_prev = 3.0;  // the run before, nearer to the limit: the secant leads below the floor
    s().aprr = 1.0;
    const double x = c.stage == SearchStage::kAprrStandard ? c.W
                     : c.stage == SearchStage::kAprrMfr    ? c.R
                                                           : c.H;
    const double prev = 2.0 * x;  // (1 * 2x - x * 3) / (2x - x) = -1 MPa/min
    if (c.stage == SearchStage::kAprrStandard) s().resid_prev_std = prev;
    if (c.stage == SearchStage::kAprrMfr) s().resid_prev_mfr = prev;
    if (c.stage == SearchStage::kAprrHosePress) s().resid_prev_hose = prev;
    end_state(c.W, c.R, c.H);
    evaluate_search(s());
    if (c.message[0] != '\0') {
      EXPECT_TRUE(s().point_unanswered) << static_cast<int>(c.stage);
      EXPECT_EQ(std::string(s().point_message.data()), c.message);
      EXPECT_EQ(s().APRRoptimal, 0.0) << static_cast<int>(c.stage);
      EXPECT_EQ(s().search_stage, c.stage);
      // A point that found APRRstandard hands it on as the next point's start.
      EXPECT_EQ(s().aprr_start, c.stage == SearchStage::kAprrStandard ? 30.0 : 14.0)
          << static_cast<int>(c.stage);
    } else {
      EXPECT_FALSE(s().point_unanswered) << static_cast<int>(c.stage);
      EXPECT_EQ(s().APRRoptimal, 1.0) << static_cast<int>(c.stage);
      EXPECT_EQ(s().search_stage, SearchStage::kFinished) << static_cast<int>(c.stage);
    }
  }
}

// A point that starts at the floor (the previous point's APRRstandard) and whose first fill is
// too hot has no answer: no lower ramp rate may be tried.
TEST_F(SearchTest, FirstRunAtTheFloorTooHotHasNoAnswer) {
  s().aprr = 1.0;
  end_state(-0.2);
  evaluate_search(s());
  EXPECT_TRUE(s().point_unanswered);
  EXPECT_EQ(s().APRRstandard, 0.0);
  EXPECT_EQ(s().APRRoptimal, 0.0);
  // Cooler than the target there: the floor is accepted at once, as any first run would be.
  SetUp();
  s().aprr = 1.0;
  end_state(0.2);
  evaluate_search(s());
  EXPECT_FALSE(s().point_unanswered);
  EXPECT_EQ(s().APRRoptimal, 1.0);
}

// The sweep point of the reported stop, on synthetic runs: the ending hose pressure falls by about
// 0.1 MPa per MPa/min, from 3.6 MPa above the limit at 24.8 MPa/min. With a limit the floor run
// cannot meet the point ends without an answer after one run at the floor; with a limit 2 MPa
// higher the search finds APRRhosepress.
TEST_F(SearchTest, HoseLimitAboveWhatTheTanksReach) {
  struct Case {
    double limit;  // MPa
    bool answered;
  };
  for (const Case c : {Case{87.5, false}, Case{89.5, true}}) {
    SetUp();
    s().sheet.hose_pressure_limit = c.limit;
    s().search_stage = SearchStage::kAprrHosePress;
    s().search_iter = 1;
    s().APRRstandard = 24.7758;
    s().aprr_prev = 24.7758;
    s().resid_prev_hose = (c.limit - 0.01) - (87.49 + 3.62582);
    s().aprr = 6.60844;
    std::vector<double> tried;
    for (int run = 1; run <= 30 && s().APRRoptimal == 0.0 && !s().point_unanswered; ++run) {
      const double a = s().aprr;
      tried.push_back(a);
      s().run_count = run;
      const double hose = 87.49 + 3.62582 + 0.100563 * (a - 24.7758);  // MPa
      end_state(0.0, 0.01, 0.0);
      s().station_p = hose * 1.0e6;
      evaluate_search(s());
    }
    if (c.answered) {
      EXPECT_FALSE(s().point_unanswered);
      EXPECT_LT(std::fabs(hose_residual(s())), 0.001);
      EXPECT_EQ(s().APRRoptimal, s().APRRhosepress);
      EXPECT_GT(s().APRRhosepress, 1.0);
    } else {
      EXPECT_EQ(tried, (std::vector<double>{6.60844, 1.0}));
      EXPECT_TRUE(s().point_unanswered);
      EXPECT_NE(std::string(s().point_message.data())
                    .find("at the floor of 1 MPa/min the ending hose pressure "
                          "is 88.7249 MPa, above the hose pressure limit of "
                          "87.5 MPa"),
                std::string::npos)
          << s().point_message.data();
    }
  }
}

// The search on a plant whose hottest gas temperature rises linearly with the ramp rate,
// T = 60 + a degC, and whose peak flow is 0.0001 a^2 kg/s, with a flow limit of 0.04 kg/s:
// APRRstandard meets the target at a = 24.999 (bisection, then one exact secant step on the
// linear temperature); the APRRmfr stage starts at k = -1 with a secant step back to aprr_prev (the
// stored flow residual is 0), then secant steps until the peak flow is within 0.00025 kg/s below
// the limit.
TEST_F(SearchTest, PlantConvergesThroughStandardAndMfr) {
  s().sheet.allowable_peak_flow = 0.04;
  s().aprr = 30.0;
  std::vector<double> tried;
  for (int run = 1; run <= 30 && s().APRRoptimal == 0.0; ++run) {
    const double a = s().aprr;
    tried.push_back(a);
    s().run_count = run;
    s().max_tank_T = 60.0 + a + kK;
    s().peak_station_flow = 0.0001 * a * a;
    s().station_p = 80.0e6;
    evaluate_search(s());
  }
  ASSERT_EQ(tried.size(), 7u);
  EXPECT_DOUBLE_EQ(tried[1], 15.5);  // first run too hot: bisection toward the floor
  EXPECT_NEAR(tried[2], 24.999, 1e-9);
  EXPECT_NEAR(tried[3], 15.5, 1e-9);  // k = -1: secant with a stored residual of 0
  EXPECT_NEAR(s().APRRstandard, 24.999, 1e-9);
  EXPECT_NEAR(s().APRRmfr, 19.936408767756554, 1e-9);
  EXPECT_GE(flow_residual(s()), 0.0);
  EXPECT_LT(flow_residual(s()), 0.00025);
  EXPECT_EQ(s().APRRoptimal, s().APRRmfr);
  EXPECT_EQ(s().aprr_start, s().APRRstandard);
  EXPECT_EQ(s().search_stage, SearchStage::kFinished);
  EXPECT_EQ(s().search_iter, -10);
}

// The APRRstandard stage on synthetic runs whose hottest gas temperature jumps across the target at
// 25 MPa/min (60 + a - 0.05 degC below, 60 + a + 0.05 degC from there on), so that no run ever lands
// within 0.001 degC of it: once the ramp rates that bracket the target are closer than
// 0.0005 MPa/min the lower one is accepted, with its own run's peak flow deciding the next stage.
TEST_F(SearchTest, BracketNarrowerThanThePrintedResolutionAcceptsItsSafeEnd) {
  std::FILE* console = std::tmpfile();
  s().console = console;
  s().aprr = 40.0;
  s().sheet.allowable_peak_flow = 0.5;
  std::vector<double> tried;
  for (int run = 1; run <= 200 && s().APRRoptimal == 0.0; ++run) {
    const double a = s().aprr;
    tried.push_back(a);
    s().run_count = run;
    s().max_tank_T = 60.0 + a + (a < 25.0 ? -0.05 : 0.05) + kK;
    s().peak_station_flow = a < 25.0 ? 0.1 : 0.9;  // over the limit only on the hot side
    s().station_p = 80.0e6;
    evaluate_search(s());
  }
  EXPECT_LE(tried.size(), 60u);  // 40 runs, then at most log2(40 / 0.0005) = 17 halvings
  EXPECT_LT(s().APRRstandard, 25.0);
  EXPECT_GT(s().APRRstandard, 25.0 - 0.0005);
  EXPECT_EQ(s().APRRstandard, s().std_safe_aprr);
  EXPECT_EQ(s().APRRoptimal, s().APRRstandard);  // the safe run's flow is within the limit
  EXPECT_EQ(s().APRRmfr, 0.0);
  EXPECT_EQ(s().search_stage, SearchStage::kFinished);
  EXPECT_GE(s().std_hot_aprr, 25.0);
  EXPECT_LT(s().std_hot_aprr - s().std_safe_aprr, 0.0005);
  std::fflush(console);
  std::rewind(console);
  char text[400] = {};
  ASSERT_NE(std::fgets(text, sizeof text, console), nullptr);
  ASSERT_NE(std::fgets(text, sizeof text, console), nullptr);
  char expected[400];
  std::snprintf(
      expected, sizeof expected,
      "APRRstandard: the fill at %.5f MPa/min stays below the target temperature (%.3f degC), the "
      "fill at %.5f MPa/min goes above it; closer than 0.0005 MPa/min, so %.5f MPa/min is accepted\n",
      s().std_safe_aprr, 60.0 + s().std_safe_aprr - 0.05, s().std_hot_aprr, s().std_safe_aprr);
  EXPECT_EQ(std::string(text), expected);
  std::fclose(console);
}

// A bracket the other way round, cool at 26 MPa/min and hot at 25 (the temperature jumps down across
// the target at 25.0001 MPa/min): the halving still narrows it, each run replacing the end of its
// own kind, and the cool end is taken.
TEST_F(SearchTest, InvertedBracketStillCloses) {
  s().sheet.allowable_peak_flow = 0.5;
  s().search_iter = 5;
  s().std_has_safe = true;
  s().std_safe_aprr = 26.0;
  s().std_has_hot = true;
  s().std_hot_aprr = 25.0;
  s().aprr = 25.5;
  int runs = 0;
  for (int run = 45; run <= 200 && s().APRRoptimal == 0.0; ++run) {
    const double a = s().aprr;
    ++runs;
    s().run_count = run;
    s().max_tank_T = 85.0 + (a > 25.0001 ? -0.05 : 0.05) + kK;
    s().peak_station_flow = 0.1;
    s().station_p = 80.0e6;
    evaluate_search(s());
  }
  EXPECT_LE(runs, 12);  // log2(1 / 0.0005) halvings
  EXPECT_EQ(s().APRRoptimal, s().std_safe_aprr);
  EXPECT_GT(s().std_safe_aprr, 25.0001);
  EXPECT_LT(s().std_hot_aprr, 25.0001);
  EXPECT_LT(s().std_safe_aprr - s().std_hot_aprr, 0.0005);
}

// The bracket is kept per sweep point; a search that converges within the band never uses it.
TEST_F(SearchTest, BracketDoesNotChangeASearchThatConverges) {
  s().aprr = 30.0;
  s().sheet.allowable_peak_flow = 0.5;
  std::vector<double> tried;
  for (int run = 1; run <= 30 && s().APRRoptimal == 0.0; ++run) {
    const double a = s().aprr;
    tried.push_back(a);
    s().max_tank_T = 60.0 + a + kK;
    s().peak_station_flow = 0.1;
    s().station_p = 80.0e6;
    evaluate_search(s());
  }
  EXPECT_EQ(tried.size(), 3u);
  EXPECT_NEAR(s().APRRstandard, 24.999, 1e-9);  // within the band, not at a bracket end
  EXPECT_TRUE(s().std_has_safe);
  EXPECT_TRUE(s().std_has_hot);
}

// Fill-complete test and deciding tank.
class SearchStepTest : public SearchTest {
 protected:
  void two_tanks(double soc_hot, double soc_cold) {
    FillState& st = s();
    st.sheet.soc_reference_mode = 2.0;
    st.end_target = 100.0 - 0.0005;
    st.end_tolerance = 0.001;
    st.max_tank_T_elem = 5;
    st.coldest_elem = 9;
    st.elem[5].SOC = soc_hot;
    st.elem[9].SOC = soc_cold;
    end_state(2.0);
  }
};

TEST_F(SearchStepTest, PressureModeEndsAtTheTargetPressure) {
  s().sheet.soc_reference_mode = 0.0;
  s().end_target = 70.0 - 0.005;
  s().end_tolerance = 0.01;
  end_state(2.0);
  s().run_flag = RunFlag::kRunning;
  s().max_tank_p = 69.98499e6;
  search_step(s());
  EXPECT_EQ(s().run_flag, RunFlag::kRunning);
  EXPECT_EQ(s().APRRstandard, 0.0);
  EXPECT_NEAR(s().fill_progress, 69.98499, 1e-9);
  s().max_tank_p = 69.98501e6;
  search_step(s());
  EXPECT_EQ(s().run_flag, RunFlag::kEnding);
  EXPECT_EQ(s().APRRstandard, 20.0);
}

TEST_F(SearchStepTest, SocModeUsesTheColdestTankByDefault) {
  two_tanks(100.0, 99.9984);
  s().run_flag = RunFlag::kRunning;
  search_step(s());
  EXPECT_EQ(s().run_flag, RunFlag::kRunning);
  EXPECT_DOUBLE_EQ(s().fill_progress, 99.9984);
  s().elem[9].SOC = 99.9986;
  search_step(s());
  EXPECT_EQ(s().run_flag, RunFlag::kEnding);
}

TEST_F(SearchStepTest, SocModeUsesTheHottestTankWhenAsked) {
  two_tanks(99.9984, 100.0);
  s().sheet.end_on_hottest_tank = true;
  s().run_flag = RunFlag::kRunning;
  search_step(s());
  EXPECT_EQ(s().run_flag, RunFlag::kRunning);
  s().elem[5].SOC = 99.9986;
  search_step(s());
  EXPECT_EQ(s().run_flag, RunFlag::kEnding);
}

TEST_F(SearchStepTest, ExportingRunEndsWithoutEvaluation) {
  two_tanks(100.0, 100.0);
  s().APRRoptimal = 12.0;
  s().search_stage = SearchStage::kFinished;
  s().run_flag = RunFlag::kRunning;
  end_state(-5.0);
  search_step(s());
  EXPECT_EQ(s().run_flag, RunFlag::kEnding);
  EXPECT_EQ(s().aprr, 20.0);
  EXPECT_EQ(s().APRRstandard, 0.0);
}

TEST_F(SearchTest, FinishRunArmsTheExportingRun) {
  s().t = 187.25;
  finish_run(s());
  EXPECT_FALSE(s().export_run);
  EXPECT_EQ(s().prev_run_duration, 0.0);
  s().APRRoptimal = 17.5;
  finish_run(s());
  EXPECT_TRUE(s().export_run);
  EXPECT_EQ(s().aprr, 17.5);
  EXPECT_EQ(s().prev_run_duration, 187.25);
}

// Fill target set-up on a density grid with rho = 10 * p (MPa) kg/m3 at every temperature, so
// the reference densities are 700, 500 and 350 kg/m3.
class FillTargetTest : public SearchTest {
 protected:
  void SetUp() override {
    SearchTest::SetUp();
    auto& g = s().props.density_grid;
    for (int r = 0; r <= 1000; ++r) {
      for (int c = 1; c <= 22; ++c) g.at(r, c) = static_cast<double>(r);
    }
    g.rows = 1001;
    s().sheet.fill_target = 100.0;
  }
};

TEST_F(FillTargetTest, ModesSetReferenceDensityAndEndTest) {
  struct Case {
    double mode;
    double rho_ref;
  };
  for (const Case c : {Case{2.0, 700.0}, Case{3.0, 500.0}, Case{4.0, 350.0}}) {
    s().sheet.soc_reference_mode = c.mode;
    setup_fill_target(s());
    EXPECT_NEAR(s().rho_ref, c.rho_ref, 1e-9) << c.mode;
    EXPECT_DOUBLE_EQ(s().end_target, 99.9995) << c.mode;
    EXPECT_EQ(s().end_tolerance, 0.001) << c.mode;
    EXPECT_EQ(s().target_soc, 100.0) << c.mode;
  }
  s().sheet.soc_reference_mode = 0.0;
  s().sheet.fill_target = 70.0;
  setup_fill_target(s());
  EXPECT_NEAR(s().rho_ref, 700.0, 1e-9);
  EXPECT_DOUBLE_EQ(s().end_target, 69.995);
  EXPECT_EQ(s().end_tolerance, 0.01);
  EXPECT_NEAR(s().target_soc, 100.0, 1e-9);
}

TEST_F(FillTargetTest, UnsupportedModesAreInputErrors) {
  s().config.sheet_path = "case/sheet.csv";
  s().sheet.nrows = 30;
  s().sheet.row_line[3] = 4;
  for (const double mode : {1.0, 5.0, -1.0, 2.5}) {
    s().sheet.soc_reference_mode = mode;
    try {
      setup_fill_target(s());
      FAIL() << mode;
    } catch (const InputError& e) {
      char expected[200];
      std::snprintf(expected, sizeof expected,
                    "case/sheet.csv:4: soc_reference_mode (row 3) must be 0, 2, 3 or 4, got %g", mode);
      EXPECT_EQ(std::string(e.what()), expected);
    }
  }
}

}  // namespace
}  // namespace tavrin
