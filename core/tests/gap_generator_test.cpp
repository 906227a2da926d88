#include "sim/vision/gap_generator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

namespace {

namespace gap = sim::vision::gap_generator;
using sim::vision::FogState;
using sim::vision::GapGeneratorSource;
using sim::vision::InternedId;
using sim::vision::OwnerVisibility;

const InternedId kRed{1};
const InternedId kBlue{2};
const InternedId kGreen{3};

// Red and green are allies.
bool allied(InternedId a, InternedId b) { return a == b || (a != kBlue && b != kBlue); }

struct Fixture {
  FogState fog{12, 12};
  gap::GapGeometry geometry;
  Fixture() {
    for (const InternedId house : {kRed, kBlue, kGreen}) {
      OwnerVisibility& plane = fog.by_owner.get_or_insert(house, 12, 12);
      // Every cell seen: open, counter 0, ground seen.
      for (std::size_t i = 0; i < plane.cell_count(); ++i) {
        auto& k = plane.shroud_knowledge.write(i);
        k.counter = 0;
        k.open = true;
        plane.set_ground_bits(i, sim::vision::kGroundSeen);
        plane.publish_knowledge(i);
      }
    }
  }
  void event(InternedId viewer, const GapGeneratorSource& source, bool add, std::set<InternedId> reopen = {}) {
    gap::publish_gap_generator_event(fog, geometry, allied, viewer, source, add, false, reopen);
  }
  const sim::vision::ShroudKnowledge& at(InternedId house, std::size_t i) {
    return fog.by_owner.get(house)->shroud_knowledge[i];
  }
};

TEST(GapGenerator, CirclesCoverTheRetailBlocksClippedToTheMap) {
  gap::GapGeometry geometry;
  const std::vector<std::pair<std::int32_t, std::size_t>> sizes = {{-1, 0}, {0, 0}, {1, 9}, {2, 25}, {3, 45}, {4, 69}};
  for (const auto& [radius, count] : sizes) {
    EXPECT_EQ(geometry.cells({1, kRed, 20, 20, radius}, 40, 40).size(), count) << "radius " << radius;
  }
  EXPECT_EQ(geometry.cells({1, kRed, 0, 0, 1}, 40, 40), (std::vector<std::uint32_t>{0, 1, 40, 41}));
  // A centre just off the left edge reads as -1.
  EXPECT_EQ(geometry.cells({1, kRed, 0xFFFF, 0, 1}, 40, 40), (std::vector<std::uint32_t>{0, 40}));
}

TEST(GapGenerator, HostileGapsShroudUntilTheLastIsWithdrawnForAReopeningViewer) {
  Fixture f;
  const GapGeneratorSource one{10, kRed, 5, 5, 1};
  const GapGeneratorSource two{11, kRed, 6, 5, 1};
  const std::size_t shared = 5 * 12 + 5;
  f.event(kBlue, one, true);
  f.event(kBlue, one, true);  // twice changes nothing
  EXPECT_EQ(f.at(kBlue, shared).gap_counter, 1);
  EXPECT_EQ(f.at(kBlue, shared).counter, 1);
  EXPECT_TRUE(gap::is_cell_gap_covered(f.fog, kBlue, 5, 5));
  EXPECT_FALSE(f.fog.is_ground_open(kBlue, 5, 5));
  f.event(kBlue, two, true);
  // A counter of 1 stays at 1; the gap counter rises.
  EXPECT_EQ(f.at(kBlue, shared).counter, 1);
  EXPECT_EQ(f.at(kBlue, shared).gap_counter, 2);

  f.event(kBlue, one, false, {kBlue});
  EXPECT_TRUE(gap::is_cell_gap_covered(f.fog, kBlue, 5, 5));
  EXPECT_FALSE(gap::is_cell_gap_covered(f.fog, kBlue, 4, 5));
  EXPECT_TRUE(f.fog.is_ground_open(kBlue, 4, 5));
  f.event(kBlue, two, false, {kBlue});
  EXPECT_FALSE(gap::is_cell_gap_covered(f.fog, kBlue, 5, 5));
  EXPECT_TRUE(f.fog.gap_sources.at(kBlue).empty());

  // Without the reopen flag the cells stay closed.
  f.event(kBlue, one, true);
  f.event(kBlue, one, false);
  EXPECT_EQ(f.at(kBlue, shared).gap_counter, 0);
  EXPECT_EQ(f.at(kBlue, shared).counter, 1);
  EXPECT_FALSE(f.fog.is_cell_revealed(kBlue, 5, 5));
}

TEST(GapGenerator, OwnersAndAlliesSeeAFriendlyGapAndKeepTheirSight) {
  Fixture f;
  const GapGeneratorSource source{10, kRed, 5, 5, 2};
  for (const InternedId viewer : {kRed, kGreen}) {
    f.event(viewer, source, true);
    EXPECT_TRUE(gap::is_cell_gap_fog(f.fog, viewer, 6, 6));
    EXPECT_FALSE(gap::is_cell_gap_covered(f.fog, viewer, 6, 6));
    EXPECT_TRUE(f.fog.is_cell_revealed(viewer, 6, 6));
    EXPECT_TRUE(f.fog.gap_sources.at(viewer).empty());
    f.event(viewer, source, false);
    EXPECT_FALSE(gap::is_cell_gap_fog(f.fog, viewer, 6, 6));
  }
  EXPECT_FALSE(gap::is_cell_gap_fog(f.fog, InternedId{9}, 6, 6));
  EXPECT_FALSE(gap::is_cell_gap_fog(f.fog, kRed, 12, 6));
}

}  // namespace
