// What every fuzz target demands of a rejected input: one clear line that names its source.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "common/input_error.h"

namespace tavrin::fuzz {

inline constexpr const char* kSource = "fuzz.csv";

// A rejection message must be non-empty, a single line, and start with the source name so the user
// knows which file to open. Anything else is a finding: abort so the fuzzer keeps the input.
inline void check_rejection(const InputError& error) {
  const std::string_view text = error.what();
  const bool names_source = text.substr(0, std::string_view(kSource).size()) == kSource;
  if (text.empty() || text.find('\n') != std::string_view::npos || !names_source) {
    std::fprintf(stderr, "unclear rejection message: [%s]\n", error.what());
    std::abort();
  }
}

inline std::string as_text(const unsigned char* data, std::size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

}  // namespace tavrin::fuzz
