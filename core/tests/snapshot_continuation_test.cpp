// The snapshot's map continuation: its bytes and its errors.

#include "sim/snapshot/continuation.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "util/save_codec/entry_points.h"

namespace {

using sim::snapshot::SnapshotContinuation;
namespace save_codec = util::save_codec;
using Bytes = std::vector<std::uint8_t>;

// Reports a failed write without stopping, as a fatal assertion cannot be used in a function that
// returns a value. The caller then gets an empty list.
Bytes bytes_of(const SnapshotContinuation& c) {
  auto bytes = save_codec::serialize(c);
  EXPECT_TRUE(bytes) << bytes.error().message();
  return bytes ? *bytes : Bytes{};
}

// Gives the length of the dummy cell's own encoding, so the offset of the mask need not be a fixed
// number.
Bytes dummy_bytes(const SnapshotContinuation& c) {
  auto bytes = save_codec::serialize(c.fallback_cell);
  return bytes ? *bytes : Bytes{};
}

TEST(SnapshotContinuation, BytesAndRoundTrip) {
  SnapshotContinuation without;
  without.reservation_mask = 1;
  const Bytes plain = bytes_of(without);
  // No zone grid: one byte 0, then the dummy cell, the occupation, the mask
  // and the countdown directly.
  ASSERT_FALSE(plain.empty());
  EXPECT_EQ(plain[0], 0);
  // Skips the tag byte, the dummy cell and 4 bytes of default occupation.
  const std::size_t mask_at = 1 + dummy_bytes(without).size() + 4;
  Bytes bit0(16, 0);
  bit0[0] = 1;
  EXPECT_EQ(Bytes(plain.begin() + mask_at, plain.begin() + mask_at + 16), bit0);
  // The countdown fills the last 8 bytes: four of FF, then four of 0.
  EXPECT_EQ(Bytes(plain.end() - 8, plain.end()), (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}));
  // The highest bit must land in the last of the 16 bytes as 0x80, while bit 0 landed in the
  // first; together they fix little-endian order across both 64-bit halves.
  without.reservation_mask = save_codec::u128{1} << 127;
  const Bytes high = bytes_of(without);
  Bytes bit127(16, 0);
  bit127[15] = 0x80;
  EXPECT_EQ(Bytes(high.begin() + mask_at, high.begin() + mask_at + 16), bit127);

  // The second continuation fills the optional zone levels, occupation and timer, which the first
  // left at their defaults.
  SnapshotContinuation with;
  with.zone_levels.emplace();
  for (auto& level : *with.zone_levels) level = sim::pathfinding::zone_hierarchy::ZoneLevelGraph::empty(4, 3);
  with.raw_occupation.ground = 0x1C;
  with.raw_occupation.deck_infantry_owner = sim::intern::InternedId{2};
  with.kamikaze_timer = sim::timer::CdTimer::started(30, 90);
  const Bytes full = bytes_of(with);
  EXPECT_EQ(full[0], 1);
  auto read = save_codec::deserialize<SnapshotContinuation>(full);
  ASSERT_TRUE(read) << read.error().message();
  EXPECT_EQ(read->value, with);
  // Writing the value again must give the same bytes, so nothing is lost that equality alone might
  // overlook.
  EXPECT_EQ(bytes_of(read->value), full);
}

// Both inputs derive from a valid default encoding. Tag 2 is neither absent nor present; dropping
// 9 bytes removes the 8-byte countdown and the last byte of the mask, so the input ends inside the
// mask.
TEST(SnapshotContinuation, CraftedBytesAreRefused) {
  const Bytes plain = bytes_of(SnapshotContinuation{});
  Bytes tag2 = plain;
  tag2[0] = 2;
  const std::vector<std::pair<Bytes, std::string>> cases{
      {tag2, "invalid Option tag 2"},
      {Bytes(plain.begin(), plain.end() - 9), "unexpected end of input"},
  };
  for (const auto& [bytes, expected] : cases) {
    auto read = save_codec::deserialize<SnapshotContinuation>(bytes);
    ASSERT_FALSE(read) << expected;
    EXPECT_NE(read.error().message().find(expected), std::string::npos) << read.error().message();
  }
}

}  // namespace
