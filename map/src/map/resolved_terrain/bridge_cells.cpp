/*
 * Reads and updates the bridge data kept on terrain cells, and works out deck levels for authored
 * high bridges. Recovery groups overlay stamps into straight runs, looks at the cell just beyond
 * each end for a ramp, and gives the whole run one level. It leaves the grid unchanged and returns
 * the levels by coordinate; storing a deck is a separate step that also widens the grid's level
 * span. Cells are reached through a lookup passed in by the caller, for which a grid-backed one is
 * provided here.
 */
#include "map/resolved_terrain/bridge_cells.h"

#include <algorithm>

namespace map::resolved_terrain::bridge_cells {

namespace {

using bridge_layer::BridgeDirection;

std::optional<std::int8_t> base_of(const std::optional<std::int16_t>& deck) {
  if (!deck) return std::nullopt;
  // Decks from -124 to 131 have a base that fits: 131 gives 127, while 132 gives 128 and so none.
  const std::int32_t base = std::int32_t{*deck} - 4;
  if (base < -128 || base > 127) return std::nullopt;
  return static_cast<std::int8_t>(base);
}

// The level byte is read as signed, so 255 counts as -1 when levels are compared.
std::int32_t signed_level(const ResolvedTerrainCell& cell) { return static_cast<std::int8_t>(cell.level); }

}  // namespace

std::uint32_t bridge_flags(const ResolvedTerrainCell& cell) { return cell.bridge_facts.raw_flags; }

std::optional<std::uint8_t> high_bridge_deck_level(const ResolvedTerrainCell& cell) {
  if (!cell.has_bridge_deck) return std::nullopt;
  if (cell.bridge_layer && cell.bridge_layer->direction == BridgeDirection::Low) return std::nullopt;
  return cell.bridge_deck_level;
}

std::uint8_t high_bridge_art_base_level(const ResolvedTerrainCell& cell) {
  const auto base = retained_high_bridge_base_level(cell);
  // A negative base keeps its bit pattern in the unsigned result: -1 is returned as 255.
  return base ? static_cast<std::uint8_t>(*base) : cell.level;
}

std::optional<std::int8_t> retained_high_bridge_base_level(const ResolvedTerrainCell& cell) {
  return base_of(cell.bridge_facts.fixed_deck_level);
}

std::int32_t concrete_bridge_set_base(const ResolvedTerrainGrid& grid) {
  return grid.bridge_set_start ? std::int32_t{*grid.bridge_set_start} : -1;
}

std::int32_t wood_bridge_set_base(const ResolvedTerrainGrid& grid) {
  return grid.wood_bridge_set_start ? std::int32_t{*grid.wood_bridge_set_start} : -1;
}

std::optional<bridge_rim_tiles::HighBridgeRimTiles> high_bridge_rim_tiles(const ResolvedTerrainGrid& grid) {
  return grid.high_bridge_rim_tiles;
}

std::optional<std::int16_t> corrected_high_bridge_deck_at(const ResolvedTerrainGrid& grid,
                                                          NativeCellIdentity identity) {
  const auto index = identity.real_index();
  if (!index) return std::nullopt;
  return grid.corrected_high_bridge_deck_at(static_cast<std::size_t>(*index));
}

void set_authored_high_bridge_deck(ResolvedTerrainGrid& grid, NativeCellIdentity identity, std::uint16_t deck) {
  const auto index = identity.real_index();
  if (!index || *index >= grid.cells.len()) return;
  ResolvedTerrainCell& cell = grid.cells.at_mut(static_cast<std::size_t>(*index));
  // The deck is stored even when its base does not fit; only the span update depends on that. The
  // value is reinterpreted as signed, so 65535 is stored as -1.
  cell.bridge_facts.fixed_deck_level = static_cast<std::int16_t>(deck);
  if (const auto base = base_of(cell.bridge_facts.fixed_deck_level)) {
    // The span only grows: replacing a deck does not take back the widening caused by the earlier
    // one.
    grid.level_span.min = std::min(grid.level_span.min, *base);
    grid.level_span.max = std::max(grid.level_span.max, *base);
  }
}

DeckCellLookup resident_cell_lookup(const ResolvedTerrainGrid& grid) {
  // The grid is captured by reference, so it must outlive the returned lookup.
  return [&grid](std::uint16_t x, std::uint16_t y) -> const ResolvedTerrainCell* {
    const auto index = grid.native_fixed_cell_index(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y));
    return index ? &grid.cells[*index] : nullptr;
  };
}

DeckLevels recover_authored_high_bridge_decks(const ResolvedTerrainGrid& grid,
                                              std::span<const HighBridgeDeckStamp> stamps,
                                              const DeckCellLookup& lookup) {
  // A rim tile set with a negative base is treated as absent, which leaves only the wood tests to
  // find ramps.
  const std::optional<bridge_rim_tiles::HighBridgeRimTiles> high =
      grid.high_bridge_rim_tiles && grid.high_bridge_rim_tiles->base >= 0 ? grid.high_bridge_rim_tiles : std::nullopt;
  const bridge_rim_tiles::WoodBridgeRimTiles& wood = grid.wood_bridge_rim_tiles;

  struct Entry {
    bridge_facts::BridgeStampFamily family;
    std::uint8_t direction;
    const ResolvedTerrainCell* cell;
  };
  using Coord = std::pair<std::uint16_t, std::uint16_t>;
  std::map<Coord, Entry> runs;
  for (const HighBridgeDeckStamp& stamp : stamps) {
    if (const ResolvedTerrainCell* cell = lookup(stamp.x, stamp.y)) {
      // A later stamp at the same coordinate replaces the earlier one. A stamp whose cell is not
      // found is left out, which splits the run at that point.
      runs.insert_or_assign(Coord{stamp.x, stamp.y}, Entry{stamp.family, stamp.direction, cell});
    }
  }

  DeckLevels decks;
  for (const auto& [coord, entry] : runs) {
    const bool along_x = entry.direction == 0;
    // The rim tile tests take the span axis as this code: 2 along x, 4 along y.
    const std::uint8_t code = along_x ? 2 : 4;
    const std::uint16_t start = along_x ? coord.first : coord.second;
    const auto at = [&](std::uint32_t axis) {
      return along_x ? Coord{static_cast<std::uint16_t>(axis), coord.second}
                     : Coord{coord.first, static_cast<std::uint16_t>(axis)};
    };
    const auto same_run = [&](std::uint32_t axis) {
      const auto found = runs.find(at(axis));
      return found != runs.end() && found->second.family == entry.family && found->second.direction == entry.direction;
    };
    // Only the first cell of a run goes on, so each run is measured once. The test for 0 comes
    // first because the cell before it would wrap to 65535.
    if (start != 0 && same_run(start - 1u)) continue;

    // Wider than a coordinate, so that the loop that fills the run can step past 65535 and stop.
    std::uint32_t end = start;
    while (end < 0xFFFF && same_run(end + 1)) ++end;
    const ResolvedTerrainCell& first = *entry.cell;
    const ResolvedTerrainCell& last = *runs.at(at(end)).cell;

    std::optional<std::int32_t> start_ramp;
    if (start != 0) {
      const Coord before = at(start - 1u);
      if (const ResolvedTerrainCell* p = lookup(before.first, before.second)) {
        // The two families look at different cells: the high set needs the cell before the run to
        // share the first cell's tile index and takes the direction from the first cell's own
        // sub-tile.
        if (wood.is_start(first, *p, code) ||
            (high && p->final_tile_index == first.final_tile_index &&
             high->start_direction(first.final_tile_index, first.final_sub_tile) == code)) {
          start_ramp = signed_level(*p);
        }
      }
    }
    std::optional<std::int32_t> end_ramp;
    if (end < 0xFFFF) {
      const Coord after = at(end + 1);
      if (const ResolvedTerrainCell* q = lookup(after.first, after.second)) {
        // At the far end both families test the cell after the run itself.
        if (wood.is_end(*q, code) || (high && high->is_end(q->final_tile_index, q->final_sub_tile, code))) {
          end_ramp = signed_level(*q);
        }
      }
    }
    std::int32_t deck = 0;
    if (start_ramp && end_ramp) {
      // A ramp's level serves as the deck level unchanged, while a plain cell's level is 4 below
      // it. Ramps at 4 and 6 give 4, a single ramp at 6 gives 6, and no ramps with end cells at 2
      // and 3 give 6.
      deck = std::min(*start_ramp, *end_ramp);
    } else if (start_ramp || end_ramp) {
      deck = start_ramp ? *start_ramp : *end_ramp;
    } else {
      deck = std::min(signed_level(first), signed_level(last)) + 4;
    }
    // Every cell belongs to exactly one run, so no level is written twice.
    for (std::uint32_t axis = start; axis <= end; ++axis) decks[at(axis)] = static_cast<std::int16_t>(deck);
  }
  return decks;
}

}  // namespace map::resolved_terrain::bridge_cells
