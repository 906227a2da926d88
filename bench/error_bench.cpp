// Cost of failing through two layers of context, against the success path.

#include <benchmark/benchmark.h>

#include "util/error.h"

namespace {

// inner fails on a negative value, and outer adds context to that error and returns early. With 3,
// outer gets 6 and returns 7; with -3 the addition is never reached.
std::expected<int, util::Error> inner(int x) {
  if (x < 0) return util::fail("negative value {}", x);
  return x * 2;
}

util::Result<int> outer(int x) {
  TILMARK_TRY(int v, util::with_context(inner(x), "read {}", "rulesmd.ini"));
  return v + 1;
}

void BM_ResultSuccess(benchmark::State& state) {
  int x = 3;
  for (auto _ : state) {
    benchmark::DoNotOptimize(outer(x));
  }
}
BENCHMARK(BM_ResultSuccess);

void BM_ResultFailureWithContext(benchmark::State& state) {
  int x = -3;
  for (auto _ : state) {
    benchmark::DoNotOptimize(outer(x));
  }
}
BENCHMARK(BM_ResultFailureWithContext);

}  // namespace
