// tavrin_replay: replays a measured station log through the fueling model of a vehicle.
// Usage: tavrin_replay RUNCONFIG STATIONLOG
#include <memory>

#include "common/run_program.h"
#include "fueling/fill_state.h"
#include "fueling/replay_driver.h"

int main(int argc, char** argv) {
  // The state holds every fixed-capacity table of the simulator (several MB): one heap
  // allocation for the whole process.
  auto state = std::make_unique<tavrin::FillState>();
  return tavrin::run_program("tavrin_replay", [&] { return tavrin::run_replay(*state, argc, argv); });
}
