/*
 * Exercises the fallback cell that a missed lookup resolves to, together with its saved form.
 * Copies of a SharedCellDummy are handles on one state, so a write through one shows in the
 * others, even through a const handle, while a fork gets a state of its own. Coordinate, level and
 * slope share one 64-bit word, in which a stamp replaces just the coordinate half. Inside a
 * detached run, the running thread's stamps go to a shadow that is dropped at the end. A restore
 * checks the saved values before it writes them.
 */
#include "map/resolved_terrain/native_cell.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "map/resolved_terrain/grid.h"
#include "terrain_grid_test_support.h"
#include "util/save_codec/save_codec.h"
#include "util/tests/save_codec_test_support.h"

namespace {

using map::bridge_facts::BridgeStampSlot;
using map::cell_grid::NativeCellIdentity;
using map::resolved_terrain::native_cell::DummyRestoreError;
using map::resolved_terrain::native_cell::SavedSharedCellDummy;
using map::resolved_terrain::native_cell::SharedCellDummy;

using Coord = std::pair<std::int32_t, std::int32_t>;

// Fills the fields that the tests vary and leaves overlay, smudge, tube index and neighbour count
// at their defaults.
SavedSharedCellDummy saved_state(std::uint64_t cell, std::int32_t land_type, std::uint32_t raw_flags,
                                 std::optional<NativeCellIdentity> anchor) {
  SavedSharedCellDummy saved;
  saved.cell = cell;
  saved.land_type = land_type;
  saved.raw_flags = raw_flags;
  saved.native_anchor = anchor;
  return saved;
}

TEST(SharedCellDummy, DefaultState) {
  const SharedCellDummy dummy;
  // A new dummy must equal a default saved state, so the defaults of the two types have to change
  // together.
  EXPECT_EQ(dummy.saved_continuation(), SavedSharedCellDummy{});
  EXPECT_EQ(dummy.overlay_identity_state(), (std::pair<std::int32_t, std::uint8_t>{-1, 0}));
  EXPECT_EQ(dummy.smudge_identity_data(), (std::pair<std::int32_t, std::uint8_t>{-1, 0}));
  EXPECT_EQ(dummy.raw_tube_index(), -1);
  EXPECT_EQ(dummy.native_anchor(), std::nullopt);
  // Identity -1 means no overlay, which is reported as an empty optional and not as a pair.
  EXPECT_EQ(dummy.overlay_fields(), std::nullopt);
}

TEST(SharedCellDummy, StampsKeepLevelAndSlope) {
  const SharedCellDummy dummy;
  dummy.set_level_and_slope(-2, 7);
  // -1 fills its 16 bits with ones; none of them may spill into the level and slope above.
  dummy.stamp_coord(-1, 5);
  dummy.stamp_coord(600, 600);
  EXPECT_EQ(dummy.requested_coord(), (Coord{600, 600}));
  const auto snapshot = dummy.snapshot();
  EXPECT_EQ(snapshot.level, -2);
  EXPECT_EQ(snapshot.slope_type, 7);
  // From the low end: x 0x0258 = 600, y 0x0258 = 600, level 0xFE = -2, slope 0x07.
  EXPECT_EQ(snapshot.cell, 0x07FE'0258'0258u);
  dummy.stamp_coord(-32768, -1);
  EXPECT_EQ(dummy.snapshot().x, -32768);
  EXPECT_EQ(dummy.snapshot().y, -1);
  // Handles share one state.
  const SharedCellDummy handle = dummy;
  EXPECT_TRUE(handle.same_identity(dummy));
  handle.stamp_coord(3, 4);
  EXPECT_EQ(dummy.requested_coord(), (Coord{3, 4}));
}

TEST(SharedCellDummy, DetachedRunsShadowTheCellWord) {
  const SharedCellDummy dummy;
  dummy.stamp_coord(-1, 5);
  struct Case {
    std::optional<std::pair<std::int16_t, std::int16_t>> stamp;
    bool stamped;
    bool touched;
  };
  // stamped means that a stamp changed the coordinate, touched that one was made at all. Stamping
  // (-1, 5) over itself is therefore touched but not stamped.
  const std::vector<Case> cases = {
      {std::nullopt, false, false},
      {std::pair<std::int16_t, std::int16_t>{-1, 5}, false, true},
      {std::pair<std::int16_t, std::int16_t>{-2, 5}, true, true},
  };
  for (const Case& c : cases) {
    const auto outcome = dummy.detached_touches([&] {
      if (c.stamp) dummy.stamp_coord(c.stamp->first, c.stamp->second);
      return dummy.requested_coord();
    });
    EXPECT_EQ(outcome.stamped, c.stamped);
    EXPECT_EQ(outcome.touched, c.touched);
    const Coord expected = c.stamp ? Coord{c.stamp->first, c.stamp->second} : Coord{-1, 5};
    EXPECT_EQ(outcome.value, expected);
    EXPECT_EQ(dummy.requested_coord(), (Coord{-1, 5}));  // the shared word never sees the shadow
  }
  // A stamp back to the starting coordinate still counts as changed.
  const auto back = dummy.detached_stamps([&] {
    dummy.stamp_coord(9, 9);
    dummy.stamp_coord(-1, 5);
  });
  EXPECT_TRUE(back.second);
  // A run without stamps reads the same word as outside, level and slope included.
  EXPECT_EQ(dummy.detached([&] { return dummy.cell_word(); }), dummy.cell_word());
}

TEST(SharedCellDummy, NestedRunsRestoreTheOuterShadow) {
  const SharedCellDummy dummy;
  dummy.stamp_coord(1, 1);
  const auto outer = dummy.detached_touches([&] {
    dummy.stamp_coord(2, 2);
    // The inner run has its own shadow, and its end must bring back the outer one: the outer run
    // then reads (2, 2), neither the inner (3, 3) nor the shared (1, 1).
    const auto inner = dummy.detached_stamps([&] {
      const Coord start = dummy.requested_coord();
      dummy.stamp_coord(3, 3);
      return start;
    });
    EXPECT_EQ(inner.first, (Coord{1, 1}));  // started from the shared word
    EXPECT_TRUE(inner.second);
    return dummy.requested_coord();
  });
  EXPECT_EQ(outer.value, (Coord{2, 2}));
  EXPECT_TRUE(outer.stamped);
  EXPECT_TRUE(outer.touched);
  EXPECT_EQ(dummy.requested_coord(), (Coord{1, 1}));
  // A run on another dummy does not shadow this one.
  const SharedCellDummy other;
  // A shadow belongs to one dummy, so this stamp goes through to the shared word of the other and
  // stays there after the run.
  other.detached([&] {
    dummy.stamp_coord(4, 4);
    return 0;
  });
  EXPECT_EQ(dummy.requested_coord(), (Coord{4, 4}));
}

TEST(SharedCellDummy, ThreadsKeepTheirOwnShadows) {
  const SharedCellDummy dummy;
  dummy.set_level_and_slope(3, 2);
  std::vector<std::thread> threads;
  // The elements are int and not bool because each thread writes its own slot: a vector of bool
  // packs several flags together, and the writes would race.
  std::vector<int> stamped(4, -1);
  for (int t = 0; t < 4; ++t) {
    // t is captured by value, since the loop variable changes while the threads run.
    threads.emplace_back([&, t] {
      for (int i = 0; i < 500; ++i) dummy.stamp_coord(static_cast<std::int16_t>(t), static_cast<std::int16_t>(i));
      // No shared stamp uses x = -7, so this one counts as a change whatever the other threads
      // have left in the word.
      const auto run = dummy.detached_stamps([&] { dummy.stamp_coord(-7, static_cast<std::int16_t>(-t - 1)); });
      stamped[static_cast<std::size_t>(t)] = run.second;
    });
  }
  // Joining comes before the checks, since until then the threads may still write to stamped and
  // to the dummy.
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(stamped, (std::vector<int>{1, 1, 1, 1}));
  // Concurrent stamps never lose the upper half of the word; the last wins.
  EXPECT_EQ(dummy.snapshot().level, 3);
  EXPECT_EQ(dummy.snapshot().slope_type, 2);
  // Each thread's last shared stamp has y 499, so that is what remains whichever thread finishes
  // last. x can be 0 to 3 and is not checked.
  EXPECT_EQ(dummy.requested_coord().second, 499);
}

TEST(SharedCellDummy, RetainedBridgeFlagSlots) {
  struct Case {
    BridgeStampSlot slot;
    bool set;
    std::uint8_t direction;
    std::uint32_t before, after;
  };
  // Bit 0x800 follows the direction and not set or clear: with direction 0 the anchor ends with it
  // both ways, 0x1980 and 0xC00, and with direction 2 neither way, 0x1180 and 0x400. Clearing the
  // anchor also turns on 0x400. Forward3 changes 0x1000 alone, and ExtraDir6 leaves the flags as
  // they are.
  const std::vector<Case> cases = {
      {BridgeStampSlot::Anchor, true, 0, 0, 0x1980},
      {BridgeStampSlot::Anchor, true, 2, 0, 0x1180},
      {BridgeStampSlot::Anchor, false, 2, 0x1980, 0x400},
      {BridgeStampSlot::Anchor, false, 0, 0x1D80, 0xC00},
      {BridgeStampSlot::Forward1, true, 6, 0x480, 0x1180},
      {BridgeStampSlot::Forward2, false, 6, 0x1980, 0x480},
      {BridgeStampSlot::Forward3, true, 6, 0, 0x1000},
      {BridgeStampSlot::Forward3, false, 6, 0x1100, 0x100},
      {BridgeStampSlot::Opposite, true, 6, 0x1C80, 0x180},
      {BridgeStampSlot::Opposite, false, 0, 0x1180, 0xC80},
      {BridgeStampSlot::ExtraDir6, true, 6, 0x1180, 0x1180},
      // Bits outside 0x1D80 keep what they hold.
      {BridgeStampSlot::Anchor, true, 2, 0xFFFF0200, 0xFFFF1380},
      {BridgeStampSlot::Forward1, false, 2, 0x2000, 0x2400},
  };
  for (const Case& c : cases) {
    const SharedCellDummy dummy;
    // Restoring serves to load the starting flags. With slope 0, land type 0 and no anchor the
    // checks pass, so a grid of one cell is enough.
    ASSERT_TRUE(dummy.restore_saved_continuation(saved_state(0, 0, c.before, std::nullopt),
                                                 terrain_test::row_major_grid(1, 1)));
    ASSERT_EQ(dummy.raw_flags(), c.before);
    dummy.apply_retained_bridge_flag_slot(c.slot, c.set, c.direction);
    EXPECT_EQ(dummy.raw_flags(), c.after) << map::bridge_facts::name(c.slot) << " " << c.set;
    EXPECT_EQ(dummy.bridge_flags_0x1180(), c.after & 0x1180);
    EXPECT_EQ(dummy.retained_bridge_flags(), c.after & 0x1D80);
  }
}

TEST(SharedCellDummy, OverlaySmudgeAndCounter) {
  const SharedCellDummy dummy;
  // 300 does not fit the byte that overlay_fields returns, so the pair is empty. The state 1 is
  // kept all the same and shows up once the identity is 5.
  dummy.write_overlay_identity_state(300, 1);
  EXPECT_EQ(dummy.overlay_fields(), std::nullopt);
  dummy.write_overlay_identity(5);
  EXPECT_EQ(dummy.overlay_fields(), (std::pair<std::uint8_t, std::uint8_t>{5, 1}));
  dummy.write_overlay_state(2);
  EXPECT_EQ(dummy.overlay_fields(), (std::pair<std::uint8_t, std::uint8_t>{5, 2}));
  // false stores identity -1 and ignores the 9, but the state 4 is still written.
  dummy.set_overlay_fields(false, 9, 4);
  EXPECT_EQ(dummy.overlay_identity_state(), (std::pair<std::int32_t, std::uint8_t>{-1, 4}));
  // 255 is a real identity here; absence is told by the flag.
  dummy.set_overlay_fields(true, 255, 0);
  EXPECT_EQ(dummy.overlay_fields(), (std::pair<std::uint8_t, std::uint8_t>{255, 0}));
  dummy.write_smudge_identity_data(7, 3);
  EXPECT_EQ(dummy.smudge_identity_data(), (std::pair<std::int32_t, std::uint8_t>{7, 3}));
  // The counter is one byte and wraps: 0 - 1 = 255, and two increments lead through 0 to 1.
  dummy.adjust_neighbor_count(false);
  EXPECT_EQ(dummy.neighbor_count(), 255);
  dummy.adjust_neighbor_count(true);
  dummy.adjust_neighbor_count(true);
  EXPECT_EQ(dummy.neighbor_count(), 1);
}

TEST(SharedCellDummy, ForkAdoptAndResize) {
  const SharedCellDummy dummy;
  dummy.stamp_coord(4, 5);
  dummy.set_land_type(3);
  dummy.set_native_anchor(NativeCellIdentity::real(12));
  const SharedCellDummy fork = dummy.fork_query_identity();
  EXPECT_FALSE(fork.same_identity(dummy));
  EXPECT_EQ(fork.saved_continuation(), dummy.saved_continuation());
  fork.stamp_coord(-9, -9);
  EXPECT_EQ(dummy.requested_coord(), (Coord{4, 5}));

  const SharedCellDummy live;
  // Taken before the adoption and still sharing afterwards, so adopting has to overwrite the
  // contents of live's state and not replace the state behind the handle.
  const SharedCellDummy keep = live;
  live.adopt_prepared_load_state(fork);
  EXPECT_EQ(live.saved_continuation(), fork.saved_continuation());
  EXPECT_TRUE(keep.same_identity(live));

  // The cell word is slope 5, level 1, y 0, x 3. Overlay and smudge keep the identity in the low
  // 32 bits and the state or data above it, so overlay 0x2'0000'0009 is identity 9 with state 2.
  SavedSharedCellDummy full = saved_state(0x0501'0000'0003, 7, 0xFF801D80, NativeCellIdentity::dummy());
  full.overlay = 0x2'0000'0009;
  full.smudge = 0x1'0000'0004;
  full.tube_index = 3;
  full.neighbor_count = 8;
  ASSERT_TRUE(live.restore_saved_continuation(full, terrain_test::row_major_grid(1, 1)));
  EXPECT_EQ(live.saved_continuation(), full);
  // A resize returns the fields to their defaults except for the high flag bits: 0xFF801D80
  // becomes 0xFF800000, which drops the bridge bits.
  live.reconstruct_for_map_resize();
  SavedSharedCellDummy reset;
  reset.raw_flags = 0xFF800000;
  EXPECT_EQ(live.saved_continuation(), reset);
}

TEST(SharedCellDummy, RestoreValidatesBeforeWriting) {
  auto grid = terrain_test::masked_grid(4, 2, {true, true, false, true, true, true, true, true});
  // Cell 6 is allocated and sits at (2, 1), but its stored rx of 9 is past the width of 4, so it
  // is refused as an anchor.
  grid.cells.chunks_mut().write(6).rx = 9;  // a stored cell that lies outside the rectangle
  struct Case {
    SavedSharedCellDummy saved;
    std::optional<DummyRestoreError> error;
  };
  // The limits are tried from both sides: slope 0x14 = 20 passes and 0x15 = 21 does not, land type
  // 11 passes and 12 does not. 256 cut to a byte would be the valid 0, so the check has to see the
  // full value.
  const std::vector<Case> cases = {
      {saved_state(0x1400'0000'0000, 11, 0, NativeCellIdentity::real(7)), std::nullopt},
      {saved_state(0, 0, 0, NativeCellIdentity::dummy()), std::nullopt},
      {saved_state(0, 2, 0, NativeCellIdentity::real(8)), DummyRestoreError::AnchorNotAllocated},  // past the store
      {saved_state(0, 2, 0, NativeCellIdentity::real(2)), DummyRestoreError::AnchorNotAllocated},  // unallocated
      {saved_state(0, 2, 0, NativeCellIdentity::real(6)), DummyRestoreError::AnchorNotAllocated},  // rx past width
      {saved_state(0, 12, 0, std::nullopt), DummyRestoreError::InvalidLandType},
      {saved_state(0, 256, 0, std::nullopt), DummyRestoreError::InvalidLandType},
      {saved_state(0, -1, 0, std::nullopt), DummyRestoreError::InvalidLandType},
      {saved_state(0x1500'0000'0000, 2, 0, std::nullopt), DummyRestoreError::SlopeOutsideTable},
  };
  for (const Case& c : cases) {
    const SharedCellDummy dummy;
    // No case saves land type 1, so finding it after a refusal shows that the old value was not
    // overwritten.
    dummy.set_land_type(1);
    const auto result = dummy.restore_saved_continuation(c.saved, grid);
    if (c.error) {
      ASSERT_FALSE(result);
      EXPECT_EQ(result.error(), *c.error);
      EXPECT_EQ(dummy.land_type(), 1u);
    } else {
      ASSERT_TRUE(result) << message(result.error());
      EXPECT_EQ(dummy.saved_continuation(), c.saved);
    }
  }
  EXPECT_EQ(message(DummyRestoreError::AnchorNotAllocated), "fallback Cell anchor is not allocated");
  EXPECT_EQ(message(DummyRestoreError::InvalidLandType), "fallback Cell LandType is invalid");
  EXPECT_EQ(message(DummyRestoreError::SlopeOutsideTable), "fallback Cell slope is outside the native table");
}

TEST(SharedCellDummy, SavedForm) {
  namespace sc = util::save_codec;
  SavedSharedCellDummy saved = saved_state(0x0102'0003'0004, 5, 0x1180, NativeCellIdentity::real(2));
  saved.smudge = 0x1'0000'0002;
  saved.neighbor_count = 3;
  // Fields are little-endian without padding: 8 bytes of cell word, then 4 each for land type and
  // flags. The anchor is 01 for present, a 4-byte variant index 0 for a real cell and the 8-byte
  // cell index 2. Overlay and smudge take 8 bytes each, the tube index 2 and the counter 1.
  EXPECT_EQ(codec_test::encoded(saved),
            "04 00 03 00 02 01 00 00 05 00 00 00 80 11 00 00 01 00 00 00 00 02 00 00 00 00 00 00 00 ff ff ff ff 00 00 "
            "00 00 02 00 00 00 01 00 00 00 ff ff 03");
  const auto bytes = sc::serialize(saved);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(sc::deserialize<SavedSharedCellDummy>(*bytes).value().value, saved);
  // The anchor is marked present with variant index 2, where a real cell is 0, and the input ends
  // right after it, so the read has to fail.
  EXPECT_NE(
      codec_test::read_error<SavedSharedCellDummy>("04 00 03 00 02 01 00 00 05 00 00 00 80 11 00 00 01 02 00 00 00"),
      "ok");
}

}  // namespace

namespace {

TEST(SharedCellDummy, DebugForm) {
  const SharedCellDummy dummy;
  dummy.stamp_coord(1, 2);
  dummy.set_native_anchor(NativeCellIdentity::real(4));
  // Packed words are printed raw: 131073 is 2 * 65536 + 1 for (1, 2), and 4294967295 is identity
  // -1 in the low 32 bits with 0 above.
  EXPECT_EQ(dummy.debug(),
            "SharedCellDummy { state: SharedCellDummyState { cell: 131073, land_type: 0, raw_flags: 0, native_anchor: "
            "Some(Real(4)), overlay: 4294967295, smudge: 4294967295, tube_index: -1, neighbor_count: 0 } }");
  // Within a run the text shows the shadow, so the cell prints as 0 although the shared word still
  // holds (1, 2).
  const auto inside = dummy.detached([&] {
    dummy.stamp_coord(0, 0);
    return dummy.debug();
  });
  EXPECT_NE(inside.find("cell: 0,"), std::string::npos);
}

}  // namespace
