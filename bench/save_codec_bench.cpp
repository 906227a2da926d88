// Encoding and decoding a record of 10,000 map entries and 100,000 small
// structs, beside hand-written code of the same bytes and bounds checks and
// a plain copy of the bytes (into a new buffer and into an existing one).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "util/save_codec/save_codec.h"

namespace {

namespace sc = util::save_codec;

// The order of the calls in fields is the order of the bytes, which the hand-written code repeats:
// 4 + 2 + 2 bytes of numbers, one for alive, one telling whether a target follows, then 8 for the
// target if present. Reordering here means changing put_sample and Reader::sample too.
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

// The map is written before the sequence, each led by its own 8-byte count.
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
constexpr int kSamples = 100000;

// Sample 600 gets x 0, y 2, not alive, target 4200; sample 601 gets x 1, y 2, alive, no target.
// The largest y is 99999 / 300 = 333, well inside 16 bits.
Sample make_sample(int i) {
  return Sample{static_cast<std::uint32_t>(i), static_cast<std::int16_t>(i % 300), static_cast<std::int16_t>(i / 300),
                i % 3 != 0, i % 2 == 0 ? std::optional<std::uint64_t>(i * 7ull) : std::nullopt};
}

Store make_store() {
  Store store;
  // The product is taken in 64 bits, where 9999 times the factor does not wrap, so all keys
  // differ. Their low bytes are scattered, so byte order and numeric order disagree and the
  // encoder has real sorting to do.
  for (int i = 0; i < kEntries; ++i) store.by_id.emplace(static_cast<std::uint64_t>(i) * 2654435761u, make_sample(i));
  for (int i = 0; i < kSamples; ++i) store.samples.push_back(make_sample(i));
  return store;
}

// The same bytes written and read by hand: little-endian fields, map entries
// in the order of their key bytes, one bounds check per field.
namespace hand {

// Writes v in little-endian order and returns the position after it. The type of v sets the width,
// hence the casts at the calls. memcpy allows unaligned positions; there is no bounds check, so
// the caller must have made the room.
template <class I>
std::uint8_t* put(std::uint8_t* p, I v) {
  if constexpr (std::endian::native == std::endian::big) v = std::byteswap(v);
  std::memcpy(p, &v, sizeof(I));
  return p + sizeof(I);
}

// Must match put_sample byte for byte, because encode allocates exactly this much.
std::size_t sample_size(const Sample& s) { return s.target ? 18 : 10; }

std::uint8_t* put_sample(std::uint8_t* p, const Sample& s) {
  p = put(p, s.id);
  // The cast keeps the bit pattern, so -1 is written as FF FF and the reader's cast back restores
  // it.
  p = put(p, static_cast<std::uint16_t>(s.x));
  p = put(p, static_cast<std::uint16_t>(s.y));
  *p++ = s.alive ? 1 : 0;
  *p++ = s.target ? 1 : 0;
  if (s.target) p = put(p, *s.target);
  return p;
}

// Measures everything first, then fills one buffer of the exact size, so the writes need neither
// growth nor checks.
std::vector<std::uint8_t> encode(const Store& store) {
  // Two 8-byte counts, one for the map and one for the sequence.
  std::size_t size = 16;
  for (const auto& [key, sample] : store.by_id) size += 8 + sample_size(sample);
  for (const Sample& sample : store.samples) size += sample_size(sample);
  std::vector<std::uint8_t> out(size);
  std::vector<std::pair<std::uint64_t, const std::pair<const std::uint64_t, Sample>*>> order;
  order.reserve(store.by_id.size());
  // Comparing byte-swapped keys as numbers is the same as comparing their little-endian bytes from
  // the first on. Key 256 (00 01 ...) therefore comes before key 1 (01 00 ...). Pointers to the
  // entries avoid copying samples during the sort.
  for (const auto& entry : store.by_id) order.emplace_back(std::byteswap(entry.first), &entry);
  // Map keys are unique, so the swapped keys are too, and the pointers never decide the order.
  std::sort(order.begin(), order.end());
  std::uint8_t* p = put(out.data(), static_cast<std::uint64_t>(order.size()));
  for (const auto& [bytes, entry] : order) p = put_sample(put(p, entry->first), entry->second);
  p = put(p, static_cast<std::uint64_t>(store.samples.size()));
  for (const Sample& sample : store.samples) p = put_sample(p, sample);
  return out;
}

// A cursor over the bytes from p up to end; a failed take leaves p where it was.
struct Reader {
  const std::uint8_t* p;
  const std::uint8_t* end;
  template <class I>
  bool take(I& out) {
    // Checked before p moves, so p cannot pass end and the difference stays non-negative.
    if (static_cast<std::size_t>(end - p) < sizeof(I)) return false;
    std::memcpy(&out, p, sizeof(I));
    if constexpr (std::endian::native == std::endian::big) out = std::byteswap(out);
    p += sizeof(I);
    return true;
  }
  // Fails on short input and on a flag byte other than 0 or 1. The sample may be partly filled by
  // then, so a caller must discard it, as decode does.
  bool sample(Sample& s) {
    std::uint16_t x = 0;
    std::uint16_t y = 0;
    std::uint8_t alive = 0;
    std::uint8_t tag = 0;
    if (!take(s.id) || !take(x) || !take(y) || !take(alive) || alive > 1 || !take(tag) || tag > 1) return false;
    s.x = static_cast<std::int16_t>(x);
    s.y = static_cast<std::int16_t>(y);
    s.alive = alive == 1;
    if (tag == 0) {
      s.target.reset();
      return true;
    }
    // The new value is read in place. If the bytes run out it stays as an engaged zero, but false
    // is returned.
    return take(s.target.emplace());
  }
};

std::optional<Store> decode(std::span<const std::uint8_t> bytes) {
  Reader r{bytes.data(), bytes.data() + bytes.size()};
  Store store;
  std::uint64_t count = 0;
  if (!r.take(count)) return std::nullopt;
  std::vector<std::pair<std::uint64_t, Sample>> entries;
  // The count comes from the input, so the reservation is capped by what the remaining bytes could
  // hold. The smallest entry is an 8-byte key plus 10 bytes: with 1,800 bytes left, at most 100
  // entries are reserved, however large the count.
  entries.reserve(std::min<std::uint64_t>(count, static_cast<std::size_t>(r.end - r.p) / 18));
  for (std::uint64_t i = 0; i < count; ++i) {
    auto& entry = entries.emplace_back();
    if (!r.take(entry.first) || !r.sample(entry.second)) return std::nullopt;
  }
  // Entries arrive in byte order, while the map wants numeric order. Stability keeps equal keys in
  // input order, which the next loop relies on.
  std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // Skips an entry whose successor has the same key, so the last of a run of duplicates wins.
    if (i + 1 < entries.size() && entries[i].first == entries[i + 1].first) continue;
    // Keys now only rise, so the end is the right hint and each insertion avoids a search from the
    // root.
    store.by_id.emplace_hint(store.by_id.end(), entries[i].first, entries[i].second);
  }
  if (!r.take(count)) return std::nullopt;
  // The same cap, with 10 bytes as the smallest sample.
  store.samples.reserve(std::min<std::uint64_t>(count, static_cast<std::size_t>(r.end - r.p) / 10));
  for (std::uint64_t i = 0; i < count; ++i) {
    if (!r.sample(store.samples.emplace_back())) return std::nullopt;
  }
  return store;
}

}  // namespace hand

void BM_Encode(benchmark::State& state) {
  const Store store = make_store();
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto out = sc::serialize(store);
    // The size is taken from the output itself and later multiplied by the iterations to give
    // bytes per second.
    bytes = out->size();
    benchmark::DoNotOptimize(out->data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_Encode);

void BM_EncodeByHand(benchmark::State& state) {
  const Store store = make_store();
  // Compared once before timing: the two speeds mean something only if both encoders produce
  // identical bytes.
  if (hand::encode(store) != *sc::serialize(store)) {
    state.SkipWithError("the hand-written encoder gives other bytes");
    return;
  }
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto out = hand::encode(store);
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_EncodeByHand);

void BM_Decode(benchmark::State& state) {
  const auto bytes = *sc::serialize(make_store());
  for (auto _ : state) {
    auto read = sc::deserialize<Store>(bytes);
    benchmark::DoNotOptimize(read->value.samples.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_Decode);

void BM_DecodeByHand(benchmark::State& state) {
  const auto bytes = *sc::serialize(make_store());
  // Sample has no equality operator, so the decoded store is encoded again and the bytes are
  // compared instead.
  if (auto read = hand::decode(bytes); !read || *sc::serialize(*read) != bytes) {
    state.SkipWithError("the hand-written decoder reads another value");
    return;
  }
  for (auto _ : state) {
    auto read = hand::decode(bytes);
    benchmark::DoNotOptimize(read->samples.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_DecodeByHand);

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
  // Only the sequence is kept; the map is gone before timing starts.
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
    // The constructor zeroes the buffer before memcpy overwrites it, so allocation, zeroing and
    // freeing are all in the time.
    std::vector<std::uint8_t> copy(bytes.size());
    std::memcpy(copy.data(), bytes.data(), bytes.size());
    benchmark::DoNotOptimize(copy.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_Memcpy);

// The copy into a buffer that exists already: the bytes' own cost, without
// the allocation and zeroing of a new one.
void BM_MemcpyIntoBuffer(benchmark::State& state) {
  const auto bytes = *sc::serialize(make_store());
  std::vector<std::uint8_t> copy(bytes.size());
  for (auto _ : state) {
    std::memcpy(copy.data(), bytes.data(), bytes.size());
    benchmark::DoNotOptimize(copy.data());
    // Makes the compiler assume the buffer is read, so repeated copies into the same memory are
    // not removed as dead stores.
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_MemcpyIntoBuffer);

}  // namespace
