// 2^d correctly rounded against the platform's pow(2, d), on the values APEX entries hold: time
// values of -5 to 13 and aperture values of 0 to 10 in hundredths, and random doubles.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "attributes/exp2.h"

namespace exifac {
namespace {

std::vector<double> apexValues() {
  std::vector<double> values;
  for (int n = -500; n <= 1300; ++n) values.push_back(n / 100.0);
  return values;
}

std::vector<double> randomValues() {
  std::mt19937_64 random(1);
  std::uniform_real_distribution<double> d(-30.0, 30.0);
  std::vector<double> values(2048);
  for (double& v : values) v = d(random);
  return values;
}

template <double (*Power)(double)>
void run(benchmark::State& state, const std::vector<double>& values) {
  for (auto _ : state) {
    for (const double d : values) benchmark::DoNotOptimize(Power(d));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(values.size()));
}

double platformPow(double d) {
  return std::pow(2.0, d);
}

void BM_Exp2RoundedApex(benchmark::State& state) {
  run<exp2Rounded>(state, apexValues());
}
void BM_PowApex(benchmark::State& state) {
  run<platformPow>(state, apexValues());
}
void BM_Exp2RoundedRandom(benchmark::State& state) {
  run<exp2Rounded>(state, randomValues());
}
void BM_PowRandom(benchmark::State& state) {
  run<platformPow>(state, randomValues());
}
// The evaluation for the values the kernel leaves open (about one in 100,000).
void BM_Exp2Exact(benchmark::State& state) {
  run<exp2Exact>(state, randomValues());
}

BENCHMARK(BM_Exp2RoundedApex);
BENCHMARK(BM_PowApex);
BENCHMARK(BM_Exp2RoundedRandom);
BENCHMARK(BM_PowRandom);
BENCHMARK(BM_Exp2Exact);

}  // namespace
}  // namespace exifac

BENCHMARK_MAIN();
