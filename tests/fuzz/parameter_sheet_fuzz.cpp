// Fuzz target: a parameter sheet read, applied and turned into each simulator's network. Any bytes
// must end either in a usable network or in one clear rejection; the table limits must hold.
#include <memory>
#include <sstream>

#include "common/run_config.h"
#include "defueling/defueling_sheet.h"
#include "defueling/defueling_state.h"
#include "fueling/fill_network.h"
#include "fueling/fill_state.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

// The states are large (the grids alone are megabytes): make them once and reset the sheet part.
tavrin::FillState& fill_state() {
  static auto s = std::make_unique<tavrin::FillState>();
  return *s;
}
tavrin::DefuelingState& defueling_state() {
  static auto s = std::make_unique<tavrin::DefuelingState>();
  return *s;
}

void fueling(const std::string& text) {
  tavrin::FillState& s = fill_state();
  std::istringstream in(text);
  try {
    tavrin::read_parameter_sheet(s.sheet, in, tavrin::fuzz::kSource, tavrin::kFuelingSheet);
    tavrin::apply_parameter_sheet(s.sheet, tavrin::kFuelingSheet);
    if (s.sheet.ncomp > tavrin::kMaxComponent || s.sheet.ntank_numbers > tavrin::kMaxTanks) __builtin_trap();
    s.config.sheet_path = tavrin::fuzz::kSource;
    tavrin::build_fill_network(s);
  } catch (const tavrin::InputError& error) {
    tavrin::fuzz::check_rejection(error);
  }
}

void defueling(const std::string& text) {
  tavrin::DefuelingState& s = defueling_state();
  std::istringstream in(text);
  try {
    tavrin::read_parameter_sheet(s.sheet, in, tavrin::fuzz::kSource, tavrin::kDefuelingSheet);
    tavrin::apply_parameter_sheet(s.sheet, tavrin::kDefuelingSheet);
    tavrin::apply_defueling_sheet(s, tavrin::fuzz::kSource);
  } catch (const tavrin::InputError& error) {
    tavrin::fuzz::check_rejection(error);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  const std::string text = tavrin::fuzz::as_text(data, size);
  fueling(text);
  defueling(text);
  return 0;
}
