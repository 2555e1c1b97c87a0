/*
 * Reads the optional heat_transfer line of a run configuration into HeatTransferOptions and
 * evaluates the Nusselt correlations that the line can select. One name table serves both
 * directions: parse_heat_transfer_line maps written names to models through model_of, and
 * heat_model_name maps a model back to its name. Each KEY=VALUE word is checked as it is read, and
 * the pairing of the constant model with constant=H is checked only after the whole line. Every
 * rejection throws InputError prefixed with where(source, line).
 */
#include "common/heat_transfer.h"

#include <cmath>
#include <cstdlib>
#include <sstream>

#include "common/input_error.h"
#include "common/text_input.h"
#include "crmath/crmath.h"

namespace tavrin {

namespace {

// One entry per model; kModels drives both parsing and naming, so a new model needs an entry here
// and a mention in model_of's error text.
struct NamedModel {
  const char* name;
  TankHeatModel model;
};

constexpr NamedModel kModels[] = {
    {"design", TankHeatModel::design},
    {"woodfield", TankHeatModel::woodfield},
    {"woodfield_natural", TankHeatModel::woodfield_natural},
    {"turbulent_natural", TankHeatModel::turbulent_natural},
    {"churchill_chu", TankHeatModel::churchill_chu},
    {"constant", TankHeatModel::constant},
};

constexpr double kMaxConstantH = 1.0e5;  // W/(m^2 K): far above any gas-side coefficient

// Marked noreturn, so callers such as model_of need no return statement after calling it.
[[noreturn]] void fail(const std::string& source, int line, const std::string& what) {
  throw InputError(where(source, line) + "heat_transfer: " + what);
}

TankHeatModel model_of(const std::string& value, const std::string& key, const std::string& source,
                       int line) {
  for (const NamedModel& m : kModels) {
    if (value == m.name) return m.model;
  }
  fail(source, line,
       key + "=" + value +
           " is not a model; use design, woodfield, woodfield_natural, turbulent_natural, churchill_chu or "
           "constant");
}

}  // namespace

const char* heat_model_name(TankHeatModel model) {
  for (const NamedModel& m : kModels) {
    if (m.model == model) return m.name;
  }
  // Reached only for a value outside the six enumerators, since kModels lists all six.
  return "design";
}

HeatTransferOptions parse_heat_transfer_line(const std::string& text, const std::string& source, int line) {
  std::istringstream words(text);
  std::string word;
  words >> word;
  // An empty text leaves word empty, so it also fails here; the message quotes at most the first
  // 40 characters.
  if (word != "heat_transfer") {
    throw InputError(where(source, line) + "only a heat_transfer line may follow the seven entries, found '" +
                     text.substr(0, 40) + "'");
  }
  HeatTransferOptions opts;
  opts.given = true;
  bool has_fill = false;
  bool has_discharge = false;
  bool has_constant = false;
  bool has_tank_update = false;
  while (words >> word) {
    const std::size_t eq = word.find('=');
    // Rejects a word without '=' ("fill"), with an empty key ("=design") and with an empty value
    // ("fill=").
    if (eq == std::string::npos || eq == 0 || eq + 1 == word.size()) {
      fail(source, line, "'" + word + "' is not KEY=VALUE (keys fill, discharge, constant, tank_update)");
    }
    const std::string key = word.substr(0, eq);
    const std::string value = word.substr(eq + 1);
    if (key == "fill" || key == "discharge") {
      // The reference selects this key's repeat flag, so one branch serves both fill and
      // discharge.
      bool& seen = key == "fill" ? has_fill : has_discharge;
      if (seen) fail(source, line, key + " is given twice");
      seen = true;
      (key == "fill" ? opts.fill : opts.discharge) = model_of(value, key, source, line);
    } else if (key == "constant") {
      if (has_constant) fail(source, line, "constant is given twice");
      has_constant = true;
      char* end = nullptr;
      const double h = std::strtod(value.c_str(), &end);
      // Fails on no number ("abc"), on trailing text ("5W") and on values outside 0 < H <= 1e5,
      // e.g. "1e6". The negated comparisons also reject NaN.
      if (end == value.c_str() || *end != '\0' || !(h > 0.0) || !(h <= kMaxConstantH)) {
        fail(source, line, "constant=" + value + " must be a coefficient in W/(m^2 K), 0 < H <= 100000");
      }
      opts.constant_h = h;
    } else if (key == "tank_update") {
      if (has_tank_update) fail(source, line, "tank_update is given twice");
      has_tank_update = true;
      if (value != "interval" && value != "every_step") {
        fail(source, line, "tank_update=" + value + " is not interval or every_step");
      }
      // "interval" leaves the default false; only every_step turns updates on at every step.
      opts.tank_every_step = value == "every_step";
    } else {
      fail(source, line, "unknown key '" + key + "' (keys fill, discharge, constant, tank_update)");
    }
  }
  // These cross-checks run after every word is read, so key order does not matter. For example,
  // "fill=constant" without constant= fails, and so does "constant=50" with both models left at
  // design.
  const bool uses_constant =
      opts.fill == TankHeatModel::constant || opts.discharge == TankHeatModel::constant;
  if (uses_constant && !has_constant) fail(source, line, "the constant model needs constant=H (W/(m^2 K))");
  if (has_constant && !uses_constant) fail(source, line, "constant=H is given but no model is constant");
  return opts;
}

double tank_model_nu(TankHeatModel model, double re_inlet, double ra, double pr) {
  switch (model) {
    case TankHeatModel::woodfield:
      // With no inflow (re_inlet 0) the jet term is 0, which leaves exactly the woodfield_natural
      // value.
      return 0.56 * tavrin::cr::pow(re_inlet, 0.67) + 0.104 * tavrin::cr::pow(ra, 0.352);
    case TankHeatModel::woodfield_natural:
      return 0.104 * tavrin::cr::pow(ra, 0.352);
    case TankHeatModel::turbulent_natural:
      return 0.13 * tavrin::cr::pow(ra, 1.0 / 3.0);
    case TankHeatModel::churchill_chu: {
      // f depends only on Pr: at Pr = 0.559 the inner power is 1 and f = 2^(8/27), about 1.228.
      const double f = tavrin::cr::pow(1.0 + tavrin::cr::pow(0.559 / pr, 9.0 / 16.0), 8.0 / 27.0);
      const double root = 0.60 + 0.387 * tavrin::cr::pow(ra, 1.0 / 6.0) / f;
      return root * root;
    }
    case TankHeatModel::design:
    case TankHeatModel::constant:
      break;
  }
  // design and constant have no correlation here and yield 0.
  return 0.0;
}

}  // namespace tavrin
