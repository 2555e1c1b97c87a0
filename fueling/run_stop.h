// The fueling simulator's exception for a run that cannot go on: a guard of the ramp-rate search
// or the fill loop, or a result file that cannot be written.
#pragma once

#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>

#include "common/input_error.h"

namespace tavrin {

struct FillState;

// Thrown when the sweep must stop: a fill run that passes the simulated-time limit, a sweep point
// that needs more fill runs than allowed, or a result file that cannot be created or written. The message
// names the sweep point and the run (or the file). main catches it, prints what() once on standard error and
// exits with a non-zero status.
struct RunStop : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// "Tprecool -40.0 C, fill run #7" for the current sweep point and run.
std::string run_context(const FillState& s);

// The exit statuses of the fueling programs around their body: its own status, or 1 for an input
// error, 2 for a stopped run, 3 for any other failure (prefixed with the program's name), each with
// its message once on standard error after the console output so far.
template <typename Body>
int run_program(const char* program, Body&& body) {
  try {
    return body();
  } catch (const InputError& e) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  } catch (const RunStop& e) {
    // The progress line of the stopped run has no line end yet.
    std::fputc('\n', stdout);
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", e.what());
    return 2;
  } catch (const std::exception& e) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s: %s\n", program, e.what());
    return 3;
  }
}

}  // namespace tavrin
