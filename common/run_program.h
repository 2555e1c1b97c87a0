// The exception for a run that cannot go on (a guard of the fueling simulator's ramp-rate search or
// fill loop, or a result file that cannot be written) and run_program, the exit statuses of the
// programs that run the fueling model (tavrin_optimal, tavrin_replay and the profile training run).
#pragma once

#include <cstdio>
#include <exception>
#include <stdexcept>

#include "common/input_error.h"

namespace tavrin {

// Thrown when the sweep must stop: a fill run that passes the simulated-time limit, a sweep point
// that needs more fill runs than allowed, or a result file that cannot be created or written. The message
// names the sweep point and the run (or the file). main catches it, prints what() once on standard error and
// exits with a non-zero status.
struct RunStop : std::runtime_error {
  using std::runtime_error::runtime_error;
};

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
