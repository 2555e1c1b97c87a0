// tavrin_defueling: simulates the discharge of a vehicle's hydrogen tanks at a falling regulator
// pressure. Usage: tavrin_defueling [run-configuration file]  (default "Inf.txt").
#include <cstdio>
#include <exception>
#include <memory>

#include "common/input_error.h"
#include "defueling/defueling_driver.h"
#include "defueling/discharge_steps.h"

int main(int argc, char** argv) {
  try {
    // The state is large (sheet rows, grids, wall profiles): allocated once for the whole process.
    auto state = std::make_unique<tavrin::DefuelingState>();
    return tavrin::run_defueling_program(argc, argv, *state, stdout);
  } catch (const tavrin::InputError& e) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  } catch (const tavrin::DefuelingStop& e) {
    std::fflush(stdout);
    std::fprintf(stderr, "tavrin_defueling stopped: %s\n", e.what());
    return 2;
  } catch (const std::exception& e) {
    std::fflush(stdout);
    std::fprintf(stderr, "tavrin_defueling: %s\n", e.what());
    return 3;
  }
}
