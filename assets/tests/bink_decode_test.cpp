#include "assets/bink_decode.h"

#include <functional>

#include <gtest/gtest.h>

#include "bink_test_writer.h"

namespace {

using assets::bink_decode::BinkDecoder;
using assets::bink_decode::BinkFrame;
using assets::bink_file::BinkFile;
using assets::shared_bytes::SharedBytes;
using bink_test::Bytes;
using bink_test::PlaneRows;
using bink_test::Row;

// A movie of the given packets, parsed and decoded frame by frame; gives the
// decoder after the last packet and the result of each decode.
struct Decoded {
  std::unique_ptr<BinkDecoder> decoder;
  std::vector<std::string> errors;  // "" for a decoded packet
};

Decoded decode(std::uint32_t width, std::uint32_t height, const std::vector<Bytes>& packets, bool version_k = false,
               std::uint32_t video_flags = 0) {
  bink_test::Movie m;
  m.width = width;
  m.height = height;
  m.version_k = version_k;
  m.video_flags = video_flags;
  for (const Bytes& p : packets) m.frames.push_back({{}, p, false});
  auto file = BinkFile::parse(SharedBytes::from_vector(bink_test::write_movie(m)));
  if (!file) ADD_FAILURE() << file.error().message();
  auto decoder = BinkDecoder::create(file->header());
  if (!decoder) ADD_FAILURE() << decoder.error().message();
  Decoded out{std::make_unique<BinkDecoder>(std::move(*decoder)), {}};
  for (std::uint32_t f = 0; f < file->frame_count(); ++f) {
    auto frame = out.decoder->decode_frame(*file->video_packet(f));
    out.errors.push_back(frame ? "" : frame.error().message());
  }
  return out;
}

Bytes packet(std::uint32_t width, const PlaneRows& planes, bool version_k = false) {
  return bink_test::write_video_packet(version_k, width, planes);
}

// The sample at row r, column c of a plane.
std::uint8_t at(const std::vector<std::uint8_t>& plane, std::uint32_t stride, std::size_t r, std::size_t c) {
  return plane[r * stride + c];
}

void expect_plane(const std::vector<std::uint8_t>& plane, std::uint32_t stride, std::size_t rows, std::size_t cols,
                  const std::function<int(std::size_t, std::size_t)>& expected, const char* what) {
  for (std::size_t r = 0; r < rows; ++r) {
    for (std::size_t c = 0; c < cols; ++c) {
      ASSERT_EQ(at(plane, stride, r, c), expected(r, c)) << what << " at " << r << "," << c;
    }
  }
}

// A 16 by 16 movie of four fill blocks and chroma fills.
PlaneRows fill_frame() {
  return {{bink_test::fill_row({10, 20}), bink_test::fill_row({30, 40})},
          {bink_test::fill_row({200})},
          {bink_test::fill_row({100})}};
}

TEST(BinkDecoder, FramesHaveTheirPlaneShapes) {
  const BinkFrame f = BinkFrame::alloc(17, 33, false);
  EXPECT_EQ(f.luma_stride, 32u);
  EXPECT_EQ(f.luma_rows(), 48u);
  EXPECT_EQ(f.chroma_stride, 16u);
  EXPECT_EQ(f.chroma_rows(), 32u);
  EXPECT_EQ(f.chroma1.size(), f.chroma2.size());
}

TEST(BinkDecoder, DecodesFillsAndReferencesThePreviousPicture) {
  // Frame 2: row 0 skips block 0 and copies block 0 into block 1 by motion;
  // row 1 holds a pattern block (columns 0-3 of every row set) and a raw
  // block. Its packet ends after luma.
  Row top;
  top.block_types = {0, 2};
  top.x = {-8};
  top.y = {0};
  Row bottom;
  bottom.block_types = {8, 9};
  bottom.colors = {1, 2};
  for (int i = 0; i < 64; ++i) bottom.colors.push_back(i);
  bottom.patterns.assign(8, 0x0F);
  const Decoded d = decode(16, 16, {packet(16, fill_frame()), packet(16, {{top, bottom}, {}, {}})});
  ASSERT_EQ(d.errors, (std::vector<std::string>{"", ""}));
  const BinkFrame& f = d.decoder->current();
  expect_plane(
      f.luma, 16, 16, 16,
      [](std::size_t r, std::size_t c) -> int {
        if (r < 8) return 10;
        if (c < 8) return c < 4 ? 2 : 1;
        return static_cast<int>((r - 8) * 8 + (c - 8));
      },
      "luma");
  // Chroma was not coded: the planes hold the buffer of two packets before,
  // still zero.
  expect_plane(
      f.chroma1, 16, 16, 16, [](std::size_t, std::size_t) { return 0; }, "Cb");
  expect_plane(
      f.chroma2, 16, 16, 16, [](std::size_t, std::size_t) { return 0; }, "Cr");
  EXPECT_EQ(d.decoder->frames_decoded(), 2u);
}

TEST(BinkDecoder, DecodesChromaPlanesInTheirSlots) {
  const Decoded d = decode(16, 16, {packet(16, fill_frame())});
  ASSERT_EQ(d.errors[0], "");
  const BinkFrame& f = d.decoder->current();
  expect_plane(
      f.luma, 16, 16, 16, [](std::size_t r, std::size_t c) { return r < 8 ? (c < 8 ? 10 : 20) : (c < 8 ? 30 : 40); },
      "luma");
  // Cr is coded before Cb; slot 1 holds Cb, slot 2 Cr.
  expect_plane(
      f.chroma2, 16, 16, 16, [](std::size_t r, std::size_t c) { return r < 8 && c < 8 ? 200 : 0; }, "Cr");
  expect_plane(
      f.chroma1, 16, 16, 16, [](std::size_t r, std::size_t c) { return r < 8 && c < 8 ? 100 : 0; }, "Cb");
}

TEST(BinkDecoder, RunBlockFollowsItsScan) {
  // Scan 7 visits rows alternately left to right and right to left. Runs of
  // 16, 16, 16 and 15 samples reach sample 63, so one more colour goes to
  // the scan's last sample, row 7 column 0. The second run takes a colour
  // per sample, the others one colour each.
  Row row;
  row.block_types = {3};
  row.runs = {15, 15, 15, 14};
  row.colors = {5};
  for (int i = 0; i < 16; ++i) row.colors.push_back(100 + i);
  row.colors.insert(row.colors.end(), {7, 8, 9});
  row.blocks.put(7, 4);
  row.blocks.bits({1, 0, 1, 1});
  const Decoded d = decode(8, 8, {packet(8, {{row}, {}, {}})});
  ASSERT_EQ(d.errors[0], "");
  expect_plane(
      d.decoder->current().luma, 16, 8, 8,
      [](std::size_t r, std::size_t c) -> int {
        if (r < 2) return 5;
        if (r == 2) return 100 + static_cast<int>(c);
        if (r == 3) return 115 - static_cast<int>(c);
        if (r < 6) return 7;
        return r == 7 && c == 0 ? 9 : 8;
      },
      "luma");
}

TEST(BinkDecoder, ScaledBlocksCoverSixteenBySixteen) {
  // Row 0: a scaled fill, then a scaled pattern whose rows set column 0
  // only, doubled. Row 2: a scaled raw block of the values 0 to 63, doubled,
  // then a scaled fill. Odd columns and odd rows take one block-type value
  // per two columns.
  Row r0;
  r0.block_types = {1, 1};
  r0.sub_types = {6, 8};
  r0.colors = {77, 3, 4};
  r0.patterns.assign(8, 0x01);
  Row odd;
  odd.block_types = {1, 1};
  Row r2;
  r2.block_types = {1, 1};
  r2.sub_types = {9, 6};
  for (int i = 0; i < 64; ++i) r2.colors.push_back(i);
  r2.colors.push_back(5);
  const Decoded d = decode(32, 32, {packet(32, {{r0, odd, r2, odd}, {}, {}})});
  ASSERT_EQ(d.errors[0], "");
  expect_plane(
      d.decoder->current().luma, 32, 32, 32,
      [](std::size_t r, std::size_t c) -> int {
        if (r < 16) return c < 16 ? 77 : (c < 18 ? 4 : 3);
        if (c >= 16) return 5;
        return static_cast<int>(((r - 16) / 2) * 8 + c / 2);
      },
      "luma");
}

TEST(BinkDecoder, IntraResidueAndInterBlocks) {
  // Intra: DC 128 and coefficient 1 = 15 (plane 3, magnitude 7), quantiser
  // 0: DC 4096 and 665 after dequantising, giving every row
  // 19 18 17 17 15 15 14 13.
  Row intra;
  intra.block_types = {5};
  intra.intra_dc = {128};
  intra.blocks.put(4, 4);
  intra.blocks.bits({0, 0, 0, 1, 1, 1, 1, 0, 0, 0});
  intra.blocks.put(0, 15);  // planes 2 to 0 pass the five live entries
  intra.blocks.put(0, 4);
  // Residue on a motion copy of the intra block: budget 0, shift 0; group
  // 0..3 stores -1 at sample 0 and stops.
  Row residue;
  residue.block_types = {4};
  residue.x = {0};
  residue.y = {0};
  residue.blocks.put(0, 7);
  residue.blocks.put(0, 3);
  residue.blocks.bits({0, 0, 0, 1, 0, 1});
  const Decoded d = decode(8, 8, {packet(8, {{intra}, {}, {}}), packet(8, {{residue}, {}, {}})});
  ASSERT_EQ(d.errors, (std::vector<std::string>{"", ""}));
  const int row[8] = {19, 18, 17, 17, 15, 15, 14, 13};
  expect_plane(
      d.decoder->current().luma, 16, 8, 8,
      [&](std::size_t r, std::size_t c) { return row[c] - (r == 0 && c == 0 ? 1 : 0); }, "luma");
}

TEST(BinkDecoder, VersionKPlaneFill) {
  // Luma filled with 16 by one bit and a value; Cr coded as a fill block
  // after the 32-bit boundary; Cb is not in the packet.
  bink_test::BitWriter w;
  w.put(0, 32);
  w.bit(true);
  w.put(16, 8);
  w.align32();
  bink_test::write_plane(w, true, 4, 1, {bink_test::fill_row({99})});
  const Decoded d = decode(8, 8, {w.bytes()}, true);
  ASSERT_EQ(d.errors[0], "");
  const BinkFrame& f = d.decoder->current();
  EXPECT_TRUE(f.version_k);
  // Only the 8 by 8 visible samples are set; the rest of the stride is not.
  expect_plane(
      f.luma, 16, 16, 16, [](std::size_t r, std::size_t c) { return r < 8 && c < 8 ? 16 : 0; }, "luma");
  expect_plane(
      f.chroma2, 16, 8, 8, [](std::size_t, std::size_t) { return 99; }, "Cr");
}

TEST(BinkDecoder, RefusesBadBlocksAndKeepsTheReference) {
  auto one_block = [](std::vector<int> types, std::vector<int> sub, std::vector<int> x, std::vector<int> y) {
    Row r;
    r.block_types = std::move(types);
    r.sub_types = std::move(sub);
    r.x = std::move(x);
    r.y = std::move(y);
    return packet(16, {{r, Row{}}, {}, {}});
  };
  struct Case {
    const char* name;
    Bytes bad;
    std::string message;
  };
  Row missing_row;
  missing_row.block_types = {5, 5};
  missing_row.intra_dc = {0, 0};
  missing_row.blocks.bits({0, 0, 0, 0, 1, 1, 0, 0});  // no planes, quantiser 3
  missing_row.blocks.bits({0, 0, 0, 0, 0, 0, 0, 0});
  Row skip_row;
  skip_row.block_types = {0, 0};
  const std::vector<Case> cases{
      // The source of block (0, 0) at dx 9, dy 8 lies past 8 + 8 * 16.
      {"motion past the plane", one_block({2, 2}, {}, {9, 0}, {8, 0}), "Bink error: motion copy out of bounds @9, 8"},
      {"motion before the plane", one_block({2, 2}, {}, {-1, 0}, {0, 0}),
       "Bink error: motion copy out of bounds @-1, 0"},
      {"unknown block type", one_block({10}, {}, {}, {}), "Bink error: unknown block type 10"},
      {"bad scaled sub-block", one_block({1}, {0}, {}, {}), "Bink error: bad scaled sub-block 0"},
      {"no trees", Bytes{0, 0, 0, 0}, "Bink error: tree descriptor EOF"},
      {"DC-only blocks at quantiser 3", packet(16, {{missing_row, skip_row}, {}, {}}), ""},
  };
  for (const Case& c : cases) {
    const Decoded d = decode(16, 16, {packet(16, fill_frame()), c.bad, packet(16, {{skip_row, skip_row}, {}, {}})});
    ASSERT_EQ(d.errors.size(), 3u);
    EXPECT_EQ(d.errors[1], c.message) << c.name;
    if (!c.message.empty()) {
      // The failed packet left the reference intact: skipping gives frame 1 again.
      EXPECT_EQ(d.errors[2], "") << c.name;
      expect_plane(
          d.decoder->current().luma, 16, 16, 16,
          [](std::size_t r, std::size_t cc) { return r < 8 ? (cc < 8 ? 10 : 20) : (cc < 8 ? 30 : 40); }, c.name);
    }
  }

  // The source exactly at the last block is accepted.
  const Decoded edge = decode(16, 16, {packet(16, fill_frame()), one_block({2, 0}, {}, {8}, {8})});
  EXPECT_EQ(edge.errors[1], "");
  EXPECT_EQ(at(edge.decoder->current().luma, 16, 0, 0), 40);
}

TEST(BinkDecoder, ShortPacketsFail) {
  const Decoded d = decode(16, 16, {packet(16, fill_frame())});
  const Bytes three{0, 0, 0};
  EXPECT_EQ(d.decoder->decode_frame(three).error().message(), "Bink error: video packet too short");
  EXPECT_EQ(d.decoder->frames_decoded(), 1u);
  EXPECT_EQ(at(d.decoder->current().luma, 16, 0, 0), 10);
}

TEST(BinkDecoder, DctBlocksAtQuantisersAboveZero) {
  // Intra at quantiser 3: DC 64 and coefficient 1 = 7 (plane 2, magnitude 3)
  // give 4096 and 621, so every row reads the same from left to right.
  Row intra;
  intra.block_types = {5};
  intra.intra_dc = {64};
  intra.blocks.put(3, 4);
  intra.blocks.bits({0, 0, 0, 1, 1, 1, 0, 0, 0});
  intra.blocks.put(0, 10);  // planes 1 and 0 pass the five live entries
  intra.blocks.put(3, 4);
  // Inter at quantiser 2 on a motion copy of the intra block: DC 16 and
  // coefficient 2 (block position 8) = -5 give 853 and -440 added, so every
  // column reads the same from top to bottom.
  Row inter;
  inter.block_types = {7};
  inter.x = {0};
  inter.y = {0};
  inter.inter_dc = {16};
  inter.blocks.put(3, 4);
  inter.blocks.bits({0, 0, 0, 0, 1, 1, 0, 1, 0});
  inter.blocks.put(0, 10);
  inter.blocks.put(2, 4);
  const Decoded first = decode(8, 8, {packet(8, {{intra}, {}, {}})});
  const Decoded d = decode(8, 8, {packet(8, {{intra}, {}, {}}), packet(8, {{inter}, {}, {}})});
  ASSERT_EQ(d.errors, (std::vector<std::string>{"", ""}));
  const int across[8] = {18, 18, 17, 16, 16, 15, 14, 14};
  const int down[8] = {2, 2, 2, 3, 4, 4, 5, 5};
  expect_plane(
      first.decoder->current().luma, 16, 8, 8, [&](std::size_t, std::size_t c) { return across[c]; }, "intra");
  expect_plane(
      d.decoder->current().luma, 16, 8, 8, [&](std::size_t r, std::size_t c) { return across[c] + down[r]; }, "inter");
}

TEST(BinkDecoder, RefusesGrayscaleAndAlphaMovies) {
  bink_test::Movie m;
  m.frames = {{{}, Bytes(8, 0), true}};
  m.video_flags = assets::bink_file::kGrayscaleFlag;
  auto gray = BinkFile::parse(SharedBytes::from_vector(bink_test::write_movie(m)));
  ASSERT_TRUE(gray);
  EXPECT_EQ(BinkDecoder::create(gray->header()).error().message(), "Bink error: grayscale Bink not supported");

  const Decoded alpha = decode(16, 16, {packet(16, fill_frame())}, false, assets::bink_file::kAlphaFlag);
  EXPECT_EQ(alpha.errors[0], "Bink error: alpha Bink not supported");
  EXPECT_FALSE(alpha.decoder->has_frame());
}

TEST(BinkDecoder, FlushKeepsThePictures) {
  Decoded d = decode(16, 16, {packet(16, fill_frame())});
  ASSERT_TRUE(d.decoder->has_frame());
  d.decoder->flush();
  EXPECT_FALSE(d.decoder->has_frame());
  EXPECT_EQ(d.decoder->frames_decoded(), 0u);
  EXPECT_EQ(at(d.decoder->current().luma, 16, 15, 15), 40);
}

}  // namespace
