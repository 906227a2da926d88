// The writes by identity of ResolvedTerrainGrid: where the engine wrote a
// cell's flag word, level or bridge anchor, the resolved cell's derived
// bridge fields follow.

#include <algorithm>

#include "map/resolved_terrain/grid.h"
#include "util/panic.h"

namespace map::resolved_terrain::grid {

namespace {

using bridge_layer::BridgeDirection;
using bridge_layer::BridgeLayer;

// A high deck lies 4 levels above its base; byte arithmetic wraps.
std::uint8_t deck_above(std::uint8_t level) { return static_cast<std::uint8_t>(level + 4); }

// A low layer's deck lies at the cell's own level, any other four above it.
std::uint8_t layer_deck_level(const BridgeLayer& layer, std::uint8_t level) {
  return layer.direction == BridgeDirection::Low ? level : deck_above(level);
}

bool has_high_layer(const ResolvedTerrainCell& cell) {
  return cell.bridge_layer && cell.bridge_layer->direction != BridgeDirection::Low;
}

// Centralises the range check for the writers: an index without a cell stops with the invariant
// message.
ResolvedTerrainCell& real_cell(TerrainCells& cells, std::uint64_t index) {
  ResolvedTerrainCell* cell = cells.get_mut(static_cast<std::size_t>(index));
  if (cell == nullptr) util::invariant_failed("terrain cell index in range");
  return *cell;
}

}  // namespace

// Stores the word first, then brings the derived bridge fields into line with it, and refreshes
// the hot copy last so that flag readers see the new word. The dummy has no derived fields to
// follow here and takes the word alone.
void ResolvedTerrainGrid::write_native_cell_flags(NativeCellIdentity identity, std::uint32_t flags) {
  using namespace bridge_facts;
  const auto index = identity.real_index();
  if (!index) {
    shared_cell_dummy.set_raw_flags(flags);
    return;
  }
  ResolvedTerrainCell& cell = real_cell(cells, *index);
  BridgeCellFacts& facts = cell.bridge_facts;
  // The old word must be read before it is overwritten, since the deck and transition steps below
  // depend on what changed.
  const std::uint32_t old = facts.raw_flags;
  const bool had_deck = (old & kStructuralBridgeFlag) != 0;
  const bool has_deck = (flags & kStructuralBridgeFlag) != 0;
  facts.raw_flags = flags;
  // A word with none of these three flags leaves the stored direction as it was.
  if ((flags & (kDeckOwnerFlag | kStructuralBridgeFlag | kClearedStructureFlag)) != 0) {
    facts.direction = (flags & kAxisFlag) != 0 ? 0 : 6;
  }
  // Set once and kept: later level or flag writes here do not move it. The level byte is read as
  // signed, so 255 counts as -1 and gives 3.
  if ((flags & kDeckOwnerFlag) != 0 && has_deck && !facts.fixed_deck_level) {
    facts.fixed_deck_level = static_cast<std::int16_t>(static_cast<std::int8_t>(cell.level) + 4);
  }
  if (has_deck) {
    cell.has_bridge_deck = true;
    cell.bridge_walkable = !cell.terrain_object_blocks && !cell.overlay_blocks;
    if (cell.bridge_layer) cell.bridge_layer->deck_level = layer_deck_level(*cell.bridge_layer, cell.level);
    cell.bridge_deck_level = deck_above(cell.level);
  } else if (had_deck || (facts.family != BridgeStampFamily::None && has_high_layer(cell))) {
    cell.has_bridge_deck = false;
    cell.bridge_walkable = false;
    cell.bridge_deck_level = cell.level;
  }
  const bool transition = (flags & kBridgeTransitionFlag) != 0;
  // When the bit changes or the deck goes away, the field takes the new bit and may be cleared.
  // Otherwise a set bit only confirms it, and a clear one leaves a value that came from elsewhere.
  if (((old ^ flags) & kBridgeTransitionFlag) != 0 || (had_deck && !has_deck)) {
    cell.bridge_transition = transition;
  } else if (transition) {
    cell.bridge_transition = true;
  }
  cells.refresh_hot();
}

void ResolvedTerrainGrid::write_native_cell_level(NativeCellIdentity identity, std::int8_t level) {
  const auto index = identity.real_index();
  if (!index) {
    shared_cell_dummy.set_level(level);
    return;
  }
  ResolvedTerrainCell& cell = real_cell(cells, *index);
  const auto byte = static_cast<std::uint8_t>(level);
  cell.level = byte;
  // The span only widens. Lowering the last cell at 4 to 2 leaves the maximum at 4, so it bounds
  // the levels without being tight.
  level_span.min = std::min(level_span.min, level);
  level_span.max = std::max(level_span.max, level);
  if (cell.bridge_layer) cell.bridge_layer->deck_level = layer_deck_level(*cell.bridge_layer, byte);
  // Either the structural flag or a high layer is enough to put the deck four levels up.
  const bool high = cell.bridge_facts.has_structural_bridge() || has_high_layer(cell);
  cell.bridge_deck_level = high ? deck_above(byte) : byte;
  cells.refresh_hot();
}

void ResolvedTerrainGrid::write_native_cell_anchor(NativeCellIdentity identity,
                                                   std::optional<NativeCellIdentity> anchor) {
  const auto index = identity.real_index();
  if (!index) {
    shared_cell_dummy.set_native_anchor(anchor);
    return;
  }
  real_cell(cells, *index).bridge_facts.native_anchor = anchor;
}

}  // namespace map::resolved_terrain::grid
