// Fuzz target: the carry-file reader of tavrin_optimal takes any bytes and either returns five finite
// values with a starting ramp rate above 0, or rejects the file with one clear line.
#include <cmath>
#include <sstream>

#include "fueling/sweep_carry.h"
#include "tests/fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  std::istringstream in(tavrin::fuzz::as_text(data, size));
  try {
    const tavrin::CarryState c = tavrin::read_carry_state(in, tavrin::fuzz::kSource);
    for (const double v :
         {c.aprr_start, c.aprr_prev, c.resid_prev_std, c.resid_prev_mfr, c.resid_prev_hose}) {
      if (!std::isfinite(v)) __builtin_trap();
    }
    if (!(c.aprr_start > 0.0)) __builtin_trap();
  } catch (const tavrin::InputError& error) {
    tavrin::fuzz::check_rejection(error);
  }
  return 0;
}
