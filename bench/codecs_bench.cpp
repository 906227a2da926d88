// Decoding speed of the LCW map-pack compressor, SHP frames and VXL models
// (LZO1X is in lzo_bench.cpp).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "assets/shp_file.h"
#include "assets/vxl_file.h"
#include "pack_like_data.h"
#include "util/lcw.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Each benchmark builds its input once, outside the timed loop, from fixed values, and then times
// the decoder alone. The LCW pair decodes either real compressor output, cut into Chunk records by
// split_chunks, or a command stream written by hand; sprite_file and voxel_file lay out whole SHP
// and VXL files in memory. A Chunk only points into the packed buffer, so that buffer must outlive
// it.
struct Chunk {
  std::span<const std::uint8_t> stream;
  std::size_t size;
};

std::vector<Chunk> split_chunks(const Bytes& packed) {
  std::vector<Chunk> out;
  for (std::size_t at = 0; at + 4 <= packed.size();) {
    // Both sizes are little-endian 16-bit values, compressed size first: the hex bytes 10 00 00 20
    // mean 16 compressed bytes that unpack to 8192, and the next header lies 4 + 16 bytes further
    // on.
    const std::size_t compressed = packed[at] | (packed[at + 1] << 8);
    const std::size_t size = packed[at + 2] | (packed[at + 3] << 8);
    out.push_back({std::span(packed).subspan(at + 4, compressed), size});
    at += 4 + compressed;
  }
  return out;
}

void BM_LcwDecompressChunks(benchmark::State& state) {
  const Bytes data = bench_data::pack_like(1 << 20, 1);
  const Bytes packed = util::lcw::compress_chunks(data, 8192);
  const auto chunks = split_chunks(packed);
  // Reused for every chunk; first(c.size) needs c.size to be at most the 8192 given to
  // compress_chunks.
  Bytes out(8192);
  for (auto _ : state) {
    for (const Chunk& c : chunks)
      benchmark::DoNotOptimize(util::lcw::lcw_decompress(c.stream, std::span(out).first(c.size)));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}
BENCHMARK(BM_LcwDecompressChunks);

// A stream of relative and absolute copies between literals, as retail packs hold.
void BM_LcwDecompressCopies(benchmark::State& state) {
  std::mt19937 rng(2);
  Bytes stream;
  std::size_t pos = 0;
  while (pos < 60000) {
    const int kind = static_cast<int>(rng() % 3);
    // pos counts output bytes, not stream bytes. At least the first 64 come from literals, so that
    // a copy has earlier output to refer to.
    if (kind == 0 || pos < 64) {
      const std::size_t n = 1 + rng() % 63;
      stream.push_back(static_cast<std::uint8_t>(0x80 | n));
      for (std::size_t i = 0; i < n; ++i) stream.push_back(static_cast<std::uint8_t>(rng()));
      pos += n;
    } else if (kind == 1) {
      const std::size_t count = 3 + rng() % 8;
      const std::size_t offset = 1 + rng() % std::min<std::size_t>(pos, 4095);
      // Three bits hold count - 3 and twelve bits the offset: count 5 with offset 300 gives 0x21,
      // then 0x2C.
      stream.push_back(static_cast<std::uint8_t>(((count - 3) << 4) | (offset >> 8)));
      stream.push_back(static_cast<std::uint8_t>(offset));
      pos += count;
    } else {
      // count ends at 64, so the command byte ends at 0xC0 | 61 = 0xFD, below 0xFE and 0xFF, which
      // LCW uses for other commands.
      const std::size_t count = 3 + rng() % 62;
      const std::size_t src = rng() % pos;
      stream.insert(stream.end(), {static_cast<std::uint8_t>(0xC0 | (count - 3)), static_cast<std::uint8_t>(src),
                                   static_cast<std::uint8_t>(src >> 8)});
      pos += count;
    }
  }
  // A literal command with count 0 ends the stream, which is why the literals above hold at least
  // one byte.
  stream.push_back(0x80);
  Bytes out(pos);
  for (auto _ : state) benchmark::DoNotOptimize(util::lcw::lcw_decompress(stream, out));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * pos));
}
BENCHMARK(BM_LcwDecompressCopies);

void put16(Bytes& b, std::size_t at, std::uint16_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void put32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// A vehicle-sized sprite: 64 RLE frames of 96 × 72 pixels, about a third see-through.
Bytes sprite_file() {
  constexpr std::uint16_t kW = 96;
  constexpr std::uint16_t kH = 72;
  constexpr std::size_t kFrames = 64;
  std::mt19937 rng(5);
  Bytes out(8 + 24 * kFrames);
  put16(out, 2, kW);
  put16(out, 4, kH);
  put16(out, 6, kFrames);
  for (std::size_t f = 0; f < kFrames; ++f) {
    const std::size_t h = 8 + 24 * f;
    put16(out, h + 4, kW);
    put16(out, h + 6, kH);
    out[h + 8] = 2;
    // Must be taken before the rows are appended, while out.size() is still where this frame's
    // data begins; for the first frame that is 8 + 24 * 64 = 1544.
    put32(out, h + 20, static_cast<std::uint32_t>(out.size()));
    for (std::size_t y = 0; y < kH; ++y) {
      Bytes row;
      for (std::size_t x = 0; x < kW;) {
        const std::size_t left = 10 + (y * 7 + f) % 20;
        if (x < left || x >= kW - left) {
          // In row 0 of frame 0, left is 10: a run of 10, 76 colour bytes and another run of 10
          // make 80 bytes, stored with length 82 as the length counts its own two bytes.
          const std::size_t run = std::min<std::size_t>(x < left ? left - x : kW - x, 255);
          row.insert(row.end(), {0, static_cast<std::uint8_t>(run)});
          x += run;
        } else {
          // Colours run from 1 to 255, since a 0 byte would read as the start of a run.
          row.push_back(static_cast<std::uint8_t>(1 + rng() % 255));
          ++x;
        }
      }
      const std::size_t n = row.size() + 2;
      out.insert(out.end(), {static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8)});
      out.insert(out.end(), row.begin(), row.end());
    }
  }
  return out;
}

void BM_ShpDecodeFrame(benchmark::State& state) {
  const Bytes file = sprite_file();
  std::size_t frame = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(assets::shp_file::ShpFile::decode_frame(file, frame));
    frame = (frame + 1) % 64;
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_ShpDecodeFrame);

void BM_ShpFromBytes(benchmark::State& state) {
  const Bytes file = sprite_file();
  for (auto _ : state) benchmark::DoNotOptimize(assets::shp_file::ShpFile::from_bytes(file));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * 64));
}
BENCHMARK(BM_ShpFromBytes);

// A turret-sized model: one 40 × 40 × 40 limb whose columns hold a solid
// lower half in two spans.
Bytes voxel_file(std::size_t* voxels) {
  constexpr std::size_t kSide = 40;
  constexpr std::size_t kColumns = kSide * kSide;
  Bytes body(8 * kColumns);
  *voxels = 0;
  for (std::size_t c = 0; c < kColumns; ++c) {
    // Offsets count from the end of the two tables of 4 bytes a column, 12,800 bytes into body, so
    // column 0 gets 0.
    put32(body, 4 * c, static_cast<std::uint32_t>(body.size() - 8 * kColumns));
    // Heights run from 10 to 19 and each span takes half, rounded down: column 1 has height 13, so
    // two spans of 6 and 12 voxels counted.
    const std::size_t height = 10 + (c * 13) % 10;
    for (std::size_t part = 0; part < 2; ++part) {
      body.insert(body.end(), {static_cast<std::uint8_t>(part * 2), static_cast<std::uint8_t>(height / 2)});
      for (std::size_t z = 0; z < height / 2; ++z)
        body.insert(body.end(), {static_cast<std::uint8_t>(16 + z), static_cast<std::uint8_t>(c % 244)});
      body.push_back(0);
      *voxels += height / 2;
    }
    // A skip of the full side with no voxels carries z past the top of the column, which ends it.
    body.insert(body.end(), {static_cast<std::uint8_t>(kSide), 0, 0});
  }
  Bytes out(32);
  std::memcpy(out.data(), "Voxel Animation", 16);
  put32(out, 20, 1);
  put32(out, 24, 1);
  put32(out, 28, static_cast<std::uint32_t>(body.size()));
  Bytes limb(28);
  std::memcpy(limb.data(), "turret", 6);
  out.insert(out.end(), limb.begin(), limb.end());
  out.insert(out.end(), body.begin(), body.end());
  Bytes tailer(92);
  put32(tailer, 4, static_cast<std::uint32_t>(4 * kColumns));
  put32(tailer, 8, static_cast<std::uint32_t>(8 * kColumns));
  tailer[88] = tailer[89] = tailer[90] = kSide;
  out.insert(out.end(), tailer.begin(), tailer.end());
  return out;
}

void BM_VxlDecode(benchmark::State& state) {
  std::size_t voxels = 0;
  const Bytes file = voxel_file(&voxels);
  for (auto _ : state) benchmark::DoNotOptimize(assets::vxl_file::VxlFile::from_bytes(file));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * voxels));
}
BENCHMARK(BM_VxlDecode);

}  // namespace
