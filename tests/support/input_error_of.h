// Test support: the message of the input error an action throws, so that a test compares messages with
// EXPECT_EQ and a table of cases reads as inputs beside their exact messages.
#pragma once

#include <string>
#include <utility>

#include "common/input_error.h"

namespace tavrin {

// The InputError's message, or `no_error` when the action throws none (a different exception escapes).
template <typename Action>
std::string input_error_of(Action&& action, const std::string& no_error = "(no error)") {
  try {
    std::forward<Action>(action)();
  } catch (const InputError& e) {
    return e.what();
  }
  return no_error;
}

}  // namespace tavrin
