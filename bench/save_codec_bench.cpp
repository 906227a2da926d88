// Encoding and decoding a record of 10,000 map entries and 10,000 small
// structs, against a plain copy of the same bytes.

#include <benchmark/benchmark.h>

#include <cstring>
#include <map>
#include <vector>

#include "util/save_codec/save_codec.h"

namespace {

namespace sc = util::save_codec;

struct Sample {
  std::uint32_t id = 0;
  std::int16_t x = 0;
  std::int16_t y = 0;
  bool alive = false;
  std::optional<std::uint64_t> target;
  static constexpr std::string_view kSavedName = "Sample";
  template <class V>
  void fields(V& v) {
    v.field("id", id);
    v.field("x", x);
    v.field("y", y);
    v.field("alive", alive);
    v.field("target", target);
  }
};

struct Store {
  std::map<std::uint64_t, Sample> by_id;
  std::vector<Sample> samples;
  static constexpr std::string_view kSavedName = "Store";
  template <class V>
  void fields(V& v) {
    v.field("by_id", by_id);
    v.field("samples", samples);
  }
};

constexpr int kEntries = 10000;

Store make_store() {
  Store store;
  for (int i = 0; i < kEntries; ++i) {
    Sample s{static_cast<std::uint32_t>(i), static_cast<std::int16_t>(i % 300), static_cast<std::int16_t>(i / 300),
             i % 3 != 0, i % 2 == 0 ? std::optional<std::uint64_t>(i * 7ull) : std::nullopt};
    store.by_id.emplace(static_cast<std::uint64_t>(i) * 2654435761u, s);
    store.samples.push_back(s);
  }
  return store;
}

void BM_Encode(benchmark::State& state) {
  const Store store = make_store();
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto out = sc::serialize(store);
    bytes = out->size();
    benchmark::DoNotOptimize(out->data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_Encode);

void BM_Decode(benchmark::State& state) {
  const auto bytes = *sc::serialize(make_store());
  for (auto _ : state) {
    auto read = sc::deserialize<Store>(bytes);
    benchmark::DoNotOptimize(read->value.samples.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_Decode);

// The sequence alone, without the map's node allocations and sort.
void BM_DecodeSequence(benchmark::State& state) {
  const auto bytes = *sc::serialize(make_store().samples);
  for (auto _ : state) {
    auto read = sc::deserialize<std::vector<Sample>>(bytes);
    benchmark::DoNotOptimize(read->value.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_DecodeSequence);

void BM_EncodeSequence(benchmark::State& state) {
  const auto samples = make_store().samples;
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto out = sc::serialize(samples);
    bytes = out->size();
    benchmark::DoNotOptimize(out->data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_EncodeSequence);

void BM_Memcpy(benchmark::State& state) {
  const auto bytes = *sc::serialize(make_store());
  for (auto _ : state) {
    std::vector<std::uint8_t> copy(bytes.size());
    std::memcpy(copy.data(), bytes.data(), bytes.size());
    benchmark::DoNotOptimize(copy.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_Memcpy);

}  // namespace
