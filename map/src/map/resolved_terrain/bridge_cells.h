#pragma once

// The bridges of a grid: what a cell's bridge fields say, the theater's
// bridge tile sets the grid keeps, the deck level of the high bridge over a
// cell, and the recovery of the deck levels of a map's authored high
// bridges from the tiles at the ends of their runs.
//
// A high bridge's deck is 4 levels above its base; a deck-owner cell (flag
// 0x80) holds the deck as its fixed deck level, valid only while the base
// (the deck less 4) fits a signed byte.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <utility>

#include "map/bridge_facts.h"
#include "map/bridge_rim_tiles.h"
#include "map/cell_grid.h"
#include "map/resolved_terrain/grid.h"
#include "map/resolved_terrain/terrain_cell.h"

namespace map::resolved_terrain::bridge_cells {

using cell_grid::NativeCellIdentity;
using grid::ResolvedTerrainGrid;
using terrain_cell::ResolvedTerrainCell;

// --- Cells ---------------------------------------------------------------

// The raw flag word of the cell's bridge facts.
std::uint32_t bridge_flags(const ResolvedTerrainCell& cell);
// The deck level when a deck spans the cell and its layer is not Low (a
// cell without a layer counts as not Low).
std::optional<std::uint8_t> high_bridge_deck_level(const ResolvedTerrainCell& cell);
// The fixed deck's base when it fits a signed byte, else the cell's level.
std::uint8_t high_bridge_art_base_level(const ResolvedTerrainCell& cell);
// The fixed deck's base; none without a fixed deck or when it does not fit.
std::optional<std::int8_t> retained_high_bridge_base_level(const ResolvedTerrainCell& cell);

// --- Grids ---------------------------------------------------------------

// The first tile of the concrete bridge set, -1 without one.
std::int32_t concrete_bridge_set_base(const ResolvedTerrainGrid& grid);
// The first tile of the wood bridge set, -1 without one.
std::int32_t wood_bridge_set_base(const ResolvedTerrainGrid& grid);
std::optional<bridge_rim_tiles::HighBridgeRimTiles> high_bridge_rim_tiles(const ResolvedTerrainGrid& grid);

// The deck over a cell: none for the dummy; otherwise as the grid's
// corrected_high_bridge_deck_at of the cell's index.
std::optional<std::int16_t> corrected_high_bridge_deck_at(const ResolvedTerrainGrid& grid, NativeCellIdentity identity);
// Sets a real cell's fixed deck level and widens the level span by its base
// when that fits a signed byte; nothing for the dummy or an index that is
// not a cell.
void set_authored_high_bridge_deck(ResolvedTerrainGrid& grid, NativeCellIdentity identity, std::uint16_t deck);

// One high-bridge overlay cell: its coordinate, family and stamp direction
// (0: the span runs along x, 6: along y).
struct HighBridgeDeckStamp {
  std::uint16_t x = 0;
  std::uint16_t y = 0;
  bridge_facts::BridgeStampFamily family = bridge_facts::BridgeStampFamily::None;
  std::uint8_t direction = 0;
  friend bool operator==(const HighBridgeDeckStamp&, const HighBridgeDeckStamp&) = default;
};

// A coordinate to its resolved cell, or null.
using DeckCellLookup = std::function<const ResolvedTerrainCell*(std::uint16_t x, std::uint16_t y)>;

// The engine's lookup of resident, allocated cells on the grid; never stamps
// the dummy.
DeckCellLookup resident_cell_lookup(const ResolvedTerrainGrid& grid);

using DeckLevels = std::map<std::pair<std::uint16_t, std::uint16_t>, std::int16_t>;

// The deck level of every cell of every run of stamps (consecutive cells
// along the span axis with one family and direction): the lower of the
// levels of the ramps found before and after the run, else the lower of the
// run's first and last cell levels plus 4.
DeckLevels recover_authored_high_bridge_decks(const ResolvedTerrainGrid& grid,
                                              std::span<const HighBridgeDeckStamp> stamps,
                                              const DeckCellLookup& lookup);

}  // namespace map::resolved_terrain::bridge_cells
