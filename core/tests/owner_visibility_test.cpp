/*
 * Checks a plane of map cells that records what is seen and what is shrouded: how a knowledge
 * record packs into a flag byte, how reveals and source counts change the records, and what the
 * digest and the saved form cover. A cell's index is y * width + x, so (3, 2) on a plane eight
 * wide is 19. Writing to shroud_knowledge changes only the record; publish_knowledge then brings
 * the byte in cells and the working lists up to date. Those lists are left out of both the digest
 * and the saved bytes.
 */
#include "sim/vision/owner_visibility.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "util/save_codec/save_codec.h"

namespace {

namespace sc = util::save_codec;
using sim::vision::CellKind;
using sim::vision::CellRef;
using sim::vision::OwnerVisibility;
using sim::vision::ShroudKnowledge;
using Bytes = std::vector<std::uint8_t>;

// A new hasher for each call keeps the digests independent, so planes can be compared by this one
// number.
std::uint64_t digest(const OwnerVisibility& plane) {
  util::state_hasher::StateHasher hasher;
  plane.hash_cells(hasher);
  return hasher.finish();
}

TEST(OwnerVisibility, FlagByteFromKnowledge) {
  struct Case {
    ShroudKnowledge knowledge;
    std::uint8_t byte;
  };
  ShroudKnowledge open;
  open.open = true;
  ShroudKnowledge transient = open;
  transient.transient_visible = true;
  // A gap counter alone sets two bits, 0x04 and 0x40, which gives 0x44.
  ShroudKnowledge gap;
  gap.gap_counter = 2;
  ShroudKnowledge pending;
  pending.pending = true;
  // 0x9B is 0x01 for open, 0x02 for visible, 0x08 for the friendly gap counter, 0x10 for local
  // sources and 0x80 for allied sources. The transient flag is off here, so it is the sources that
  // make the open cell visible.
  ShroudKnowledge sighted = open;
  sighted.local_sources = 1;
  sighted.allied_sources = 2;
  sighted.friendly_gap_counter = 1;
  // Without open, the allied count still shows as 0x80, but the visible bit 0x02 stays off.
  ShroudKnowledge shut_sources;
  shut_sources.allied_sources = 1;
  for (const Case& c : {Case{ShroudKnowledge{}, 0x00}, Case{open, 0x01}, Case{transient, 0x03}, Case{gap, 0x44},
                        Case{pending, 0x20}, Case{sighted, 0x9B}, Case{shut_sources, 0x80}}) {
    // The cast to int makes a failure print the byte as a number instead of a character.
    EXPECT_EQ(sim::vision::flag_byte(c.knowledge), c.byte) << int{c.byte};
  }
}

TEST(OwnerVisibility, NewPlaneLookupAndGroundMarks) {
  OwnerVisibility plane = OwnerVisibility::make(4, 4);
  EXPECT_EQ(plane.cell_count(), 16u);
  EXPECT_EQ(plane.shroud_knowledge[5].counter, 1);
  // A plane from make tracks incrementally, while a default-constructed one does not.
  EXPECT_TRUE(plane.tracked.incremental);
  EXPECT_FALSE(OwnerVisibility{}.tracked.incremental);
  EXPECT_EQ(plane.lookup_map_cell(1, 1), (CellRef{CellKind::Interior, 5}));
  // Border cells come back as MapCell but still carry a usable index, here 1 * 4 + 0 = 4.
  EXPECT_EQ(plane.lookup_map_cell(0, 1), (CellRef{CellKind::MapCell, 4}));
  EXPECT_EQ(plane.lookup_map_cell(3, 3), (CellRef{CellKind::MapCell, 15}));
  EXPECT_EQ(plane.lookup_map_cell(4, 0).kind, CellKind::Outside);

  // A corner marks only the 2 × 2 cells that exist; the same value twice
  // marks nothing the second time.
  plane.set_ground_bits(0, 0x08);
  // Bit n stands for cell n, so bits 0, 1, 4 and 5 are (0, 0), (1, 0), (0, 1) and (1, 1) on a
  // plane four wide.
  EXPECT_EQ(plane.stale_frames[0], 0b110011u);
  EXPECT_EQ(plane.edge_cells.changed_ground, (std::vector<std::uint32_t>{0}));
  // Cleared by hand so that a mark made by the second, identical write would show up.
  plane.stale_frames[0] = 0;
  plane.set_ground_bits(0, 0x08);
  EXPECT_EQ(plane.stale_frames[0], 0u);
  EXPECT_EQ(plane.edge_cells.changed_ground.size(), 1u);

  // A pending bit newly set lists the cell once; a visible cell without
  // its ground bits waits for them.
  plane.shroud_knowledge.write(6).pending = true;
  plane.publish_knowledge(6);
  plane.publish_knowledge(6);
  EXPECT_EQ(plane.edge_cells.pending, (std::vector<std::uint32_t>{6}));
  plane.shroud_knowledge.write(7) = ShroudKnowledge{1, 0, 0, true, false, 1, 0, false};
  plane.publish_knowledge(7);
  // 0x13 is open 0x01, visible 0x02 and local source 0x10. Cell 7 was given no ground bits, so
  // publishing also puts it in ground_pending.
  EXPECT_EQ(plane.cells[7], 0x13);
  EXPECT_EQ(plane.tracked.ground_pending, (std::vector<std::uint32_t>{7}));
  // 16 is the first index past the 16 cells; the process dies instead of reporting an error.
  EXPECT_DEATH(plane.publish_knowledge(16), "chunked index in range");
}

TEST(OwnerVisibility, CountedRevealRaisesAndLowers) {
  OwnerVisibility plane = OwnerVisibility::make(8, 8);
  // Raising a fresh cell whose gap counter is 0 gives 0 and no pending.
  plane.reveal_map_cell(2, 2, true, 0);
  EXPECT_EQ(plane.shroud_knowledge[18].counter, 0);
  EXPECT_FALSE(plane.shroud_knowledge[18].pending);

  // Lowering 1 gives -1 and opens; raising with gap counter 1 gives 1 and
  // sets pending.
  plane.shroud_knowledge.write(19).gap_counter = 1;
  // The third argument picks the direction: true raises the counter, false lowers it.
  const auto first = plane.reveal_map_cell(3, 2, false, 0);
  EXPECT_EQ(plane.shroud_knowledge[19].counter, -1);
  EXPECT_TRUE(plane.shroud_knowledge[19].open);
  EXPECT_EQ(plane.ground_flags[19], 0x18);
  EXPECT_TRUE(first.changed);
  EXPECT_TRUE(first.newly_mapped);
  EXPECT_EQ(first.cell, (sim::vision::Cell{3, 2}));
  EXPECT_EQ(plane.cells[19] & 0x01, 0x01);
  plane.reveal_map_cell(3, 2, true, 0);
  EXPECT_EQ(plane.shroud_knowledge[19].counter, 1);
  EXPECT_TRUE(plane.shroud_knowledge[19].pending);
  // Already mapped and initialized: unchanged.
  EXPECT_FALSE(plane.reveal_map_cell(3, 2, false, 0).changed);

  // A non-zero mode lists the cell and makes it transiently visible; the
  // off-plane cell takes the reveal in the dummy.
  plane.reveal_map_cell(4, 4, false, 1);
  EXPECT_TRUE(plane.shroud_knowledge[36].transient_visible);
  EXPECT_EQ(plane.cells[36], 0x03);
  EXPECT_EQ(plane.tracked.changed_cells.back(), 36u);
  // (9, 9) lies outside the 8 by 8 plane. The dummy's counter and ground bits change as a cell's
  // would, but mode 1 does not make it transiently visible.
  plane.reveal_map_cell(9, 9, false, 1);
  EXPECT_EQ(plane.dummy_visibility.knowledge.counter, -1);
  EXPECT_FALSE(plane.dummy_visibility.knowledge.transient_visible);
  EXPECT_EQ(plane.dummy_visibility.ground, 0x18);
  // Mode 4 only clears the pending fog.
  plane.map_cell_edge_cache[40].pending_fog = true;
  plane.reveal_map_cell(0, 5, false, 4);
  EXPECT_FALSE(plane.map_cell_edge_cache[40].pending_fog);
  // Still the starting value of 1, so mode 4 returned without counting a reveal.
  EXPECT_EQ(plane.shroud_knowledge[40].counter, 1);
  // The lowest counter does not wrap.
  plane.shroud_knowledge.write(41).counter = INT32_MIN;
  // One less than INT32_MIN would be signed overflow, so the counter has to stay at the limit.
  plane.reveal_map_cell(1, 5, false, 0);
  EXPECT_EQ(plane.shroud_knowledge[41].counter, INT32_MIN);
}

TEST(OwnerVisibility, SourceCountWritesBalance) {
  OwnerVisibility plane = OwnerVisibility::make(3, 3);
  // (5, 5) is off the 3 by 3 plane and placed in the middle, so the check on (2, 0) shows that the
  // cells after it are still counted.
  const std::vector<sim::vision::Cell> cells = {{1, 1}, {5, 5}, {2, 0}};
  // The first flag chooses local or allied sources, the second adds or removes one.
  plane.apply(sim::vision::SourceCountWrite{true, true}, cells);
  plane.apply(sim::vision::SourceCountWrite{false, true}, cells);
  EXPECT_EQ(plane.shroud_knowledge[4].local_sources, 1u);
  EXPECT_EQ(plane.shroud_knowledge[2].allied_sources, 1u);
  // Counts are not republished by the write.
  EXPECT_EQ(plane.cells[4], 0);
  plane.apply(sim::vision::SourceCountWrite{true, false}, cells);
  // The local counts are back at 0 after the removal above, so a second removal has no matching
  // addition and must abort instead of wrapping the unsigned count.
  EXPECT_DEATH(plane.apply(sim::vision::SourceCountWrite{true, false}, cells), "retained sight admission is balanced");
}

TEST(OwnerVisibility, DigestTagsOnlyForNonNeutralFields) {
  const OwnerVisibility plain = OwnerVisibility::make(20, 20);
  const std::uint64_t base = digest(plain);
  EXPECT_EQ(digest(OwnerVisibility::make(20, 20)), base);
  // Each extra block changes the digest; a dummy counter of 0 is off its
  // default.
  OwnerVisibility fogged = plain;
  fogged.map_cell_edge_cache[399].objects_fogged = true;
  OwnerVisibility friendly = plain;
  friendly.shroud_knowledge.write(0).friendly_gap_counter = 1;
  OwnerVisibility dummy = plain;
  // A new plane's dummy starts with counter 1, so 0 counts as a change that the digest has to
  // show.
  dummy.dummy_visibility.knowledge.counter = 0;
  OwnerVisibility counted = plain;
  counted.shroud_knowledge.write(300).local_sources = 1;
  std::vector<std::uint64_t> seen = {base};
  for (const OwnerVisibility* each : {&fogged, &friendly, &dummy, &counted}) {
    const std::uint64_t d = digest(*each);
    // Comparing with all earlier digests, not just the base, also catches two different fields
    // that hash alike.
    for (const std::uint64_t other : seen) EXPECT_NE(d, other);
    seen.push_back(d);
  }
  // The working lists do not enter the digest.
  OwnerVisibility worked = plain;
  worked.tracked.changed_cells = {1, 2};
  worked.stale_frames[0] = 7;
  EXPECT_EQ(digest(worked), base);
}

TEST(OwnerVisibility, SavedBytesAndLoadChecks) {
  OwnerVisibility plane = OwnerVisibility::make(1, 1);
  // cells, width, height, ground, knowledge, edge caches, then the dummy:
  // its knowledge, ground and cache.
  const auto bytes = sc::serialize(plane);
  ASSERT_TRUE(bytes);
  // An eight-byte little-endian length of 1, written before each list.
  const Bytes one = {1, 0, 0, 0, 0, 0, 0, 0};
  // The leading 1 is the counter of a fresh record, lowest byte first.
  const Bytes knowledge = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  const Bytes cache = {0, 0, 0xFE, 0xFE, 0, 0};
  Bytes expected;
  for (const Bytes& part :
       {one, Bytes{0}, Bytes{1, 0, 1, 0}, one, Bytes{0}, one, knowledge, one, cache, knowledge, Bytes{0}, cache}) {
    expected.insert(expected.end(), part.begin(), part.end());
  }
  EXPECT_EQ(*bytes, expected);

  OwnerVisibility big = OwnerVisibility::make(20, 15);
  // The reveal gives cell 4 * 20 + 3 = 83 values unlike a fresh plane's, so the round trip has
  // something to lose.
  big.reveal_map_cell(3, 4, false, 1);
  const auto saved = sc::serialize(big);
  ASSERT_TRUE(saved);
  auto read = sc::deserialize<OwnerVisibility>(*saved);
  ASSERT_TRUE(read) << read.error().message();
  EXPECT_TRUE(read->value == big);
  // The saved plane had this on, yet the two compare equal, so equality does not look at it.
  EXPECT_FALSE(read->value.tracked.incremental);
  EXPECT_EQ(digest(read->value), digest(big));

  struct Case {
    std::size_t cells, ground, knowledge, edges;
    std::string error;
  };
  // 3 by 2 needs six entries in each list; each row gets one list wrong, so the message must name
  // that list.
  const Case cases[] = {
      {5, 6, 6, 6, "a sight plane of 3 by 2 cells holds 5 cell flags"},
      {6, 7, 6, 6, "a sight plane of 3 by 2 cells holds 7 ground flags"},
      {6, 6, 0, 6, "a sight plane of 3 by 2 cells holds 0 knowledge records"},
      {6, 6, 6, 9, "a sight plane of 3 by 2 cells holds 9 edge caches"},
  };
  for (const Case& c : cases) {
    // The plain fields type can be written with lengths that do not match width and height; the
    // check happens when the bytes are read as an OwnerVisibility.
    sim::vision::OwnerVisibilityFields fields;
    fields.width = 3;
    fields.height = 2;
    fields.cells.assign(c.cells, 0);
    fields.ground_flags.assign(c.ground, 0);
    fields.shroud_knowledge = util::synced::ChunkedVec<ShroudKnowledge>(std::vector<ShroudKnowledge>(c.knowledge));
    fields.map_cell_edge_cache.assign(c.edges, {});
    const auto written = sc::serialize(fields);
    ASSERT_TRUE(written);
    const auto refused = sc::deserialize<OwnerVisibility>(*written);
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().message().find(c.error), std::string::npos) << refused.error().message();
  }
}

}  // namespace
