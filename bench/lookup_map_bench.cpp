// The system's hash map beside std::unordered_map with the same hasher:
// insertion from empty, successful and failed lookups, and a full walk, for
// 64-bit and short text keys at 1,000 and 100,000 entries.

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

#include "util/lookup_hasher.h"

namespace {

using util::lookup_hasher::LookupHash;
using util::lookup_hasher::LookupMap;

// splitmix64's finaliser: a bijection, so distinct inputs give distinct keys.
std::uint64_t scramble(std::uint64_t x) {
  // Each step can be undone: adding a constant, multiplying by an odd constant modulo 2^64, and
  // xoring with a right shift. An even multiplier would lose bits and let two inputs share a key.
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

// Only declared: a key type without a specialisation compiles but fails to link.
template <class K>
K make_key(std::uint64_t i);
template <>
std::uint64_t make_key<std::uint64_t>(std::uint64_t i) {
  return scramble(i);
}
// "UNIT0" to "UNIT199999": short enough for the small-string buffer.
template <>
std::string make_key<std::string>(std::uint64_t i) {
  return "UNIT" + std::to_string(i);
}

template <class K>
struct Keys {
  std::vector<K> present;  // in insertion order
  std::vector<K> probes;   // the present keys, shuffled
  std::vector<K> absent;
};

template <class K>
Keys<K> make_keys(std::size_t n) {
  Keys<K> keys;
  for (std::uint64_t i = 0; i < n; ++i) {
    keys.present.push_back(make_key<K>(i));
    // Absent keys come from the next n indices. With n = 1000, present keys use 0 to 999 and
    // absent ones 1000 to 1999, so no absent key is ever in the map.
    keys.absent.push_back(make_key<K>(i + n));
  }
  keys.probes = keys.present;
  // A Fisher-Yates shuffle from the end, with scramble in place of a random generator. The index
  // is below i, so it stays in range, and each run and each map type gets the same order.
  for (std::size_t i = n; i > 1; --i) std::swap(keys.probes[i - 1], keys.probes[scramble(i) % i]);
  return keys;
}

template <class K>
using Ours = LookupMap<K, std::uint64_t>;
template <class K>
using Standard = std::unordered_map<K, std::uint64_t, LookupHash<K>>;

// Nothing is reserved, so BM_Insert also times the growth of the table. Keys are distinct, so
// every try_emplace inserts, and the value is the key's insertion index.
template <class Map>
Map build(const std::vector<typename Map::key_type>& keys) {
  Map map;
  for (std::size_t i = 0; i < keys.size(); ++i) map.try_emplace(keys[i], i);
  return map;
}

template <class Map>
void BM_Insert(benchmark::State& state) {
  const auto keys = make_keys<typename Map::key_type>(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    // The map is destroyed within the iteration, so its teardown is timed too.
    Map map = build<Map>(keys.present);
    benchmark::DoNotOptimize(map.size());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

template <class Map>
void BM_FindHit(benchmark::State& state) {
  const auto keys = make_keys<typename Map::key_type>(static_cast<std::size_t>(state.range(0)));
  const Map map = build<Map>(keys.present);
  for (auto _ : state) {
    std::uint64_t sum = 0;
    // The result of find is dereferenced without a check, which holds only because probes is a
    // permutation of the inserted keys. For 1,000 keys the sum is 499,500.
    for (const auto& key : keys.probes) sum += map.find(key)->second;
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

template <class Map>
void BM_FindMiss(benchmark::State& state) {
  const auto keys = make_keys<typename Map::key_type>(static_cast<std::size_t>(state.range(0)));
  const Map map = build<Map>(keys.present);
  for (auto _ : state) {
    std::size_t found = 0;
    // The count stays 0; it is there to make each result used.
    for (const auto& key : keys.absent) found += map.find(key) != map.end() ? 1 : 0;
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

template <class Map>
void BM_Iterate(benchmark::State& state) {
  const auto keys = make_keys<typename Map::key_type>(static_cast<std::size_t>(state.range(0)));
  const Map map = build<Map>(keys.present);
  for (auto _ : state) {
    std::uint64_t sum = 0;
    // A sum does not depend on order, so the two maps may walk their entries differently and still
    // do the same work.
    for (const auto& [key, value] : map) sum += value;
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Registers eight runs per benchmark: two maps, two key types and two sizes. The size arrives as
// state.range(0), and the last line leaves its semicolon to the caller.
#define LOOKUP_MAP_BENCH(name)                                               \
  BENCHMARK_TEMPLATE(name, Ours<std::uint64_t>)->Arg(1000)->Arg(100000);     \
  BENCHMARK_TEMPLATE(name, Standard<std::uint64_t>)->Arg(1000)->Arg(100000); \
  BENCHMARK_TEMPLATE(name, Ours<std::string>)->Arg(1000)->Arg(100000);       \
  BENCHMARK_TEMPLATE(name, Standard<std::string>)->Arg(1000)->Arg(100000)

LOOKUP_MAP_BENCH(BM_Insert);
LOOKUP_MAP_BENCH(BM_FindHit);
LOOKUP_MAP_BENCH(BM_FindMiss);
LOOKUP_MAP_BENCH(BM_Iterate);

}  // namespace
