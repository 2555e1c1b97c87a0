// tavrin_optimal: fueling simulator with the ramp-rate search over a precooling sweep.
// Usage: tavrin_optimal [run-configuration file]   (default "Inf.txt" in the working directory)
//        tavrin_optimal CONFIG [--point K] [--carry-in FILE] [--carry-out FILE]
//        (one sweep point run on its own from a carried search state: fueling/sweep_carry.h)
#include <memory>

#include "common/run_program.h"
#include "fueling/fill_driver.h"
#include "fueling/fill_run.h"
#include "fueling/fill_state.h"

int main(int argc, char** argv) {
  // The state holds every fixed-capacity table of the simulator (several MB): one heap
  // allocation for the whole process.
  auto state = std::make_unique<tavrin::FillState>();
  return tavrin::run_program("tavrin_optimal",
                             [&] { return tavrin::run_optimal(*state, argc, argv, tavrin::fill_run); });
}
