// Opening a MIX archive of 10,000 entries and looking its files up by name.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "assets/mix_archive.h"
#include "assets/mix_hash.h"

namespace {

// Has to fit the header's 16-bit count, which archive_bytes() writes as two bytes.
constexpr int kEntries = 10000;

std::vector<std::string> names() {
  std::vector<std::string> out;
  for (int i = 0; i < kEntries; ++i) out.push_back("unit" + std::to_string(i) + ".shp");
  return out;
}

// Appends the value low byte first: 160,000 (0x27100) becomes 00 71 02 00.
void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// A newer-header archive with a plain index and 16 bytes per file.
assets::shared_bytes::SharedBytes archive_bytes() {
  // Four zero bytes, then the entry count low byte first: 10,000 is 0x2710, so 10 27.
  std::vector<std::uint8_t> out = {0, 0, 0, 0, kEntries & 0xFF, kEntries >> 8};
  put_u32(out, kEntries * 16);
  std::uint32_t offset = 0;
  for (const std::string& name : names()) {
    // An index entry is 12 bytes: id, offset, size. Offsets count from the start of the body, not
    // of the archive, so the first is 0 and the second 16. Entries follow the order of names(),
    // not of their ids.
    put_u32(out, assets::mix_hash::mix_hash(name));
    put_u32(out, offset);
    put_u32(out, 16);
    offset += 16;
  }
  // Appends the body, whose length must equal the 160,000 bytes declared in the header.
  out.resize(out.size() + kEntries * 16, 0xAB);
  return assets::shared_bytes::SharedBytes::from_vector(std::move(out));
}

void BM_MixOpen10000(benchmark::State& state) {
  const assets::shared_bytes::SharedBytes bytes = archive_bytes();
  for (auto _ : state) {
    auto archive = assets::mix_archive::MixArchive::from_data(bytes);
    benchmark::DoNotOptimize(archive);
  }
}
BENCHMARK(BM_MixOpen10000)->Unit(benchmark::kMicrosecond);

void BM_MixLookupByName(benchmark::State& state) {
  // The archive and the names are built before the loop, so only the lookups are timed.
  const auto archive = assets::mix_archive::MixArchive::from_data(archive_bytes());
  const std::vector<std::string> all = names();
  std::size_t found = 0;
  for (auto _ : state) {
    for (const std::string& name : all) {
      auto bytes = archive->get_by_name(name);
      found += bytes.has_value();
      benchmark::DoNotOptimize(bytes);
    }
  }
  // Each hit adds one, so n iterations must find 10,000 × n entries; a single miss fails the run
  // instead of reporting the time of failed lookups.
  if (found != all.size() * state.iterations()) state.SkipWithError("a name was not found");
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kEntries);
  // The rate is inverted into seconds per lookup: 10,000 lookups in 250 µs give 25e-9, shown with
  // an n suffix.
  state.counters["ns_per_lookup"] = benchmark::Counter(static_cast<double>(state.iterations()) * kEntries,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MixLookupByName)->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {

// The id computation alone, the share of a lookup spent hashing.
void BM_MixHashName(benchmark::State& state) {
  const std::vector<std::string> all = names();
  for (auto _ : state) {
    // The result is kept alive so that the compiler cannot drop the hashing.
    for (const std::string& name : all) benchmark::DoNotOptimize(assets::mix_hash::mix_hash(name));
  }
  state.counters["ns_per_name"] = benchmark::Counter(static_cast<double>(state.iterations()) * kEntries,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MixHashName)->Unit(benchmark::kMicrosecond);

}  // namespace
