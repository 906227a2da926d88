// LZO1X beside liblzo2 on 1 MiB of each kind of data, in 8 KiB chunks as the
// map packs hold them: decoding (ours and liblzo2's safe decoder, on streams
// of our compressor and of liblzo2's lzo1x_1) and compression (ours and
// lzo1x_1). The kinds: text-like (INI-like lines from a small vocabulary),
// random bytes, runs of equal bytes, and map-pack-like data (a mix of runs,
// small alphabets, repeats and noise).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <span>
#include <string_view>
#include <vector>

#include "pack_like_data.h"
#include "util/lzo.h"

#ifdef TILMARK_BENCH_LIBLZO
#include <lzo/lzo1x.h>
#endif

namespace {

using Bytes = std::vector<std::uint8_t>;

// 1 MiB is exactly 128 chunks of 8 KiB, so no chunk is short.
constexpr std::size_t kSize = 1 << 20;
constexpr std::size_t kChunk = 8192;

// Adds 1 to 4 digits after about one word in four, so that the repeated words are broken up by
// varying text. The fixed seed gives the same bytes on every run.
Bytes text_like(std::uint32_t seed) {
  std::mt19937 rng(seed);
  const std::string_view words[] = {"Strength",     "=",   "Armor", "heavy", "Speed", "Owner",
                                    "Prerequisite", "yes", "no",    ",",     "Image", "Cost",
                                    "\n",           "[",   "]",     "Weapon"};
  Bytes out;
  out.reserve(kSize);
  while (out.size() < kSize) {
    // The 16 must equal the number of words: a larger modulus would read past the array.
    const std::string_view w = words[rng() % 16];
    out.insert(out.end(), w.begin(), w.end());
    if (rng() % 4 == 0) {
      for (int digits = 1 + static_cast<int>(rng() % 4); digits > 0; --digits) out.push_back('0' + rng() % 10);
    }
  }
  // The last word or its digits may run past the end, so the excess is cut to give exactly kSize
  // bytes.
  out.resize(kSize);
  return out;
}

Bytes random_bytes(std::uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes out(kSize);
  for (auto& b : out) b = static_cast<std::uint8_t>(rng());
  return out;
}

// Runs are 1 to 300 bytes long with values 0 to 7, so neighbours may share a value and join into a
// longer run.
Bytes runs(std::uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes out;
  out.reserve(kSize);
  while (out.size() < kSize) out.insert(out.end(), 1 + rng() % 300, static_cast<std::uint8_t>(rng() % 8));
  out.resize(kSize);
  return out;
}

// The numbers 0 to 3 are the "data" argument of the benchmarks. Each kind has a fixed seed, so
// compressors and decoders are measured on the same bytes.
Bytes data_of(std::int64_t kind) {
  switch (kind) {
    case 0:
      return text_like(1);
    case 1:
      return random_bytes(2);
    case 2:
      return runs(3);
    default:
      return bench_data::pack_like(kSize, 4);
  }
}

// Returns a view into data, which must outlive it. The minimum shortens a last chunk that does not
// fill kChunk.
std::span<const std::uint8_t> chunk_at(const Bytes& data, std::size_t at) {
  return std::span(data).subspan(at, std::min(kChunk, data.size() - at));
}

// One stream per chunk: ours (library false) or liblzo2's lzo1x_1.
std::vector<Bytes> streams_of(const Bytes& data, bool library) {
  // Stays empty when library is true and liblzo2 is not compiled in; BM_LzoDecompress takes that
  // as its signal to skip.
  std::vector<Bytes> out;
  for (std::size_t at = 0; at < data.size(); at += kChunk) {
    const auto chunk = chunk_at(data, at);
    if (!library) {
      out.push_back(util::lzo::lzo1x_stream(chunk, true));
      continue;
    }
#ifdef TILMARK_BENCH_LIBLZO
    static std::vector<std::uint8_t> work(LZO1X_1_MEM_COMPRESS);
    // lzo1x_1 does not check the output space, so the buffer must hold the worst case for data
    // that does not compress: 8192 + 512 + 67 = 8771 bytes for a full chunk.
    Bytes stream(chunk.size() + chunk.size() / 16 + 64 + 3);
    lzo_uint n = stream.size();
    lzo1x_1_compress(chunk.data(), chunk.size(), stream.data(), &n, work.data());
    // The call has set n to the compressed length, and the decoders need the stream without the
    // unused tail.
    stream.resize(n);
    out.push_back(std::move(stream));
#endif
  }
  return out;
}

// Makes eight runs, each of the four kinds with both stream sources; they arrive as range(0) and
// range(1).
void data_kinds(benchmark::internal::Benchmark* b) {
  b->ArgNames({"data", "liblzo_stream"});
  for (std::int64_t kind = 0; kind < 4; ++kind) {
    for (std::int64_t library = 0; library < 2; ++library) b->Args({kind, library});
  }
}

void BM_LzoDecompress(benchmark::State& state) {
  const Bytes data = data_of(state.range(0));
  const auto streams = streams_of(data, state.range(1) == 1);
  if (streams.empty()) {
    state.SkipWithError("liblzo2 not available");
    return;
  }
  // One buffer serves all streams, since each decodes to at most kChunk bytes, and its allocation
  // stays out of the time.
  Bytes out(kChunk);
  for (auto _ : state) {
    for (const Bytes& s : streams) benchmark::DoNotOptimize(util::lzo::lzo1x_decompress(s, out));
  }
  // The rate counts decoded bytes, not stream bytes, so results for streams of different lengths
  // can be compared.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}
BENCHMARK(BM_LzoDecompress)->Apply(data_kinds);

void BM_LzoCompress(benchmark::State& state) {
  const Bytes data = data_of(state.range(0));
  for (auto _ : state) {
    for (std::size_t at = 0; at < data.size(); at += kChunk) {
      benchmark::DoNotOptimize(util::lzo::lzo1x_stream(chunk_at(data, at), true));
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}
BENCHMARK(BM_LzoCompress)->DenseRange(0, 3)->ArgName("data");

// Hands over the whole buffer in one call with the chunk size, where BM_LzoCompress makes a call
// for each chunk.
void BM_LzoCompressChunks(benchmark::State& state) {
  const Bytes data = data_of(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(util::lzo::compress_chunks(data, kChunk));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}
BENCHMARK(BM_LzoCompressChunks)->DenseRange(0, 3)->ArgName("data");

#ifdef TILMARK_BENCH_LIBLZO
void BM_Liblzo2DecompressSafe(benchmark::State& state) {
  // liblzo2 requires lzo_init before its other functions, so it precedes streams_of.
  lzo_init();
  const Bytes data = data_of(state.range(0));
  const auto streams = streams_of(data, state.range(1) == 1);
  Bytes out(kChunk);
  for (auto _ : state) {
    for (const Bytes& s : streams) {
      // n goes in as the room in out and comes back as the decoded length, so it must be set again
      // for each stream; a shorter result would otherwise limit the next one.
      lzo_uint n = out.size();
      benchmark::DoNotOptimize(lzo1x_decompress_safe(s.data(), s.size(), out.data(), &n, nullptr));
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}
BENCHMARK(BM_Liblzo2DecompressSafe)->Apply(data_kinds);

// lzo1x_1 into a new vector per chunk, as ours returns one.
void BM_Liblzo2Compress(benchmark::State& state) {
  lzo_init();
  const Bytes data = data_of(state.range(0));
  // The scratch memory is allocated once outside the loop, so the timed allocations are those of
  // the output vectors.
  std::vector<std::uint8_t> work(LZO1X_1_MEM_COMPRESS);
  for (auto _ : state) {
    for (std::size_t at = 0; at < data.size(); at += kChunk) {
      const auto chunk = chunk_at(data, at);
      Bytes stream(chunk.size() + chunk.size() / 16 + 64 + 3);
      lzo_uint n = stream.size();
      lzo1x_1_compress(chunk.data(), chunk.size(), stream.data(), &n, work.data());
      benchmark::DoNotOptimize(stream.data());
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}
BENCHMARK(BM_Liblzo2Compress)->DenseRange(0, 3)->ArgName("data");
#endif

}  // namespace
