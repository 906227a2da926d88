/*
 * Checks how one move order for a group becomes one cell per member. The float helpers come first,
 * then the choice of the lead and the order of the members, and last
 * distribute_group_destinations, which ties them together. That function asks a context for member
 * targets and cell facts; FakeContext answers from a map and records the questions, so tests can
 * check the reads as well as the cells. The lead takes the ordered cell, and the others step away
 * from it in the direction they stand from the lead.
 */
#include "sim/movement/group_destination.h"

#include <gtest/gtest.h>

#include <bit>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace {

using namespace sim::movement::group_destination;

constexpr std::uint32_t kGood = kInPlayfieldBit | kInZoneBit | kHeightWithinBit;  // entry code 0

// Every cell good unless listed.
struct FakeContext {
  // The count goes up before the missing check, so a refused read is counted as well. Ids here
  // start at 1, so the default missing_target of 0 matches no member.
  std::optional<int> group_member_target(const GroupDestinationMember& member) {
    ++targets[member.id];
    if (member.id == missing_target) return std::nullopt;
    return static_cast<int>(member.id);
  }
  // Probes are recorded in order and with repeats. The target and the member are ignored, so a
  // cell's facts are the same for whoever asks.
  std::uint32_t group_destination_candidate_facts(int, const GroupDestinationMember&, std::int16_t x, std::int16_t y) {
    probes.emplace_back(x, y);
    const auto it = facts.find({x, y});
    return it == facts.end() ? kGood : it->second;
  }

  std::map<std::pair<int, int>, std::uint32_t> facts;
  std::map<std::uint64_t, int> targets;
  std::vector<std::pair<int, int>> probes;
  std::uint64_t missing_target = 0;
};

// A member standing at the centre of cell (cx, cy), heading for it.
GroupDestinationMember at(std::uint64_t id, std::int16_t cx, std::int16_t cy) {
  // The key is ten times the id, so code that mixed up the two would fail the key check in
  // cells_of.
  return GroupDestinationMember{id * 10, id, cx, cy, cx * 256 + 128, cy * 256 + 128, 0, cx, cy};
}

using Cells = std::vector<std::pair<int, int>>;

Cells cells_of(const std::vector<GroupDestinationAssignment>& assignments,
               const std::vector<GroupDestinationMember>& m) {
  Cells cells;
  // Assignments must come back in the order of the members, whatever order they were worked out
  // in. m[i] is read without a bounds check, so there must not be more assignments than members.
  for (std::size_t i = 0; i < assignments.size(); ++i) {
    EXPECT_EQ(assignments[i].key, m[i].key);
    cells.emplace_back(assignments[i].cell_x, assignments[i].cell_y);
  }
  return cells;
}

TEST(GroupDestination, FloatRoutines) {
  // Bits are compared, not values, so a result off by the last bit fails, and so does a negative
  // zero where a positive one is expected.
  EXPECT_EQ(cell_center_f32(3).bits(), std::bit_cast<std::uint32_t>(3.5F));
  EXPECT_EQ(cell_center_f32(-1).bits(), std::bit_cast<std::uint32_t>(-0.5F));
  const auto zero = normalized_step(0, 0);
  EXPECT_EQ(zero.x.bits(), 0u);
  EXPECT_EQ(zero.y.bits(), 0u);
  // The table root of 16 is exact.
  const auto east = normalized_step(4, 0);
  EXPECT_EQ(east.x.bits(), std::bit_cast<std::uint32_t>(1.0F));
  EXPECT_EQ(east.y.bits(), 0u);
  const auto west = normalized_step(-2, 0);
  EXPECT_EQ(west.x.bits(), std::bit_cast<std::uint32_t>(-1.0F));
  // Diagonals are cut, never rounded up past 1/sqrt(2).
  const auto diagonal = normalized_step(1, 1);
  EXPECT_EQ(diagonal.x, diagonal.y);
  EXPECT_LE(std::bit_cast<float>(diagonal.x.bits()), 0.70710677F);
  EXPECT_GT(std::bit_cast<float>(diagonal.x.bits()), 0.7070F);
  EXPECT_EQ(add_stored_f32(cell_center_f32(10), east.x).bits(), std::bit_cast<std::uint32_t>(11.5F));
  // Probes truncate toward zero.
  for (const auto& [value, cell] : std::vector<std::pair<float, int>>{{11.9F, 11}, {-0.5F, 0}, {-1.5F, -1}}) {
    EXPECT_EQ(probe_cell(util::native_x87::NativeF32Bits::from_bits(std::bit_cast<std::uint32_t>(value))), cell);
  }
}

TEST(GroupDestination, TheLeadIsNearestTheCentreWithTheHighestIndexOnTies) {
  // Centre (384, 128, 0): both members stand 256 leptons from it.
  const std::vector<GroupDestinationMember> tie = {at(1, 0, 0), at(2, 2, 0)};
  EXPECT_EQ(centroid_3d(tie), (Point3{384, 128, 0}));
  EXPECT_EQ(lead_member(tie), 1u);
  // The x positions 128, 384 and 896 average about 469, so the member at index 1 is nearest, some
  // 85 leptons away.
  const std::vector<GroupDestinationMember> near = {at(1, 0, 0), at(2, 1, 0), at(3, 3, 0)};
  EXPECT_EQ(lead_member(near), 1u);
  // Ordered by distance from the lead, ties by index.
  const std::vector<GroupDestinationMember> ring = {at(1, 6, 5), at(2, 5, 5), at(3, 4, 5), at(4, 5, 7)};
  EXPECT_EQ(member_order(ring, 1), (std::vector<std::size_t>{1, 0, 2, 3}));
  // Heights count in the distance.
  auto high = at(5, 5, 5);
  high.z = 400;
  EXPECT_EQ(member_distance(ring[1], high), 400);
}

TEST(GroupDestination, MembersSpreadAlongTheirRays) {
  struct Case {
    const char* name;
    std::vector<GroupDestinationMember> members;
    std::map<std::pair<int, int>, std::uint32_t> facts;
    Cells expected;
  };
  // The lead stands at (10, 10) between the others; the order goes to (50, 50).
  const auto lead = at(1, 10, 10);
  const auto east = at(2, 13, 10);
  const auto west = at(3, 7, 10);
  // East and west stand three cells from the lead yet end up one cell from the order, as the ray
  // gives a direction and not a distance. On the diagonal, 50.5 + 0.707 falls in cell 51 and 50.5
  // - 0.707 in cell 49. When (51, 50) is refused, the east member gets the ordered cell although
  // (52, 50) is good, and the west member is unaffected.
  const std::vector<Case> cases = {
      {"single member", {at(1, 3, 3)}, {}, {{50, 50}}},
      {"two in one cell", {at(1, 3, 3), at(2, 3, 3)}, {}, {{50, 50}, {50, 50}}},
      {"east and west of the lead", {lead, east, west}, {}, {{50, 50}, {51, 50}, {49, 50}}},
      {"diagonal", {at(1, 10, 10), at(2, 11, 11), at(3, 9, 9)}, {}, {{50, 50}, {51, 51}, {49, 49}}},
      {"the ray leaves the playfield", {lead, east, west}, {{{51, 50}, 0}}, {{50, 50}, {50, 50}, {49, 50}}},
      {"a blocked cell hides the free one behind it",
       {lead, east, west},
       {{{51, 50}, kGood | 7u << kEntryCodeShift}},
       {{50, 50}, {50, 50}, {49, 50}}},
      {"an unreachable cell hides the free one behind it",
       {lead, east, west},
       {{{51, 50}, kInPlayfieldBit}},
       {{50, 50}, {50, 50}, {49, 50}}},
      {"too high a cell stops the ray",
       {lead, east, west},
       {{{51, 50}, kInPlayfieldBit | kInZoneBit}},
       {{50, 50}, {50, 50}, {49, 50}}},
      {"entry code 6 accepts",
       {lead, east, west},
       {{{51, 50}, kGood | 6u << kEntryCodeShift}},
       {{50, 50}, {51, 50}, {49, 50}}},
      {"entry code 4 is passed over",
       {lead, east, west},
       {{{51, 50}, kGood | 4u << kEntryCodeShift}},
       {{50, 50}, {50, 50}, {49, 50}}},
  };
  for (const auto& c : cases) {
    FakeContext context;
    context.facts = c.facts;
    EXPECT_EQ(cells_of(distribute_group_destinations(50, 50, c.members, context), c.members), c.expected) << c.name;
  }
}

TEST(GroupDestination, TakenCellsAreWalkedThrough) {
  // Two members east of the lead: the nearer takes (51, 50); the farther
  // passes it and takes (52, 50). Cell mates follow the member they stand
  // with.
  const std::vector<GroupDestinationMember> members = {at(1, 10, 10), at(2, 12, 10), at(3, 13, 10),
                                                       at(4, 12, 10), at(5, 9, 10),  at(6, 8, 10)};
  FakeContext context;
  const auto cells = cells_of(distribute_group_destinations(50, 50, members, context), members);
  EXPECT_EQ(cells, (Cells{{50, 50}, {51, 50}, {52, 50}, {51, 50}, {49, 50}, {48, 50}}));
  // Each member's target is read once, cell mates not at all.
  EXPECT_EQ(context.targets, (std::map<std::uint64_t, int>{{2, 1}, {3, 1}, {5, 1}, {6, 1}}));
}

TEST(GroupDestination, AMemberHeadingForTheLeadsCellProbesTheOrderedCell) {
  auto member = at(2, 12, 10);
  member.nav_cell_x = 10;  // its navigation points at the lead's cell
  const std::vector<GroupDestinationMember> members = {at(1, 10, 10), member, at(3, 8, 10)};
  FakeContext context;
  const auto cells = cells_of(distribute_group_destinations(50, 50, members, context), members);
  EXPECT_EQ(cells[1], (std::pair<int, int>{50, 50}));
  // The count takes in the probes of the whole group, repeats included, so it also pins how often
  // the same cell is tried again.
  EXPECT_EQ(std::count(context.probes.begin(), context.probes.end(), std::pair<int, int>{50, 50}), 6);
}

TEST(GroupDestination, AMissingMemberTargetStops) {
  const std::vector<GroupDestinationMember> members = {at(1, 10, 10), at(2, 12, 10), at(3, 8, 10)};
  FakeContext context;
  context.missing_target = 2;
  // The call runs in a child process that has to die with this text in its error output, so the
  // counts in this context stay untouched.
  EXPECT_DEATH(distribute_group_destinations(50, 50, members, context), "read for this member");
}

}  // namespace
