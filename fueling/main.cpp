// tavrin_optimal: fueling simulator with the ramp-rate search over a precooling sweep.
// Usage: tavrin_optimal [run-configuration file]   (default "Inf.txt" in the working directory)
#include <cstdio>
#include <exception>
#include <memory>

#include "common/input_error.h"
#include "fueling/fill_run.h"
#include "fueling/fill_state.h"
#include "fueling/run_stop.h"

int main(int argc, char** argv) {
  // The state holds every fixed-capacity table of the simulator (several MB): one heap
  // allocation for the whole process.
  auto state = std::make_unique<tavrin::FillState>();
  try {
    return tavrin::run_optimal(*state, argc, argv, tavrin::fill_run);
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
    std::fprintf(stderr, "tavrin_optimal: %s\n", e.what());
    return 3;
  }
}
