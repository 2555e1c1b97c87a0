// tavrin_replay: replays a measured station log through the fueling model of a vehicle.
// Usage: tavrin_replay RUNCONFIG STATIONLOG
#include <cstdio>
#include <exception>
#include <memory>

#include "common/input_error.h"
#include "fueling/fill_state.h"
#include "fueling/replay_driver.h"
#include "fueling/run_stop.h"

int main(int argc, char** argv) {
  // The state holds every fixed-capacity table of the simulator (several MB): one heap
  // allocation for the whole process.
  auto state = std::make_unique<tavrin::FillState>();
  try {
    return tavrin::run_replay(*state, argc, argv);
  } catch (const tavrin::InputError& e) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  } catch (const tavrin::RunStop& e) {
    // The progress line of the stopped run has no line end yet.
    std::fputc('\n', stdout);
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", e.what());
    return 2;
  } catch (const std::exception& e) {
    std::fflush(stdout);
    std::fprintf(stderr, "tavrin_replay: %s\n", e.what());
    return 3;
  }
}
