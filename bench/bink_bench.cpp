// Bink video decoding of a generated 640 by 400 movie: a first picture of
// fills, patterns, runs, raw and intra blocks, then pictures that refer back
// through skips, motion, residue and inter blocks. Reports frames per second.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "../assets/tests/bink_test_writer.h"
#include "assets/bink_decode.h"
#include "assets/bink_file.h"

namespace {

using bink_test::Bytes;
using bink_test::Row;

// Generates a movie in memory and times decoding it in a loop. The movie comes from one random
// generator with a fixed seed: plane_rows picks the blocks of each plane, and the test writer
// packs them into packets and a file. The pictures must be decoded in order, since those after the
// first build on the one before, and the decoder is flushed when the movie starts over.
constexpr std::uint32_t kWidth = 640;
constexpr std::uint32_t kHeight = 400;
constexpr int kFrames = 24;

// Points one pixel back towards the top left, or forward in the first column or row, so the source
// block stays inside the plane. Block (0, 0) gets (1, 1) and the last block gets (-1, -1).
void motion(Row& row, unsigned bx, unsigned by) {
  row.x.push_back(bx > 0 ? -1 : 1);
  row.y.push_back(by > 0 ? -1 : 1);
}

// One plane of `bw` by `bh` blocks; `inter` pictures refer to the one before.
std::vector<Row> plane_rows(unsigned bw, unsigned bh, bool inter, std::mt19937& rng) {
  // A row keeps a separate list for each sort of value, and a block adds to the lists its type
  // needs. Values must go in block order, as the decoder takes them out in that order.
  std::vector<Row> rows(bh);
  for (unsigned by = 0; by < bh; ++by) {
    Row& row = rows[by];
    for (unsigned bx = 0; bx < bw; ++bx) {
      // Shares in tenths. Later pictures have 4 skips, 2 motion, 1 residue, 1 inter, 1 fill and 1
      // intra; the first has 3 fills, 2 patterns, 2 runs, 1 raw and 2 intra.
      const unsigned pick = rng() % 10;
      const int kind = inter ? (pick < 4   ? 0
                                : pick < 6 ? 2
                                : pick < 7 ? 4
                                : pick < 8 ? 7
                                : pick < 9 ? 6
                                           : 5)
                             : (pick < 3   ? 6
                                : pick < 5 ? 8
                                : pick < 7 ? 3
                                : pick < 8 ? 9
                                           : 5);
      row.block_types.push_back(kind);
      switch (kind) {
        case 6:
          row.colors.push_back(static_cast<int>(rng() % 256));
          break;
        case 8:
          row.colors.insert(row.colors.end(), {static_cast<int>(rng() % 256), static_cast<int>(rng() % 256)});
          // One byte for each of the eight pixel rows, whose bits choose between the two colours.
          for (int i = 0; i < 8; ++i) row.patterns.push_back(static_cast<int>(rng() % 256));
          break;
        case 3:
          row.blocks.put(rng() % 16, 4);
          for (int run = 0; run < 4; ++run) {
            // A run is stored as its length less one, so 15 means 16 pixels and four runs fill the
            // 64 of a block.
            row.runs.push_back(15);
            const bool same = run % 2 == 0;
            row.blocks.bit(same);
            // Runs 0 and 2 repeat one colour and runs 1 and 3 list 16, which makes 34 colours for
            // the block.
            for (int i = 0; i < (same ? 1 : 16); ++i) row.colors.push_back(static_cast<int>(rng() % 256));
          }
          break;
        case 9:
          for (int i = 0; i < 64; ++i) row.colors.push_back(static_cast<int>(rng() % 256));
          break;
        case 5:  // coefficients 1 and 2 at plane 0, quantiser 0
          row.intra_dc.push_back(static_cast<int>(rng() % 2048));
          row.blocks.put(1, 4);
          row.blocks.bits({0, 0, 0, 1, static_cast<int>(rng() % 2), 1, static_cast<int>(rng() % 2), 0});
          row.blocks.put(0, 4);
          break;
        case 2:
          motion(row, bx, by);
          break;
        case 4:  // four corrections of one step
          motion(row, bx, by);
          row.blocks.put(127, 7);
          row.blocks.put(0, 3);
          row.blocks.bits({0, 0, 0, 1});
          for (int i = 0; i < 4; ++i) row.blocks.bits({0, static_cast<int>(rng() % 2)});
          break;
        case 7:
          motion(row, bx, by);
          // The base value runs from -32 to 31.
          row.inter_dc.push_back(static_cast<int>(rng() % 64) - 32);
          // Eight zero bits: four say that no further coefficients follow and four choose
          // quantiser 0.
          row.blocks.put(0, 8);
          break;
        default:
          break;
      }
    }
  }
  return rows;
}

Bytes movie() {
  std::mt19937 rng(7);
  bink_test::Movie m;
  m.width = kWidth;
  m.height = kHeight;
  for (int f = 0; f < kFrames; ++f) {
    const bool inter = f > 0;
    // Blocks are 8 pixels wide and high, so 80 by 50 covers 640 by 400 and the two smaller planes
    // have half the size each way. Braces evaluate from left to right, which keeps the random
    // draws in a fixed order.
    bink_test::PlaneRows planes{plane_rows(80, 50, inter, rng), plane_rows(40, 25, inter, rng),
                                plane_rows(40, 25, inter, rng)};
    m.frames.push_back({{}, bink_test::write_video_packet(false, kWidth, planes), f == 0});
  }
  return bink_test::write_movie(m);
}

void BM_BinkDecode640x400(benchmark::State& state) {
  auto file = assets::bink_file::BinkFile::parse(assets::shared_bytes::SharedBytes::from_vector(movie()));
  if (!file) {
    state.SkipWithError(file.error().message().c_str());
    return;
  }
  auto decoder = assets::bink_decode::BinkDecoder::create(file->header());
  std::uint32_t frame = 0;
  std::int64_t decoded = 0;
  for (auto _ : state) {
    // After picture 23 the count of 24 is reached. The flush drops what the decoder remembers, and
    // picture 0 can follow because it refers to no other.
    if (frame == file->frame_count()) {
      frame = 0;
      decoder->flush();
    }
    auto picture = decoder->decode_frame(*file->video_packet(frame++));
    if (!picture) {
      state.SkipWithError(picture.error().message().c_str());
      return;
    }
    benchmark::DoNotOptimize((*picture)->luma.data());
    ++decoded;
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(decoded), benchmark::Counter::kIsRate);
  // Uses the average file size per picture, with headers included and the fraction dropped, so the
  // rate is of compressed bytes.
  state.SetBytesProcessed(static_cast<std::int64_t>(file->bytes().size() / file->frame_count()) * decoded);
}
BENCHMARK(BM_BinkDecode640x400);

}  // namespace
