// Writes a sample of exported values (value_sample.h) to standard output, one state per line:
//   value_sample_write <states> [<seed>]
// The committed sample tests/hyprop/value_sample.txt is the output for 2000 states and the default
// seed, written with the library whose results it keeps; a larger run with another seed, compared
// against the same run of an earlier build, checks a change of the library on many more states.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tests/hyprop/value_sample.h"

namespace {

std::uint64_t bits_of(double x) {
  std::uint64_t b;
  std::memcpy(&b, &x, sizeof b);
  return b;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: %s <states> [<seed>]\n", argv[0]);
    return 2;
  }
  const long states = std::strtol(argv[1], nullptr, 10);
  const std::uint64_t seed = argc == 3 ? std::strtoull(argv[2], nullptr, 10) : hyprop::sample::kSeed;
  if (states <= 0) {
    std::fprintf(stderr, "%s: the number of states must be positive, not %s\n", argv[0], argv[1]);
    return 2;
  }
  hyprop::KPAMES(0, 0);
  hyprop::sample::Sequence seq(seed);
  for (long i = 0; i < states; ++i) {
    hyprop::sample::Row row = hyprop::sample::next_state(seq);
    hyprop::sample::compute(row);
    std::printf("%016" PRIx64 " %016" PRIx64, bits_of(row.p), bits_of(row.T));
    for (double x : row.values) std::printf(" %016" PRIx64, bits_of(x));
    std::printf("\n");
  }
  return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}
