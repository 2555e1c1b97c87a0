// Calls per second of tavrin::cr::exp, log, pow and cbrt next to the C library's functions, on
// arguments of the kind the property library and the simulators pass: a fixed table of 1024 values
// cycled through, every result summed so that no call can be left out.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <random>
#include <vector>

#include "crmath/crmath.h"

namespace {

constexpr std::size_t kCount = 1024;

struct Arguments {
  std::vector<double> x, y;
};

// exp: -40..40 (Helmholtz and transport exponents); log: 1e-3..1e3 (temperatures, densities,
// reduced variables); pow: Reynolds-like bases 1e2..1e6 with exponents -0.3..0.9; cbrt: 0..1.
const Arguments& arguments(int kind) {
  static Arguments table[4];
  Arguments& a = table[kind];
  if (a.x.empty()) {
    std::mt19937_64 g(kind + 1);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    for (std::size_t i = 0; i < kCount; ++i) {
      const double r = u(g);
      const double s = u(g);
      switch (kind) {
        case 0:
          a.x.push_back(-40.0 + 80.0 * r);
          break;
        case 1:
          a.x.push_back(std::exp2(-10.0 + 20.0 * r));
          break;
        case 2:
          a.x.push_back(100.0 * std::exp2(13.3 * r));
          a.y.push_back(-0.3 + 1.2 * s);
          break;
        default:
          a.x.push_back(r);
          break;
      }
    }
  }
  return a;
}

template <double (*F)(double)>
void unary(benchmark::State& state, int kind) {
  const Arguments& a = arguments(kind);
  double sum = 0.0;
  std::size_t i = 0;
  for (auto _ : state) {
    sum += F(a.x[i]);
    i = (i + 1) & (kCount - 1);
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations());
}

template <double (*F)(double, double)>
void binary(benchmark::State& state) {
  const Arguments& a = arguments(2);
  double sum = 0.0;
  std::size_t i = 0;
  for (auto _ : state) {
    sum += F(a.x[i], a.y[i]);
    i = (i + 1) & (kCount - 1);
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations());
}

double libc_exp(double x) {
  return std::exp(x);
}
double libc_log(double x) {
  return std::log(x);
}
double libc_cbrt(double x) {
  return std::cbrt(x);
}
double libc_pow(double x, double y) {
  return std::pow(x, y);
}

void BM_CrExp(benchmark::State& s) {
  unary<tavrin::cr::exp>(s, 0);
}
void BM_LibcExp(benchmark::State& s) {
  unary<libc_exp>(s, 0);
}
void BM_CrLog(benchmark::State& s) {
  unary<tavrin::cr::log>(s, 1);
}
void BM_LibcLog(benchmark::State& s) {
  unary<libc_log>(s, 1);
}
void BM_CrPow(benchmark::State& s) {
  binary<tavrin::cr::pow>(s);
}
void BM_LibcPow(benchmark::State& s) {
  binary<libc_pow>(s);
}
void BM_CrCbrt(benchmark::State& s) {
  unary<tavrin::cr::cbrt>(s, 3);
}
void BM_LibcCbrt(benchmark::State& s) {
  unary<libc_cbrt>(s, 3);
}

}  // namespace

BENCHMARK(BM_CrExp);
BENCHMARK(BM_LibcExp);
BENCHMARK(BM_CrLog);
BENCHMARK(BM_LibcLog);
BENCHMARK(BM_CrPow);
BENCHMARK(BM_LibcPow);
BENCHMARK(BM_CrCbrt);
BENCHMARK(BM_LibcCbrt);
