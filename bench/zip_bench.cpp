// Reading one 16 MiB deflated ZIP entry through util::zip_reader, beside
// libdeflate and zlib inflating the same raw DEFLATE bytes, so that the
// reader's cost over a plain inflate stays visible.

#include <benchmark/benchmark.h>
#include <libdeflate.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "util/zip_reader.h"
#include "zip_test_writer.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// This is the inflated size, 16,777,216 bytes. It sizes the content and the whole-entry buffers,
// and report() counts it per iteration, so all throughputs are in output bytes and can be compared
// directly.
constexpr std::size_t kEntrySize = 16 << 20;
constexpr std::size_t kChunk = 1 << 20;

// Game-data-like content: runs, small-alphabet stretches, repeats and noise.
std::string content_like(std::size_t size, std::uint32_t seed) {
  // With a fixed seed mt19937 gives the same sequence everywhere, so each run measures the same
  // content.
  std::mt19937 rng(seed);
  std::string out;
  out.reserve(size);
  while (out.size() < size) {
    const int kind = static_cast<int>(rng() % 4);
    const std::size_t len = 1 + rng() % 200;
    if (kind == 0) {
      out.append(len, static_cast<char>(rng()));
    } else if (kind == 1 && out.size() > 300) {
      // The source starts 1 to 300 bytes before the end, and the size check above keeps the
      // subtraction from wrapping. When the distance is shorter than len, the loop reads bytes it
      // has just appended: a remainder of 0 repeats the last byte len times.
      const std::size_t from = out.size() - 1 - rng() % 300;
      for (std::size_t i = 0; i < len; ++i) out.push_back(out[from + i]);
    } else {
      // Kind 2 draws from 4 byte values. Kind 3 draws from all 256, and so does kind 1 while the
      // output is still too short to copy from.
      const std::uint32_t alphabet = kind == 2 ? 4 : 256;
      for (std::size_t i = 0; i < len; ++i) out.push_back(static_cast<char>(rng() % alphabet));
    }
  }
  // The last stretch can run up to 199 bytes past the target.
  out.resize(size);
  return out;
}

struct Fixture {
  Bytes raw;  // the entry's DEFLATE stream
  Bytes zip;  // one archive holding it
  Fixture() {
    const std::string content = content_like(kEntrySize, 7);
    raw = zip_test::raw_deflate(content);
    const std::string archive = zip_test::write({{.name = "Game/big.mix", .content = content, .deflate = true}});
    zip.assign(archive.begin(), archive.end());
  }
};

// Built on the first call and shared afterwards. Each benchmark reaches it before its timed loop,
// so generating and compressing the content is not measured.
const Fixture& fixture() {
  static const Fixture f;
  return f;
}

// Call it after the timed loop, when the iteration count is final.
void report(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kEntrySize));
  state.counters["compressed"] = static_cast<double>(fixture().raw.size());
}

util::zip_reader::Archive open_archive(benchmark::State& state, util::zip_reader::EntryInfo& entry) {
  auto archive = util::zip_reader::Archive::open_memory(fixture().zip);
  if (!archive) state.SkipWithError(archive.error().message().c_str());
  auto info = archive->entry(0);
  if (!info) state.SkipWithError(info.error().message().c_str());
  entry = *info;
  return std::move(*archive);
}

// The whole entry in one read into a buffer that holds it (libdeflate).
void BM_ZipEntryWhole(benchmark::State& state) {
  util::zip_reader::EntryInfo entry;
  auto archive = open_archive(state, entry);
  Bytes out(kEntrySize);
  for (auto _ : state) {
    // A reader is opened in each iteration, so the cost of opening the entry is part of the
    // result.
    auto reader = archive.open_entry(entry);
    auto got = reader->read(out);
    if (!got || *got != kEntrySize) state.SkipWithError("short read");
    benchmark::DoNotOptimize(out.data());
  }
  report(state);
}
BENCHMARK(BM_ZipEntryWhole)->Unit(benchmark::kMillisecond);

// read_all: the same with the output allocated per call.
void BM_ZipReadAll(benchmark::State& state) {
  util::zip_reader::EntryInfo entry;
  auto archive = open_archive(state, entry);
  for (auto _ : state) {
    auto all = archive.read_all(entry, kEntrySize);
    if (!all) state.SkipWithError(all.error().message().c_str());
    benchmark::DoNotOptimize(all->data());
  }
  report(state);
}
BENCHMARK(BM_ZipReadAll)->Unit(benchmark::kMillisecond);

// Streamed in 1 MiB reads, as a pack unpack copies (zlib).
void BM_ZipEntryStreamed(benchmark::State& state) {
  util::zip_reader::EntryInfo entry;
  auto archive = open_archive(state, entry);
  Bytes buffer(kChunk);
  for (auto _ : state) {
    auto reader = archive.open_entry(entry);
    std::size_t total = 0;
    for (;;) {
      auto got = reader->read(buffer);
      if (!got) state.SkipWithError(got.error().message().c_str());
      // A read of zero bytes marks the end of the entry. A failed read leaves here too, as it has
      // no count to add.
      if (!got || *got == 0) break;
      total += *got;
    }
    if (total != kEntrySize) state.SkipWithError("short read");
    benchmark::DoNotOptimize(buffer.data());
  }
  report(state);
}
BENCHMARK(BM_ZipEntryStreamed)->Unit(benchmark::kMillisecond);

void BM_LibdeflateRaw(benchmark::State& state) {
  // One decompressor serves all iterations, so its allocation stays out of the timing.
  libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
  const Bytes& raw = fixture().raw;
  Bytes out(kEntrySize);
  for (auto _ : state) {
    std::size_t produced = 0;
    // Because the produced size is asked for, libdeflate reports success even when the output is
    // shorter than the buffer; hence the separate size check.
    if (libdeflate_deflate_decompress(decompressor, raw.data(), raw.size(), out.data(), out.size(), &produced) !=
            LIBDEFLATE_SUCCESS ||
        produced != kEntrySize) {
      state.SkipWithError("libdeflate failed");
    }
    benchmark::DoNotOptimize(out.data());
  }
  libdeflate_free_decompressor(decompressor);
  report(state);
}
BENCHMARK(BM_LibdeflateRaw)->Unit(benchmark::kMillisecond);

void BM_ZlibRaw(benchmark::State& state) {
  const Bytes& raw = fixture().raw;
  Bytes out(kEntrySize);
  for (auto _ : state) {
    // Zeroed allocator fields make zlib use its default allocator.
    z_stream stream{};
    // Negative window bits select raw DEFLATE, with no zlib header or checksum expected.
    inflateInit2(&stream, -MAX_WBITS);
    stream.next_in = const_cast<Bytef*>(raw.data());
    stream.avail_in = static_cast<uInt>(raw.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    // The output buffer holds the whole result, so a single Z_FINISH call must reach the end of
    // the stream.
    if (inflate(&stream, Z_FINISH) != Z_STREAM_END || stream.total_out != kEntrySize) {
      state.SkipWithError("zlib failed");
    }
    // The inflate state is set up and freed in each iteration, so unlike libdeflate's decompressor
    // it counts in the time.
    inflateEnd(&stream);
    benchmark::DoNotOptimize(out.data());
  }
  report(state);
}
BENCHMARK(BM_ZlibRaw)->Unit(benchmark::kMillisecond);

}  // namespace
