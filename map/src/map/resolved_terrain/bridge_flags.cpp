/*
 * Turns bridge stamps, gap changes and overlay placements into changes on terrain cells, and
 * copies the bridge bits out to a compact array and back. A stamp is split into slots, each slot
 * is resolved to a cell index, and the write goes to that cell or, when the lookup finds none, to
 * the grid's shared dummy. The run-time path first writes all slots, then derives deck fields from
 * the resulting flag words, then refreshes the hot records, and that order matters because each
 * stage reads what the one before it left. Restoring validates a whole capture before it writes
 * any cell.
 */
#include "map/resolved_terrain/bridge_flags.h"

#include "map/resolved_terrain/bridge_layer.h"
#include "rules/overlay_types.h"
#include "util/panic.h"

namespace map::resolved_terrain::bridge_flags {

namespace {

using bridge_facts::kDeckOwnerFlag;
using bridge_facts::kRetainedBridgeFlags;
using bridge_facts::kStructuralBridgeFlag;
using bridge_layer::BridgeDirection;
using bridge_layer::BridgeLayer;

// Bits no captured entry may carry.
constexpr std::uint32_t kForeignFlagBits = 0xE27F;

// A slot cell by the engine's lookup; coordinates wrap to 16 bits.
std::optional<std::size_t> slot_cell_index(std::uint16_t width, std::uint16_t height, std::size_t count,
                                           const std::vector<bool>* mask, std::int32_t x, std::int32_t y) {
  // The narrowing comes before the lookup, so a coordinate of 65537 is looked up as 1 and 40000 as
  // -25536.
  return native_cell::native_fixed_cell_index(width, height, count, mask, static_cast<std::int16_t>(x),
                                              static_cast<std::int16_t>(y));
}

// The Anchor slot is absent here, so the cell a stamp is centred on gets no anchor identity from
// these writes.
bool keeps_native_anchor(BridgeStampSlot slot) {
  return slot == BridgeStampSlot::Forward1 || slot == BridgeStampSlot::Forward2 || slot == BridgeStampSlot::Opposite ||
         slot == BridgeStampSlot::ExtraDir6;
}

// Decides only whether the dummy's overlay state is written; ExtraDir6 keeps an anchor but is not
// structural.
bool is_structural_slot(BridgeStampSlot slot) {
  return slot == BridgeStampSlot::Anchor || slot == BridgeStampSlot::Forward1 || slot == BridgeStampSlot::Forward2 ||
         slot == BridgeStampSlot::Opposite;
}

bridge_facts::BridgeAnchorRelation relation_of(BridgeFlagStamp stamp, BridgeStampSlot slot, BridgeStampFamily family) {
  return {{stamp.x, stamp.y}, slot, family, stamp.direction};
}

// The facts-mode slot on the dummy: its flag word through a temporary
// facts value, its anchor word and the state byte of its overlay word.
void apply_facts_slot_to_dummy(const SharedCellDummy& dummy, BridgeFlagStamp stamp, BridgeStampFamily family,
                               BridgeStampSlot slot, std::optional<NativeCellIdentity> anchor) {
  // Only the flag word goes in and comes back out; whatever else the slot write records in this
  // temporary is dropped, since the dummy takes no family or relation from here.
  bridge_facts::BridgeCellFacts facts;
  facts.raw_flags = dummy.raw_flags();
  bridge_facts::apply_bridge_fact_slot(facts, slot, relation_of(stamp, slot, family), stamp.set);
  dummy.set_raw_flags(facts.raw_flags);
  // An empty anchor is written too, which is how a clearing stamp from apply_stamp removes the old
  // identity.
  if (keeps_native_anchor(slot)) dummy.set_native_anchor(anchor);
  // The state is 9 only for a setting stamp with a non-zero direction: setting with direction 2
  // writes 9, while setting with direction 0 or clearing with any direction writes 0.
  if (is_structural_slot(slot)) dummy.write_overlay_state(stamp.set && stamp.direction != 0 ? 9 : 0);
}

// Shared by both storage overloads; cell_at turns an index into a mutable cell, and count must be
// the size of that same store because it bounds the lookup.
template <class CellAt>
FlagWrites apply_stamp(CellAt&& cell_at, std::size_t count, std::uint16_t width, std::uint16_t height,
                       const std::vector<bool>* mask, const SharedCellDummy& dummy, BridgeFlagStamp stamp,
                       std::uint8_t family) {
  FlagWrites writes;
  const bool native = family == kNativeStampFamily;
  // Families 3 to 254 leave before the dummy or a cell is touched, so the caller gets an empty
  // list and unchanged state.
  if (!native && family > 2) return writes;
  const auto slots = stamp.slots();
  if (!slots) return writes;

  // Resolved once from the stamp's own position and shared by all its slots. It names the dummy
  // when that position has no cell, and stays empty for a clearing stamp so that the slots lose
  // their anchor.
  std::optional<NativeCellIdentity> anchor;
  if (stamp.set) {
    const auto index = slot_cell_index(width, height, count, mask, stamp.x, stamp.y);
    anchor = index ? NativeCellIdentity::real(*index) : NativeCellIdentity::dummy();
  }
  // The native branches never read this value, so 0 merely keeps 255 from being cast to a stamp
  // family.
  const auto facts_family = static_cast<BridgeStampFamily>(native ? 0 : family);
  for (std::size_t s = 0; s < slots->size(); ++s) {
    const auto& slot_cell = (*slots)[s];
    if (!slot_cell) continue;
    // Slot cells and slot names are matched by position, so slots() and kBridgeStampSlots must
    // keep the same order.
    const BridgeStampSlot slot = bridge_facts::kBridgeStampSlots[s];
    const auto index = slot_cell_index(width, height, count, mask, slot_cell->first, slot_cell->second);
    if (!index) {
      // The dummy is shared, so it ends up with the coordinates of the last slot that missed, and
      // flag changes from several missed slots build up on it in slot order.
      dummy.stamp_coord(slot_cell->first, slot_cell->second);
      if (native) {
        dummy.apply_retained_bridge_flag_slot(slot, stamp.set, stamp.direction);
      } else {
        apply_facts_slot_to_dummy(dummy, stamp, facts_family, slot, anchor);
      }
      continue;
    }
    ResolvedTerrainCell& cell = cell_at(*index);
    auto& facts = cell.bridge_facts;
    if (native) {
      // Native mode stops at the flag word: the cell's family, relation and anchor stay as an
      // earlier facts stamp left them.
      facts.raw_flags = native_cell::retained_slot_flags(facts.raw_flags, slot, stamp.set, stamp.direction);
    } else {
      bridge_facts::apply_bridge_fact_slot(facts, slot, relation_of(stamp, slot, facts_family), stamp.set);
      if (keeps_native_anchor(slot)) facts.native_anchor = anchor;
    }
    // Recorded after the write, so the entry holds the new bits. If two slots resolve to the same
    // cell it appears twice, and the later entry has the final value.
    writes.push_back({*index, facts.raw_flags & kRetainedBridgeFlags});
  }
  return writes;
}

// The level is read as signed and the sum kept in 16 bits: 255 counts as -1 and gives 3, while 127
// gives 131 without wrapping.
std::int16_t lifted(std::uint8_t level) { return static_cast<std::int16_t>(static_cast<std::int8_t>(level) + 4); }

// Borrowed from the grid, not owned. Null means the grid has no allocation mask, and restoring
// then treats every cell as allocated.
const std::vector<bool>* mask_of(const ResolvedTerrainGrid& grid) {
  return grid.native_allocated ? &grid.native_allocated->get() : nullptr;
}

}  // namespace

FlagWrites apply_native_bridge_flag_stamp_to_parts(std::span<ResolvedTerrainCell> cells, std::uint16_t width,
                                                   std::uint16_t height, const std::vector<bool>* mask,
                                                   const SharedCellDummy& dummy, BridgeFlagStamp stamp,
                                                   std::uint8_t family) {
  return apply_stamp([&](std::size_t i) -> ResolvedTerrainCell& { return cells[i]; }, cells.size(), width, height, mask,
                     dummy, stamp, family);
}

// Changes the stored cells but not the hot records; a caller that needs those current must call
// refresh_hot afterwards, as apply_runtime_bridge_mark_stamp does.
FlagWrites apply_native_bridge_flag_stamp_to_parts(terrain_cells::TerrainCells& cells, std::uint16_t width,
                                                   std::uint16_t height, const std::vector<bool>* mask,
                                                   const SharedCellDummy& dummy, BridgeFlagStamp stamp,
                                                   std::uint8_t family) {
  return apply_stamp([&](std::size_t i) -> ResolvedTerrainCell& { return cells.at_mut(i); }, cells.len(), width, height,
                     mask, dummy, stamp, family);
}

// Works from the cell's current flags alone, so running it twice on one cell gives the same result
// as running it once.
void apply_stamped_bridge_fields(ResolvedTerrainCell& cell) {
  auto& facts = cell.bridge_facts;
  const std::uint32_t f = facts.raw_flags;
  // Needs both bits and an empty value, so the first deck level sticks even if the cell's level
  // changes later.
  if ((f & kStructuralBridgeFlag) != 0 && (f & kDeckOwnerFlag) != 0 && !facts.fixed_deck_level) {
    facts.fixed_deck_level = lifted(cell.level);
  }
  // Unsigned 8-bit arithmetic that wraps, so level 255 gives 3, in line with the signed reading in
  // lifted.
  const auto deck = static_cast<std::uint8_t>(cell.level + 4);
  if ((f & kStructuralBridgeFlag) != 0) {
    cell.has_bridge_deck = true;
    cell.bridge_walkable = !cell.terrain_object_blocks && !cell.overlay_blocks;
    // A Low layer keeps its deck on the ground while the cell's own deck level is still raised: at
    // level 2 the layer gets 2 and bridge_deck_level gets 6.
    if (cell.bridge_layer) {
      cell.bridge_layer->deck_level = cell.bridge_layer->direction == BridgeDirection::Low ? cell.level : deck;
    }
    cell.bridge_deck_level = deck;
  } else if (facts.family != BridgeStampFamily::None && cell.bridge_layer &&
             cell.bridge_layer->direction != BridgeDirection::Low) {
    // Reached only without the structural bit. The layer itself stays, so a later stamp that sets
    // the bit again can raise the same deck. Cells of family None, without a layer or with a Low
    // one keep their deck fields.
    cell.has_bridge_deck = false;
    cell.bridge_walkable = false;
    cell.bridge_deck_level = cell.level;
  }
  if ((f & bridge_facts::kBridgeTransitionFlag) != 0) cell.bridge_transition = true;
}

std::pair<bool, std::size_t> apply_authored_bridge_flag_slot(
    ResolvedTerrainGrid& grid, std::optional<NativeCellIdentity> anchor, BridgeFlagStamp stamp,
    BridgeStampFamily family, BridgeStampSlot slot, std::optional<std::pair<std::int32_t, std::int32_t>> slot_cell) {
  if (!slot_cell) return {false, 0};
  // Narrowed first so that the lookup and the dummy see the same wrapped coordinates.
  const auto x = static_cast<std::int16_t>(slot_cell->first);
  const auto y = static_cast<std::int16_t>(slot_cell->second);
  const auto index = grid.native_fixed_cell_index(x, y);
  if (!index) {
    grid.shared_cell_dummy.stamp_coord(x, y);
    apply_facts_slot_to_dummy(grid.shared_cell_dummy, stamp, family, slot, anchor);
    return {false, 0};
  }
  ResolvedTerrainCell* cell = grid.cells.get_mut(*index);
  // The lookup has already accepted the index, so a null cell here means the grid and its store
  // disagree in size, and that stops the program.
  if (cell == nullptr) util::invariant_failed("terrain cell index in range");
  auto& facts = cell->bridge_facts;
  bridge_facts::apply_bridge_fact_slot(facts, slot, relation_of(stamp, slot, family), stamp.set);
  if (keeps_native_anchor(slot)) facts.native_anchor = anchor;
  // Both bits must be present; a structural cell that does not own the deck gets no fixed level.
  constexpr std::uint32_t kOwner = kDeckOwnerFlag | kStructuralBridgeFlag;
  if ((facts.raw_flags & kOwner) == kOwner && !facts.fixed_deck_level) facts.fixed_deck_level = lifted(cell->level);
  return {true, *index};
}

FlagWrites apply_runtime_bridge_mark_stamp(ResolvedTerrainGrid& grid, BridgeFlagStamp stamp, std::uint8_t family) {
  FlagWrites writes = apply_native_bridge_flag_stamp_to_parts(grid.cells, grid.width, grid.height, mask_of(grid),
                                                              grid.shared_cell_dummy, stamp, family);
  // Runs after the last slot is written, so a cell hit by two slots is derived from its final
  // flags; its duplicate entry just repeats the same result.
  for (const FlagWrite& write : writes) apply_stamped_bridge_fields(grid.cells.at_mut(write.index));
  grid.cells.refresh_hot();
  return writes;
}

GapWrite apply_bridge_gap_flag_write(ResolvedTerrainGrid& grid, std::int16_t x, std::int16_t y, bool gap) {
  if (const auto index = grid.native_fixed_cell_index(x, y)) {
    auto& flags = grid.cells.at_mut(*index).bridge_facts.raw_flags;
    // Bit 0x400 ends up set either way and only 0x800 tells the states apart: 0x100 becomes 0xD00
    // when the gap opens and 0x500 when it closes.
    flags = gap ? flags | 0xC00 : (flags & ~std::uint32_t{0xC00}) | 0x400;
    grid.cells.refresh_hot();
    return {true, *index, flags};
  }
  grid.shared_cell_dummy.stamp_coord(x, y);
  return {false, 0, grid.shared_cell_dummy.write_bridge_gap(gap) & kRetainedBridgeFlags};
}

void set_runtime_overlay_bridge_identity(ResolvedTerrainGrid& grid, std::uint16_t x, std::uint16_t y,
                                         std::uint8_t overlay) {
  // Compares against the grid size directly, without the 16-bit folding of the slot lookup, and
  // returns before the epoch moves.
  if (!rules::overlay_types::is_bridge_overlay_index(overlay) || x >= grid.width || y >= grid.height) return;
  const std::size_t index = std::size_t{y} * grid.width + x;
  if (!grid.is_allocated(index)) return;
  ++grid.mutation_epoch;
  ResolvedTerrainCell& cell = grid.cells.at_mut(index);
  const auto deck = static_cast<std::uint8_t>(cell.level + 4);
  cell.has_bridge_deck = true;
  // 24 and 237 run east-west, 25 and 238 north-south. Any other bridge overlay falls to the low
  // branch, where the deck lies at the cell's own level and is not marked walkable.
  if (overlay == 24 || overlay == 237 || overlay == 25 || overlay == 238) {
    const auto direction = overlay == 24 || overlay == 237 ? BridgeDirection::EastWest : BridgeDirection::NorthSouth;
    cell.bridge_walkable = !cell.terrain_object_blocks && !cell.overlay_blocks;
    cell.bridge_deck_level = deck;
    cell.bridge_layer = BridgeLayer{deck, direction};
  } else {
    cell.bridge_walkable = false;
    cell.bridge_deck_level = cell.level;
    cell.bridge_layer = BridgeLayer{cell.level, BridgeDirection::Low};
  }
}

// An index past the end is ignored. Masking means a stored word can never equal the 0xFFFF mark of
// an unallocated cell.
void RealCellBridgeFlags0x1180::set_allocated_cell(std::size_t index, std::uint32_t word) {
  if (index < flags_or_unallocated.size()) {
    flags_or_unallocated[index] = static_cast<std::uint16_t>(word & kRetainedBridgeFlags);
  }
}

// Entries follow cell index order, one per cell including unallocated ones, so position alone
// identifies the cell on restore.
RealCellBridgeFlags0x1180 capture_real_cell_bridge_flags_0x1180(const ResolvedTerrainGrid& grid) {
  RealCellBridgeFlags0x1180 flags{grid.width, grid.height, {}};
  flags.flags_or_unallocated.reserve(grid.cells.len());
  for (std::size_t i = 0; i < grid.cells.len(); ++i) {
    flags.flags_or_unallocated.push_back(
        grid.is_allocated(i) ? static_cast<std::uint16_t>(grid.cells[i].bridge_facts.raw_flags & kRetainedBridgeFlags)
                             : kUnallocatedCellFlags);
  }
  return flags;
}

bool bridge_flag_authority_matches_shape(const ResolvedTerrainGrid& grid, const RealCellBridgeFlags0x1180& flags) {
  return flags.width == grid.width && flags.height == grid.height &&
         flags.flags_or_unallocated.size() == grid.cells.len();
}

bool restore_real_cell_bridge_flags_0x1180(ResolvedTerrainGrid& grid, const RealCellBridgeFlags0x1180& flags) {
  if (!bridge_flag_authority_matches_shape(grid, flags)) return false;
  const std::vector<bool>* mask = mask_of(grid);
  // Checked before the loop, which indexes the mask by entry.
  if (mask != nullptr && mask->size() != flags.flags_or_unallocated.size()) return false;
  // This pass only reads, so a bad entry at the very end still leaves the grid untouched.
  for (std::size_t i = 0; i < flags.flags_or_unallocated.size(); ++i) {
    const std::uint16_t entry = flags.flags_or_unallocated[i];
    const bool unallocated = mask != nullptr && !(*mask)[i];
    // The mark and the mask must agree in both directions. Without a mask this test passes, and a
    // 0xFFFF entry is refused by the next one because it carries foreign bits.
    if (unallocated != (mask != nullptr && entry == kUnallocatedCellFlags)) return false;
    if (!unallocated && (entry & kForeignFlagBits) != 0) return false;
  }
  for (std::size_t i = 0; i < flags.flags_or_unallocated.size(); ++i) {
    const std::uint16_t entry = flags.flags_or_unallocated[i];
    if (entry == kUnallocatedCellFlags) continue;
    auto& word = grid.cells.at_mut(i).bridge_facts.raw_flags;
    // Bits outside the retained set survive: a word of 0x2480 with an entry of 0x0500 becomes
    // 0x2500.
    word = (word & ~kRetainedBridgeFlags) | entry;
  }
  grid.cells.refresh_hot();
  return true;
}

}  // namespace map::resolved_terrain::bridge_flags
