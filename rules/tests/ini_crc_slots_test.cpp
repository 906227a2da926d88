// The seeded CRC table: answers, and work that CRCs chosen to share their
// low bits cannot drive up.

#include "rules/ini_parser/crc_slots.h"

#include <gtest/gtest.h>

namespace {

using rules::ini_parser::detail::CrcSlots;

TEST(CrcSlots, KeepsTheFirstValueOfEachCrc) {
  CrcSlots<std::uint32_t> slots;
  EXPECT_EQ(slots.find(7), nullptr);
  EXPECT_TRUE(slots.try_emplace(7, 1).second);
  EXPECT_TRUE(slots.try_emplace(-7, 2).second);
  const auto [kept, added] = slots.try_emplace(7, 3);
  EXPECT_FALSE(added);
  EXPECT_EQ(*kept, 1u);
  *kept = 4;
  EXPECT_EQ(*slots.find(7), 4u);
  EXPECT_EQ(*slots.find(-7), 2u);
  EXPECT_EQ(slots.size(), 2u);
  slots.clear();
  EXPECT_EQ(slots.find(7), nullptr);
}

TEST(CrcSlots, CrcsSharingTheirLowBitsProbeShortRuns) {
  // 20,000 CRCs equal in their low 16 bits: indexed by those bits, every
  // insertion would walk the whole run (200 million probes).
  constexpr std::uint32_t kCount = 20000;
  CrcSlots<std::uint32_t> slots;
  for (std::uint32_t i = 0; i < kCount; ++i) {
    ASSERT_TRUE(slots.try_emplace(static_cast<std::int32_t>((i << 16) | 0x1234u), i).second);
  }
  for (std::uint32_t i = 0; i < kCount; ++i) ASSERT_EQ(*slots.find(static_cast<std::int32_t>((i << 16) | 0x1234u)), i);
  // Insertions, the re-placements of growing, and the lookups: a few probes
  // each.
  EXPECT_LT(slots.probes(), 20u * kCount);
}

}  // namespace
