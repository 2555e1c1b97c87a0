// Heat-transfer options of the run configuration and the tank correlations they select.
#include "common/heat_transfer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "common/input_error.h"
#include "common/run_config.h"
#include "tests/support/input_error_of.h"

namespace tavrin {
namespace {

const std::string kSeven = "grids/\nsheet.csv\n-\n-\nstatus.txt\nser_\nsum_\n";

// The stream is named "Inf.txt", so every error message starts with that name followed by the line
// number.
RunConfig parse(const std::string& text) {
  std::istringstream in(text);
  return read_run_config(in, "Inf.txt");
}

// Returns the message of the input error the parse raises, so each fault case can compare the
// whole text.
std::string error_of(const std::string& text) {
  return input_error_of([&] { parse(text); });
}

// Three tails that must be ignored: none at all, a heat_transfer line placed after other text, and
// a first word that only begins with heat_transfer. Each one leaves given false and both models at
// design.
TEST(HeatTransferLine, AbsentLineOrOtherTextKeepsTheBuiltInModels) {
  for (const std::string& tail : {std::string(), std::string("extra\nheat_transfer fill=woodfield\n"),
                                  std::string("heat_transfers fill=woodfield\n")}) {
    const RunConfig cfg = parse(kSeven + tail);
    EXPECT_FALSE(cfg.heat.given) << tail;
    EXPECT_EQ(cfg.heat.fill, TankHeatModel::design);
    EXPECT_EQ(cfg.heat.discharge, TankHeatModel::design);
  }
}

TEST(HeatTransferLine, ReadsModelsAndConstantAfterBlankLines) {
  // Blank lines before the line, leading and repeated blanks, keys in either order and a CR line
  // end are all accepted here.
  const RunConfig cfg =
      parse(kSeven + "\n\n  heat_transfer  discharge=churchill_chu fill=constant constant=250.5\r\n");
  EXPECT_TRUE(cfg.heat.given);
  EXPECT_EQ(cfg.heat.fill, TankHeatModel::constant);
  EXPECT_EQ(cfg.heat.discharge, TankHeatModel::churchill_chu);
  EXPECT_EQ(cfg.heat.constant_h, 250.5);
  // Without a tank_update key the tank is not updated every step.
  EXPECT_FALSE(cfg.heat.tank_every_step);
  EXPECT_TRUE(parse(kSeven + "heat_transfer tank_update=every_step").heat.tank_every_step);
  EXPECT_FALSE(parse(kSeven + "heat_transfer tank_update=interval").heat.tank_every_step);
  const RunConfig only_fill = parse(kSeven + "heat_transfer fill=turbulent_natural");
  EXPECT_EQ(only_fill.heat.fill, TankHeatModel::turbulent_natural);
  // A model that is not named keeps design, even when the other model is given.
  EXPECT_EQ(only_fill.heat.discharge, TankHeatModel::design);
  // heat_model_name and the parser must agree for each of these models. constant is left out
  // because it also needs constant=H.
  for (TankHeatModel m : {TankHeatModel::design, TankHeatModel::woodfield, TankHeatModel::woodfield_natural,
                          TankHeatModel::turbulent_natural, TankHeatModel::churchill_chu}) {
    EXPECT_EQ(parse(kSeven + "heat_transfer fill=" + heat_model_name(m)).heat.fill, m);
  }
}

TEST(HeatTransferLine, FaultsNameFileLineAndValue) {
  const struct {
    const char* line;
    const char* message;
  } cases[] = {
      {"heat_transfer fill=wodfield",
       "Inf.txt:10: heat_transfer: fill=wodfield is not a model; use design, woodfield, woodfield_natural, "
       "turbulent_natural, churchill_chu or constant"},
      {"heat_transfer fill",
       "Inf.txt:10: heat_transfer: 'fill' is not KEY=VALUE (keys fill, discharge, constant, tank_update)"},
      {"heat_transfer fill=design fill=woodfield", "Inf.txt:10: heat_transfer: fill is given twice"},
      {"heat_transfer tank_update=always",
       "Inf.txt:10: heat_transfer: tank_update=always is not interval or every_step"},
      {"heat_transfer jet=woodfield",
       "Inf.txt:10: heat_transfer: unknown key 'jet' (keys fill, discharge, constant, tank_update)"},
      {"heat_transfer discharge=constant",
       "Inf.txt:10: heat_transfer: the constant model needs constant=H (W/(m^2 K))"},
      {"heat_transfer fill=woodfield constant=200",
       "Inf.txt:10: heat_transfer: constant=H is given but no model is constant"},
      {"heat_transfer fill=constant constant=0",
       "Inf.txt:10: heat_transfer: constant=0 must be a coefficient in W/(m^2 K), 0 < H <= 100000"},
      {"heat_transfer fill=constant constant=2e5",
       "Inf.txt:10: heat_transfer: constant=2e5 must be a coefficient in W/(m^2 K), 0 < H <= 100000"},
      {"heat_transfer fill=constant constant=nan",
       "Inf.txt:10: heat_transfer: constant=nan must be a coefficient in W/(m^2 K), 0 < H <= 100000"},
      {"heat_transfer fill=constant constant=200W",
       "Inf.txt:10: heat_transfer: constant=200W must be a coefficient in W/(m^2 K), 0 < H <= 100000"},
  };
  // The two blank lines move the case line from 8 to 10.
  for (const auto& c : cases) EXPECT_EQ(error_of(kSeven + "\n\n" + c.line + "\n"), c.message) << c.line;
}

TEST(TankModelNu, CorrelationsAtAReferencePoint) {
  // Ra = 1e10, Pr = 0.7, Re on the inlet bore 1e5.
  const double ra = 1.0e10, pr = 0.7, re = 1.0e5;
  const double natural = 0.104 * std::pow(ra, 0.352);
  EXPECT_DOUBLE_EQ(tank_model_nu(TankHeatModel::woodfield_natural, re, ra, pr), natural);
  EXPECT_DOUBLE_EQ(tank_model_nu(TankHeatModel::woodfield, re, ra, pr), 0.56 * std::pow(re, 0.67) + natural);
  // With Re = 0 the forced term 0.56 Re^0.67 is zero, leaving only the natural term.
  EXPECT_DOUBLE_EQ(tank_model_nu(TankHeatModel::woodfield, 0.0, ra, pr), natural);
  // 2154.4346900318837 is (1e10)^(1/3), the cube root of Ra at this point.
  EXPECT_NEAR(tank_model_nu(TankHeatModel::turbulent_natural, re, ra, pr), 0.13 * 2154.4346900318837, 1e-9);
  // Churchill and Chu: (0.60 + 0.387 Ra^(1/6) / (1 + (0.559/Pr)^(9/16))^(8/27))^2 = 240.12 at these values.
  const double f = std::pow(1.0 + std::pow(0.559 / 0.7, 0.5625), 8.0 / 27.0);
  // The bracket is squared as a product. EXPECT_DOUBLE_EQ below allows only a few units in the
  // last place, so the two computations must stay close.
  const double cc =
      (0.60 + 0.387 * std::pow(ra, 1.0 / 6.0) / f) * (0.60 + 0.387 * std::pow(ra, 1.0 / 6.0) / f);
  EXPECT_DOUBLE_EQ(tank_model_nu(TankHeatModel::churchill_chu, re, ra, pr), cc);
  EXPECT_NEAR(cc, 240.12, 0.01);
}

}  // namespace
}  // namespace tavrin
