// The exported routines keep their results bit for bit on the committed sample of states
// (value_sample.h), written by value_sample_write from the library whose results it keeps. A change
// that moves any result, even in the last bit, shows here; a change that means to must rewrite the
// sample and say why.
#include "tests/hyprop/value_sample.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/hyprop/settings_fixture.h"

#ifndef HYPROP_VALUE_SAMPLE
#error "HYPROP_VALUE_SAMPLE must name the committed sample file"
#endif

namespace hyprop {
namespace {

using ValueSample = testing::Settings;

double from_hex(const std::string& field, bool& ok) {
  char* end = nullptr;
  const std::uint64_t b = std::strtoull(field.c_str(), &end, 16);
  ok = ok && field.size() == 16 && end == field.c_str() + field.size();
  double x;
  std::memcpy(&x, &b, sizeof x);
  return x;
}

std::uint64_t bits_of(double x) {
  std::uint64_t b;
  std::memcpy(&b, &x, sizeof b);
  return b;
}

TEST_F(ValueSample, EveryResultKeepsItsBits) {
  UNIT_PT = 0;
  UNIT_A = 1;
  std::ifstream in(HYPROP_VALUE_SAMPLE);
  ASSERT_TRUE(in) << HYPROP_VALUE_SAMPLE << " cannot be read";
  std::string line;
  int rows = 0;
  int mismatches = 0;
  while (std::getline(in, line)) {
    ++rows;
    std::istringstream fields(line);
    std::string field;
    bool ok = true;
    sample::Row want;
    fields >> field;
    want.p = from_hex(field, ok);
    fields >> field;
    want.T = from_hex(field, ok);
    for (double& x : want.values) {
      fields >> field;
      x = from_hex(field, ok);
    }
    ASSERT_TRUE(ok && !(fields >> field)) << HYPROP_VALUE_SAMPLE << " line " << rows << " is malformed";
    sample::Row got{want.p, want.T, {}};
    sample::compute(got);
    for (std::size_t k = 0; k < sample::kColumns.size(); ++k) {
      if (bits_of(got.values[k]) == bits_of(want.values[k])) continue;
      // The first few in full; the count at the end.
      if (++mismatches <= 20) {
        ADD_FAILURE() << sample::kColumns[k] << " at p = " << want.p << " Pa, T = " << want.T << " K (line "
                      << rows << "): " << got.values[k] << ", the sample has " << want.values[k];
      }
    }
  }
  EXPECT_EQ(mismatches, 0) << "results differing from the sample";
  EXPECT_GE(rows, 2000) << "the sample is shorter than the one written";
}

}  // namespace
}  // namespace hyprop
