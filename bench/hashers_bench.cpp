// Throughput of the state hasher over a large buffer, and the lookup hasher's
// cost per key.

#include <cstdint>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "util/lookup_hasher.h"
#include "util/state_hasher.h"

namespace {

// Each iteration makes a new hasher, so the time covers construction, one write of 16,777,216
// bytes and finish.
void BM_StateHasherWrite16MiB(benchmark::State& state) {
  std::vector<std::uint8_t> buffer(16u << 20);
  // The factor 131 is odd, so the bytes run through all 256 values before repeating: 7, 138, then
  // 269 cut to 13.
  for (std::size_t i = 0; i < buffer.size(); ++i) buffer[i] = static_cast<std::uint8_t>(i * 131 + 7);
  for (auto _ : state) {
    util::state_hasher::StateHasher h;
    h.write(buffer);
    benchmark::DoNotOptimize(h.finish());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(buffer.size()));
}
BENCHMARK(BM_StateHasherWrite16MiB);

void BM_StateHasherTypedU32(benchmark::State& state) {
  std::uint32_t v = 1;
  // One hasher takes every write and finish is not called, so the time is that of the typed write
  // alone.
  util::state_hasher::StateHasher h;
  for (auto _ : state) {
    h.write_u32(v++);
    benchmark::DoNotOptimize(h);
  }
}
BENCHMARK(BM_StateHasherTypedU32);

void BM_LookupHasherU64Key(benchmark::State& state) {
  std::uint64_t key = 0x1234;
  for (auto _ : state) {
    benchmark::DoNotOptimize(util::lookup_hasher::lookup_hash(key));
    // A changing key keeps the compiler from computing the hash once and reusing it.
    ++key;
  }
}
BENCHMARK(BM_LookupHasherU64Key);

void BM_LookupHasherU16PairKey(benchmark::State& state) {
  std::pair<std::uint16_t, std::uint16_t> key{3, 4};
  for (auto _ : state) {
    benchmark::DoNotOptimize(util::lookup_hasher::lookup_hash(key));
    // The 16-bit half wraps from 65535 to 0, so at most 65,536 distinct keys are hashed.
    ++key.first;
  }
}
BENCHMARK(BM_LookupHasherU16PairKey);

void BM_LookupHasherTextKey(benchmark::State& state) {
  const std::vector<std::string> keys{"GAWEAP", "NAPOWR", "E1", "MTNK", "CONSTRUCTIONYARD"};
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(util::lookup_hasher::lookup_hash(keys[i]));
    // Comparing and resetting (4 goes to 0) keeps a division out of the measured time.
    i = i + 1 == keys.size() ? 0 : i + 1;
  }
}
BENCHMARK(BM_LookupHasherTextKey);

}  // namespace
