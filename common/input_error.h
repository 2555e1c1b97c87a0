// The project's exception for bad input files.
#pragma once

#include <stdexcept>

namespace tavrin {

// Thrown by the readers for any input they cannot use. The message names the file, the line
// (where there is one) and what was wrong, e.g. "sheet.csv:31: expected 10 numbers after the two
// text fields, found 9". Each program's main catches it, prints what() once on standard error and
// exits with a non-zero status.
struct InputError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

}  // namespace tavrin
