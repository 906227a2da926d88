/*
 * Checks the VXL voxel model decoder on files assembled in memory. limb_body turns lists of spans
 * into column tables and span data, a Model joins that body with limb names and tailers, and
 * write_vxl writes the whole file; tests then change the Model or patch the bytes before decoding.
 * Besides correct voxels, the tests cover table and span bounds, the sharing of tailers and body
 * between limbs, and the voxel and step budgets that stop a small file from causing huge work.
 */
#include "assets/vxl_file.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using assets::vxl_file::VxlFile;
using assets::vxl_file::VxlVoxel;
using Bytes = std::vector<std::uint8_t>;

void put32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// One run in a column: skip moves up from the height reached so far, then the voxels fill
// consecutive heights.
struct Span {
  std::uint8_t skip = 0;
  std::vector<std::pair<std::uint8_t, std::uint8_t>> voxels{};  // colour, normal
};

// One limb's tables and span data; a column without spans is empty (-1).
struct LimbBody {
  Bytes bytes;
  std::uint32_t start = 0, end = 0, data = 0;  // offsets inside `bytes`
};

// The body is a start table and an end table of 4 bytes per column, then the span data. Four
// columns give end = 16 and data = 32. Entries of the start table count from the span data, and
// those of the end table stay zero.
LimbBody limb_body(std::size_t columns, const std::vector<std::vector<Span>>& spans) {
  LimbBody out;
  Bytes data;
  std::vector<std::int32_t> starts(columns, -1);
  for (std::size_t c = 0; c < spans.size() && c < columns; ++c) {
    if (spans[c].empty()) continue;
    starts[c] = static_cast<std::int32_t>(data.size());
    for (const Span& s : spans[c]) {
      data.push_back(s.skip);
      data.push_back(static_cast<std::uint8_t>(s.voxels.size()));
      for (auto [colour, normal] : s.voxels) data.insert(data.end(), {colour, normal});
      // One closing byte follows the pairs, so a span of n voxels takes 3 + 2n bytes.
      data.push_back(0xEE);
    }
  }
  out.bytes.resize(8 * columns);
  out.start = 0;
  out.end = static_cast<std::uint32_t>(4 * columns);
  out.data = static_cast<std::uint32_t>(8 * columns);
  for (std::size_t c = 0; c < columns; ++c) put32(out.bytes, 4 * c, static_cast<std::uint32_t>(starts[c]));
  out.bytes.insert(out.bytes.end(), data.begin(), data.end());
  return out;
}

// The offsets are written as they stand, so a test can make them point outside the file.
struct Tailer {
  std::uint32_t start = 0, end = 0, data = 0;  // from the body start
  std::uint8_t size_x = 0, size_y = 0, size_z = 0, normals = 2;
};

// Limbs name their tailer by index, so several can select the same one.
struct Model {
  std::uint32_t palette_count = 1;
  std::vector<std::pair<std::string, std::uint32_t>> limbs;  // name, tailer index
  Bytes body;
  std::vector<Tailer> tailers;
};

// Order in the file: 32 bytes of header, 770 per palette, 28 per limb, the body, then 92 per
// tailer. The counts come from the vectors, and the body therefore starts at 32 + 770 * palettes +
// 28 * limbs, a sum the tests use again.
Bytes write_vxl(const Model& m) {
  Bytes out(32 + 770 * m.palette_count);
  // The text has 15 characters; the 16th byte copied is its closing zero.
  std::memcpy(out.data(), "Voxel Animation", 16);
  put32(out, 16, m.palette_count);
  put32(out, 20, static_cast<std::uint32_t>(m.limbs.size()));
  put32(out, 24, static_cast<std::uint32_t>(m.tailers.size()));
  put32(out, 28, static_cast<std::uint32_t>(m.body.size()));
  for (const auto& [name, tailer] : m.limbs) {
    Bytes header(28);
    // A longer name is cut at 16 bytes and a shorter one is padded with zeros.
    std::memcpy(header.data(), name.data(), std::min<std::size_t>(name.size(), 16));
    put32(header, 16, tailer);
    out.insert(out.end(), header.begin(), header.end());
  }
  out.insert(out.end(), m.body.begin(), m.body.end());
  for (std::size_t i = 0; i < m.tailers.size(); ++i) {
    const Tailer& t = m.tailers[i];
    Bytes tb(92);
    put32(tb, 0, t.start);
    put32(tb, 4, t.end);
    put32(tb, 8, t.data);
    // Scale, transform and bounds all get different values, so a field read from the wrong place
    // shows in the result.
    put32(tb, 12, 0x3F800000u + static_cast<std::uint32_t>(i));  // scale bits
    for (std::size_t k = 0; k < 12; ++k) put32(tb, 16 + 4 * k, static_cast<std::uint32_t>(100 + k));
    for (std::size_t k = 0; k < 6; ++k) put32(tb, 64 + 4 * k, static_cast<std::uint32_t>(200 + k));
    tb[88] = t.size_x;
    tb[89] = t.size_y;
    tb[90] = t.size_z;
    tb[91] = t.normals;
    out.insert(out.end(), tb.begin(), tb.end());
  }
  return out;
}

// A 2 × 2 × 4 model: column 0 has a skip and two voxels, column 1 is empty,
// column 2 has two spans, column 3 points past the file. A last span of no
// voxels skips each column to its top.
Model sample_model() {
  // The tables take 32 bytes, column 0 takes 7 + 3 and column 2 takes 5 + 5 + 3, which makes the
  // body of 55 bytes that the tests expect.
  LimbBody body =
      limb_body(4, {{Span{1, {{5, 1}, {6, 2}}}, Span{1}}, {}, {Span{0, {{7, 3}}}, Span{1, {{8, 4}}}, Span{1}}, {}});
  // Byte 12 is the start entry of column 3. The decoder has to treat such a column as empty
  // instead of failing.
  put32(body.bytes, 12, 1000000);
  Model m;
  m.limbs = {{"body", 0}};
  m.body = body.bytes;
  m.tailers = {Tailer{body.start, body.end, body.data, 2, 2, 4}};
  return m;
}

TEST(VxlFile, HeaderChecks) {
  EXPECT_EQ(VxlFile::from_bytes(Bytes(31)).error().message(),
            "Invalid VXL file: File too small for header: 31 bytes (need 32)");
  Bytes zero(32);
  std::memcpy(zero.data(), "Voxel Animation", 16);
  EXPECT_EQ(VxlFile::from_bytes(zero).error().message(), "Invalid VXL file: Limb count is zero");
  // This header has no limbs either, so the error shows that the magic is checked before the
  // counts.
  Bytes wrong = zero;
  wrong[0] = 'v';
  EXPECT_EQ(VxlFile::from_bytes(wrong).error().message(), "Invalid VXL file: Missing 'Voxel Animation' magic string");
  Bytes cut = write_vxl(sample_model());
  // Without padding at the end, losing a single byte already makes the file too small.
  cut.pop_back();
  EXPECT_EQ(VxlFile::from_bytes(cut).error().message(),
            "Invalid VXL file: File too small: " + std::to_string(cut.size()) +
                " bytes for 1 limbs, 1 tailers, a body of 55 bytes, palette_count=1");
}

TEST(VxlFile, DecodesColumnsAndTailer) {
  const Bytes bytes = write_vxl(sample_model());
  const VxlFile file = VxlFile::from_bytes(bytes).value();
  ASSERT_EQ(file.limbs.size(), 1u);
  EXPECT_EQ(file.limb_count, 1u);
  EXPECT_EQ(file.body_size, 55u);
  const auto& limb = file.limbs[0];
  EXPECT_EQ(limb.name, "body");
  // Column c stands at x = c % 2, y = c / 2, so column 2 is x 0, y 1. Its first voxel is at height
  // 0, and after a skip of 1 the next is at height 2.
  EXPECT_EQ(limb.voxels, (std::vector<VxlVoxel>{{0, 0, 1, 5, 1}, {0, 0, 2, 6, 2}, {0, 1, 0, 7, 3}, {0, 1, 2, 8, 4}}));
  EXPECT_EQ(limb.scale.bits(), 0x3F800000u);
  // The twelve transform words hold 100 to 111 and the six bounds words 200 to 205, with the upper
  // bounds starting at the fourth.
  EXPECT_EQ(limb.transform[11].bits(), 111u);
  EXPECT_EQ(limb.min_bounds[2].bits(), 202u);
  EXPECT_EQ(limb.max_bounds[0].bits(), 203u);
  EXPECT_EQ(limb.size_z, 4);
  EXPECT_EQ(limb.normals_mode, 2);
  EXPECT_EQ(limb.span_data_offset, 32u);
  // The limb keeps the whole body, which follows the header, one palette and one limb header.
  EXPECT_EQ(*limb.body, Bytes(bytes.begin() + 32 + 770 + 28, bytes.begin() + 32 + 770 + 28 + 55));
}

TEST(VxlFile, LimbsShareTailersAndTheBody) {
  Model m = sample_model();
  m.palette_count = 0;
  m.limbs = {{"one", 0}, {"two", 0}};
  m.tailers.push_back(Tailer{});  // unused
  const VxlFile file = VxlFile::from_bytes(write_vxl(m)).value();
  ASSERT_EQ(file.limbs.size(), 2u);
  EXPECT_EQ(file.limbs[1].name, "two");
  EXPECT_EQ(file.limbs[0].voxels, file.limbs[1].voxels);
  // Comparing the pointers shows that the limbs share one copy of the body, not two equal ones.
  EXPECT_EQ(file.limbs[0].body.get(), file.limbs[1].body.get());
  // Two tailers exist, so index 2 is the first one out of range.
  m.limbs[1].second = 2;
  EXPECT_EQ(VxlFile::from_bytes(write_vxl(m)).error().message(),
            "Invalid VXL file: Limb header 1 selects tailer 2, but tailer_count is 2");
}

TEST(VxlFile, EmptyLimbsAndTableBounds) {
  Model m = sample_model();
  m.tailers[0].size_z = 0;
  EXPECT_TRUE(VxlFile::from_bytes(write_vxl(m)).value().limbs[0].voxels.empty());
  m.tailers[0].size_z = 4;
  // Without columns there is nothing to walk, so the limb is empty and not an error.
  m.tailers[0].size_x = 0;
  EXPECT_TRUE(VxlFile::from_bytes(write_vxl(m)).value().limbs[0].voxels.empty());
  // The table offsets are checked even when there are no columns to read from them.
  m.tailers[0].start = 5000;
  const Bytes bytes = write_vxl(m);
  EXPECT_EQ(VxlFile::from_bytes(bytes).error().message(),
            "Invalid VXL file: Column offset tables extend past file end (start=5000, end=16, cols=0, file=" +
                std::to_string(bytes.size()) + ")");
  m = sample_model();
  m.tailers[0].size_x = 200;  // 400 columns: the tables do not fit
  EXPECT_NE(VxlFile::from_bytes(write_vxl(m)).error().message().find("cols=400"), std::string::npos);
}

TEST(VxlFile, SpansSaturateDropAndFail) {
  // Heights at or above size z are dropped; a skip of 255 ends the column.
  LimbBody body = limb_body(1, {{Span{2, {{1, 1}, {2, 2}, {3, 3}}}, Span{255, {{4, 4}}}}});
  Model m;
  m.palette_count = 0;
  m.limbs = {{"x", 0}};
  m.body = body.bytes;
  m.tailers = {Tailer{body.start, body.end, body.data, 1, 1, 4}};
  EXPECT_EQ(VxlFile::from_bytes(write_vxl(m)).value().limbs[0].voxels,
            (std::vector<VxlVoxel>{{0, 0, 2, 1, 1}, {0, 0, 3, 2, 2}}));

  // A span whose pairs end exactly at the end of the file (no trailing byte)
  // is accepted; one byte less fails even though its voxels would be dropped.
  Bytes bytes = write_vxl(m);
  const std::size_t body_start = 32 + 28;
  const std::size_t tail_start = bytes.size();
  // A span with skip 0 and two pairs, placed behind the tailer and without its closing byte.
  bytes.insert(bytes.end(), {0, 2, 9, 9, 8, 8});
  // Start entries count from the span data, so the file position is turned back into that
  // distance.
  put32(bytes, body_start, static_cast<std::uint32_t>(tail_start - (body_start + body.data)));
  EXPECT_EQ(VxlFile::from_bytes(bytes).value().limbs[0].voxels,
            (std::vector<VxlVoxel>{{0, 0, 0, 9, 9}, {0, 0, 1, 8, 8}}));
  bytes[tail_start] = 10;  // heights 10 and 11: dropped
  bytes.pop_back();
  // Three of the four pair bytes are left. The bounds check comes before heights are looked at, so
  // a span that would add nothing still has to fit.
  EXPECT_EQ(VxlFile::from_bytes(bytes).error().message(), "Invalid VXL file: Voxel span needs 4 bytes at offset " +
                                                              std::to_string(tail_start + 2) + ", but file is " +
                                                              std::to_string(bytes.size()) + " bytes");
}

TEST(VxlFile, VoxelBudgetIsSharedAcrossLimbs) {
  const Bytes bytes = write_vxl(sample_model());
  // Room for 5 voxels and 1,000 steps. Decoding counts both down in place, so one budget can be
  // passed from limb to limb.
  assets::vxl_decode::DecodeBudget budget{5, 1000};
  const std::uint64_t body_start = 32 + 770 + 28;
  ASSERT_TRUE(assets::vxl_decode::decode_limb_voxels(bytes, body_start, 0, 16, 32, 2, 2, 4, budget));
  EXPECT_EQ(budget.voxels, 1u);
  // An empty column costs a step as well, and so does a span without voxels.
  EXPECT_EQ(budget.steps, 1000u - 4 - 5);  // four columns, five spans
  // The sample holds four voxels and one is left. The message names the fixed file limit, not the
  // 5 given here.
  auto second = assets::vxl_decode::decode_limb_voxels(bytes, body_start, 0, 16, 32, 2, 2, 4, budget);
  EXPECT_EQ(second.error().message(), "Invalid VXL file: Voxels exceed the 16777216-voxel file budget");
}

TEST(VxlFile, ColumnsSharingARunOfEmptySpansStopAtTheStepBudget) {
  // Every column of a 64 × 64 limb starts in one run of 20,000 spans that
  // skip nothing and hold nothing, up to the end of the file: walked in
  // full, 82 million spans.
  LimbBody body = limb_body(64 * 64, {});
  // Seven different starts, each a multiple of 3, so that a column begins on a whole 3-byte span.
  for (std::size_t c = 0; c < 64 * 64; ++c) put32(body.bytes, 4 * c, static_cast<std::uint32_t>(3 * (c % 7)));
  Model m;
  m.palette_count = 0;
  m.limbs = {{"a", 0}, {"b", 0}};
  m.body = body.bytes;
  // The span data is set to begin after the body and the one 92-byte tailer, where the zero bytes
  // are added below.
  m.tailers = {Tailer{body.start, body.end, static_cast<std::uint32_t>(body.bytes.size() + 92), 64, 64, 200}};
  Bytes bytes = write_vxl(m);
  bytes.resize(bytes.size() + 3 * 20000, 0);  // past the tailer
  // The step budget grows with the file size, so it has to be taken after the resize.
  const auto steps = assets::vxl_decode::DecodeBudget::for_file(bytes.size()).steps;
  EXPECT_EQ(steps, assets::vxl_decode::kSpanStepsPerByte * bytes.size());
  const auto file = VxlFile::from_bytes(bytes);
  ASSERT_FALSE(file);
  EXPECT_EQ(file.error().message(), "Invalid VXL file: Voxel columns and spans exceed the " + std::to_string(steps) +
                                        "-step budget of a " + std::to_string(bytes.size()) + "-byte file");
}

TEST(VxlFile, LimbsSharingATailerWalkItOnce) {
  // 256 columns of eight one-voxel spans: 2,304 steps a limb, so 128 limbs
  // walking it each would overrun a file of about 16 KB.
  std::vector<std::vector<Span>> columns(256);
  for (std::size_t c = 0; c < columns.size(); ++c) {
    // Eight spans of one voxel fill the column from height 0 to 7; the colour gives the column and
    // the normal gives the height.
    for (std::uint8_t k = 0; k < 8; ++k) columns[c].push_back(Span{0, {{static_cast<std::uint8_t>(c), k}}});
  }
  LimbBody body = limb_body(256, columns);
  Model m;
  m.palette_count = 0;
  m.limbs.assign(128, {"turret", 0});
  m.body = body.bytes;
  m.tailers = {Tailer{body.start, body.end, body.data, 16, 16, 8}};
  const Bytes bytes = write_vxl(m);
  // Guards the test itself: 128 walks would cost 294,912 steps. If the budget ever covered that,
  // the decode below would prove nothing about sharing.
  ASSERT_LT(assets::vxl_decode::DecodeBudget::for_file(bytes.size()).steps, 128u * (256 + 256 * 8));
  const auto file = VxlFile::from_bytes(bytes);
  ASSERT_TRUE(file) << file.error().message();
  ASSERT_EQ(file->limbs.size(), 128u);
  ASSERT_EQ(file->limbs[0].voxels.size(), 256u * 8);
  // Column 0 supplies voxels 0 to 7, so number 9 is the second one of column 1: x 1, height 1,
  // colour 1, normal 1.
  EXPECT_EQ(file->limbs[0].voxels[9], (VxlVoxel{1, 0, 1, 1, 1}));
  EXPECT_EQ(file->limbs[127].voxels, file->limbs[0].voxels);
}

TEST(VxlFile, NullStrings) {
  using assets::vxl_file::read_null_string;
  // Seventeen letters and no zero, so reading must stop at the limit of 16.
  const Bytes full = {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M', 'N', 'O', 'P', 'Q'};
  EXPECT_EQ(read_null_string(full, 16), "ABCDEFGHIJKLMNOP");
  EXPECT_EQ(read_null_string(Bytes{'a', 0, 'b'}, 16), "a");
  // Bytes that are not valid UTF-8 become U+FFFD: one for 0xFF and one for the cut-off pair E2 82,
  // while the complete C3 A9 is kept. The expected text is split into pieces because a hex escape
  // would otherwise take in the b or c after it.
  EXPECT_EQ(read_null_string(Bytes{'a', 0xFF, 'b', 0xE2, 0x82, 'c', 0xC3, 0xA9}, 16),
            "a\xEF\xBF\xBD"
            "b\xEF\xBF\xBD"
            "c\xC3\xA9");
}

}  // namespace
