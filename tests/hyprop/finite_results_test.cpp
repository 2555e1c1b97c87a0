// Every exported routine, over the range of arguments it accepts, returns a finite number or exactly
// one of the library's failure values: never a NaN or an infinity as a value. Random states from a
// fixed seed, a few ten thousand per routine, over the range of its validity test (and, for the
// routines without one, over the states of the equation's range: 13.957 to 1000 K, from 1 kPa to
// 2 GPa); and, as fixed cases, the states at which such a search found a NaN.
//
// USERFUNC, FUNC, KPAMES and f_gascon take or give integers or a constant and are not drawn here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "hyprop/constants.h"
#include "hyprop/energy_volume.h"
#include "hyprop/explicit_correlations.h"
#include "hyprop/family.h"
#include "hyprop/helmholtz_energy.h"
#include "hyprop/units_and_messages.h"
#include "hyprop/validity.h"
#include "tests/hyprop/settings_fixture.h"
#include "tests/hyprop/value_sample.h"

namespace hyprop {
namespace {

using FiniteResults = testing::Settings;

constexpr int kStates = 30000;         // per routine of (p, T), (T, v), (u, v) and (tau, delta)
constexpr int kInverseStates = 10000;  // per routine of (p, h), (p, s), (p, v): each is a whole search

bool is_failure_value(double x) {
  return x == VALUE_OUT_OF_RANGE || x == VALUE_NO_CONVERGENCE || x == VALUE_UNAVAILABLE;
}

// Results of one routine: a result that is neither finite nor a failure value fails the test (the
// first few with their arguments).
class Tally {
 public:
  explicit Tally(const char* routine) : routine_(routine) {}
  ~Tally() {
    EXPECT_EQ(bad_, 0) << routine_ << ": results that are neither finite nor a failure value, of " << calls_;
    EXPECT_GE(calls_, 1000) << routine_ << ": too few states drawn";
    EXPECT_GT(calls_ - failures_, calls_ / 2) << routine_ << ": most states of the range must have a value";
  }
  Tally(const Tally&) = delete;
  Tally& operator=(const Tally&) = delete;

  void check(double result, double a, double b) {
    ++calls_;
    if (is_failure_value(result)) {
      ++failures_;
    } else if (!std::isfinite(result) && ++bad_ <= 5) {
      ADD_FAILURE() << routine_ << "(" << a << ", " << b << ") = " << result;
    }
  }

 private:
  const char* routine_;
  int calls_ = 0;
  int failures_ = 0;
  int bad_ = 0;
};

// Seeded states (p, T) over the range of I_VALID_PT: the value sample's distribution (pressures
// log-uniform by decades from 1 Pa to 2 GPa, temperatures from the melting line to 1000 K, half
// of them within 60 K of it).
class PtStates {
 public:
  explicit PtStates(std::uint64_t seed) : seq_(seed) {}
  sample::Row next() { return sample::next_state(seq_); }
  double uniform() { return seq_.uniform(); }

 private:
  sample::Sequence seq_;
};

// A state (T, v) of the equation's range: T uniform from 13.957 to 1000 K, the volume log-uniform
// between that of 2 GPa (at the melting temperature where T is below it) and that of 1 kPa, per kg
// (below about 60 Pa the ideal-gas volume at 1000 K passes the 150 m3/mol the density solve
// searches). False when either end has no volume.
bool next_tv(PtStates& states, double& T, double& v) {
  T = F_TMIN() + (F_TMAX() - F_TMIN()) * states.uniform();
  const double v_dense = DVPT(F_PMAX(), std::max(T, F_TM_P(F_PMAX())));
  const double v_dilute = DVPT(1000.0, T);
  if (is_failure_value(v_dense) || is_failure_value(v_dilute)) return false;
  v = v_dense * std::pow(v_dilute / v_dense, states.uniform());
  return true;
}

using PtRoutine = double (*)(double, double);

struct PtCase {
  const char* name;
  PtRoutine routine;
};

TEST_F(FiniteResults, RoutinesOfPressureAndTemperature) {
  UNIT_PT = 0;  // Pa and K
  for (const PtCase& c :
       {PtCase{"DALMPT", DALMPT}, PtCase{"DAMUPT", DAMUPT}, PtCase{"DBPPT", DBPPT}, PtCase{"DCPPT", DCPPT},
        PtCase{"DCVPT", DCVPT}, PtCase{"DHPT", DHPT}, PtCase{"DSPT", DSPT}, PtCase{"DUPT", DUPT},
        PtCase{"DVPT", DVPT}, PtCase{"DWPT", DWPT}}) {
    Tally tally(c.name);
    PtStates states(20261214);
    for (int i = 0; i < kStates; ++i) {
      const sample::Row r = states.next();
      tally.check(c.routine(r.p, r.T), r.p, r.T);
    }
  }
}

// DTPH, DTPS, DTPV: a pressure of the (p, T) states, the second argument uniform (the volume
// log-uniform) between its values at the melting temperature and at 1000 K, the bounds of the
// validity test.
TEST_F(FiniteResults, InverseRoutinesOfPressure) {
  UNIT_PT = 0;
  struct Inverse {
    const char* name;
    PtRoutine forward;
    PtRoutine inverse;
    bool log_uniform;
  };
  for (const Inverse& c : {Inverse{"DTPH", DHPT, DTPH, false}, Inverse{"DTPS", DSPT, DTPS, false},
                           Inverse{"DTPV", DVPT, DTPV, true}}) {
    Tally tally(c.name);
    PtStates states(20261215);
    for (int i = 0; i < kInverseStates; ++i) {
      const double p = states.next().p;
      const double lo = c.forward(p, F_TM_P(p));
      const double hi = c.forward(p, F_TMAX());
      const double x = states.uniform();
      if (is_failure_value(lo) || is_failure_value(hi)) continue;
      const double y = c.log_uniform ? lo * std::pow(hi / lo, x) : lo + (hi - lo) * x;
      tally.check(c.inverse(p, y), p, y);
    }
  }
}

// DTUV, DPUV and DPTV have no validity test: states (T, v) of the equation's range, with the
// internal energy there.
TEST_F(FiniteResults, RoutinesOfVolume) {
  UNIT_PT = 0;
  Tally tuv("DTUV");
  Tally puv("DPUV");
  Tally ptv("DPTV");
  PtStates states(20261216);
  const double kg = F_MW() * 0.001;  // kg/mol
  for (int i = 0; i < kStates; ++i) {
    double T = 0.0;
    double v = 0.0;
    if (!next_tv(states, T, v)) continue;
    int status = 0;
    const double u = F_U_TV(status, T, v * kg) / kg;
    tuv.check(DTUV(u, v), u, v);
    puv.check(DPUV(u, v), u, v);
    ptv.check(DPTV(T, v), T, v);
  }
}

// The dimensionless routines at tau and delta of the states (T, v), and f_tau, f_delta of them.
TEST_F(FiniteResults, DimensionlessRoutines) {
  UNIT_PT = 0;
  using Reduced = double (*)(double, double);
  struct Named {
    const char* name;
    Reduced routine;
  };
  const Named routines[] = {
      {"f_h", f_h}, {"f_s", f_s}, {"f_cv", f_cv}, {"f_phi_r_d", f_phi_r_d}, {"f_phi_r_td", f_phi_r_td}};
  for (const Named& c : routines) {
    Tally tally(c.name);
    PtStates states(20261217);
    for (int i = 0; i < kStates; ++i) {
      double T = 0.0;
      double v = 0.0;
      if (!next_tv(states, T, v)) continue;
      const double tau = f_tau(T);
      const double delta = f_delta(v * F_MW() * 0.001);
      tally.check(c.routine(tau, delta), tau, delta);
    }
  }
  Tally tau("f_tau");
  Tally delta("f_delta");
  PtStates states(20261218);
  for (int i = 0; i < kStates; ++i) {
    double T = 0.0;
    double v = 0.0;
    if (!next_tv(states, T, v)) continue;
    tau.check(f_tau(T), T, 0.0);
    delta.check(f_delta(v * F_MW() * 0.001), v, 0.0);
  }
}

// The states at which DWPT returned NaN as a value: dense fluid at 200-440 MPa and 50-72 K, where
// the equation of state gives a negative square of the speed of sound. Found among 100,000 states
// of the (p, T) distribution above (seed 12345, 37 states) and among the states of the test of the
// routines of pressure and temperature (seed 20261214, 6 states). Now VALUE_NO_CONVERGENCE with its message,
// as for any computing routine that fails; the isentropic compressibility (DBSPT), which needs the same speed
// of sound, likewise.
TEST_F(FiniteResults, NoSpeedOfSoundWhereTheEquationGivesANegativeSquare) {
  UNIT_PT = 0;
  const double states[][2] = {
      {202360619.69707978, 54.566850203435969}, {212599069.11621061, 50.32600620196817},
      {216055865.7562201, 56.07834861285},      {217960886.59785983, 56.170698741098626},
      {218793829.438905, 56.222930452918078},   {219019694.16711903, 57.180165334939723},
      {225295697.65242931, 58.166185745555261}, {227267743.8286607, 58.247396795621221},
      {247349662.63392431, 60.115979289726859}, {252008635.87018666, 60.557670270241729},
      {253460521.58408096, 60.749302172313129}, {273054078.58723056, 61.680480549065521},
      {274170256.81044793, 62.83646770369981},  {277265201.24279356, 62.863348457094069},
      {278485628.49428099, 63.184645990624915}, {278610636.67776638, 62.283927586359425},
      {280776439.97315586, 62.945912724696882}, {294302224.62745696, 63.388571257013623},
      {296131293.8014698, 63.297220949046562},  {301992945.20001149, 64.903784735706665},
      {303582052.1617775, 65.10816706218634},   {306824495.03184354, 64.489259959517511},
      {309383696.7126236, 64.72887298541103},   {313277319.74963951, 65.116839147584088},
      {316090320.50883418, 65.622654115018562}, {319461258.70527577, 65.103456105262438},
      {319843457.86273223, 65.552555307659972}, {320238639.11815447, 65.005047284720831},
      {321003685.70899707, 65.311376494759514}, {322447468.06007338, 65.319700019021525},
      {322894577.00772381, 66.145983261202915}, {335926178.87113833, 66.235247120240501},
      {341992278.57543284, 67.075232085964217}, {343276318.15473568, 67.061744150717857},
      {343637902.16063112, 66.754670155016399}, {344958248.7973398, 67.448493916280015},
      {380378342.67965615, 68.220146523111794}, {383127674.69236279, 69.283889643982832},
      {393451718.78463382, 69.466578216097886}, {397757373.38481718, 70.192716998194015},
      {398333062.55599099, 70.211598613836514}, {419820138.09069049, 69.957785009735275},
      {439329853.47312969, 71.876462373936505},
  };
  for (const auto& st : states) {
    const double p = st[0];
    const double T = st[1];
    EXPECT_NE(DVPT(p, T), VALUE_NO_CONVERGENCE) << "the density solve succeeds at p = " << p << ", T = " << T;
    EXPECT_EQ(DWPT(p, T), VALUE_NO_CONVERGENCE) << "p = " << p << ", T = " << T;
    EXPECT_EQ(DBSPT(p, T), VALUE_NO_CONVERGENCE) << "p = " << p << ", T = " << T;
  }
  MESSAGE_SWITCH = 1;
  EXPECT_EQ(testing::captured_stdout([&] { DWPT(states[0][0], states[0][1]); }),
            " **** NO CONVERGENCE AT DWPT ****\n");
}

}  // namespace
}  // namespace hyprop
