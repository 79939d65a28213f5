#include <cstddef>
#include <cstdint>

#include "benchmark/benchmark.h"
#include "layout/numeric_field.h"

namespace kestravoln {
namespace {

// Scores as they turn up in result rows: ordinary, rounding up, below one,
// negative, too wide for the field.
constexpr float kScores[] = {6.3f,   9.9995f, 0.0625f, -0.5f,
                             204.0f, 3.05f,   87.125f, -9.0f};
constexpr std::size_t kScoreCount = sizeof kScores / sizeof kScores[0];

constexpr std::int32_t kNumbers[] = {0,    120,    2000,      14806,
                                     -999, 100000, INT32_MIN, 7};
constexpr std::size_t kNumberCount = sizeof kNumbers / sizeof kNumbers[0];

// One f7.3 field per iteration.
void BM_FormatFixed(benchmark::State& state) {
  char out[7];
  std::size_t i = 0;
  for (auto _ : state) {
    FormatFixed(kScores[i], 7, 3, out);
    benchmark::DoNotOptimize(out);
    benchmark::ClobberMemory();
    i = (i + 1) % kScoreCount;
  }
}
BENCHMARK(BM_FormatFixed);

// One i5 field per iteration.
void BM_FormatInteger(benchmark::State& state) {
  char out[5];
  std::size_t i = 0;
  for (auto _ : state) {
    FormatInteger(kNumbers[i], 5, out);
    benchmark::DoNotOptimize(out);
    benchmark::ClobberMemory();
    i = (i + 1) % kNumberCount;
  }
}
BENCHMARK(BM_FormatInteger);

}  // namespace
}  // namespace kestravoln
