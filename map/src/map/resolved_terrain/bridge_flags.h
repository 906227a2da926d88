#pragma once

// Bridge stamps written into a grid's cells the way the engine writes them
// into its cell array: each slot cell is resolved by the engine's cell
// numbering; a slot on a real, allocated cell changes that cell, a slot
// outside the map changes the shared dummy cell. Stamps come from the grid
// build (one per high-bridge overlay), the authored load, and the world at
// run time (bridges built, destroyed or repaired, gaps opened or closed,
// bridge overlays placed). Beside them the real-cell bridge flags: a
// compact copy of every real cell's bridge bits that saved games and the
// state hash carry.
//
// A family of 255 selects the native mode (only the flag word changes, by
// the engine's table); 0 to 2 are stamp families and select the facts mode
// (the cell's bridge facts record the stamp).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "map/bridge_facts.h"
#include "map/cell_grid.h"
#include "map/resolved_terrain/grid.h"
#include "map/resolved_terrain/native_cell.h"
#include "map/resolved_terrain/real_cell_bridge_flags.h"
#include "map/resolved_terrain/terrain_cell.h"
#include "map/resolved_terrain/terrain_cells.h"

namespace map::resolved_terrain::bridge_flags {

using bridge_facts::BridgeFlagStamp;
using bridge_facts::BridgeStampFamily;
using bridge_facts::BridgeStampSlot;
using cell_grid::NativeCellIdentity;
using grid::ResolvedTerrainGrid;
using native_cell::SharedCellDummy;
using terrain_cell::ResolvedTerrainCell;

inline constexpr std::uint8_t kNativeStampFamily = 255;
// A cell the allocation mask leaves out, in the real-cell bridge flags.
inline constexpr std::uint16_t kUnallocatedCellFlags = 0xFFFF;

// One slot that changed a real cell: its index and its flags & 0x1D80.
struct FlagWrite {
  std::size_t index = 0;
  std::uint32_t flags = 0;
  friend bool operator==(const FlagWrite&, const FlagWrite&) = default;
};
using FlagWrites = std::vector<FlagWrite>;

// One stamp over a plain cell list (the build) or the chunked store (run
// time), slots in order; slots that land on the dummy add no entry. A
// family from 3 to 254 writes nothing.
FlagWrites apply_native_bridge_flag_stamp_to_parts(std::span<ResolvedTerrainCell> cells, std::uint16_t width,
                                                   std::uint16_t height, const std::vector<bool>* mask,
                                                   const SharedCellDummy& dummy, BridgeFlagStamp stamp,
                                                   std::uint8_t family);
FlagWrites apply_native_bridge_flag_stamp_to_parts(terrain_cells::TerrainCells& cells, std::uint16_t width,
                                                   std::uint16_t height, const std::vector<bool>* mask,
                                                   const SharedCellDummy& dummy, BridgeFlagStamp stamp,
                                                   std::uint8_t family);

// The derived bridge fields of a cell after a stamp: the owner's fixed deck,
// the deck over a structural cell, a high layer's deck lifted off a cell the
// stamps left, and the transition bit (never cleared here).
void apply_stamped_bridge_fields(ResolvedTerrainCell& cell);

// One slot of an authored stamp, with the anchor identity the caller gives
// (none for a clearing stamp): (true, index) on a real cell, which also gets
// a fixed deck at its level + 4 when it owns a deck without one; (false, 0)
// on the dummy or without a slot cell.
std::pair<bool, std::size_t> apply_authored_bridge_flag_slot(ResolvedTerrainGrid& grid,
                                                             std::optional<NativeCellIdentity> anchor,
                                                             BridgeFlagStamp stamp, BridgeStampFamily family,
                                                             BridgeStampSlot slot,
                                                             std::optional<std::pair<std::int32_t, std::int32_t>> cell);

// A stamp at run time over the grid's store, each written cell's derived
// bridge fields updated; the hot records refreshed after.
FlagWrites apply_runtime_bridge_mark_stamp(ResolvedTerrainGrid& grid, BridgeFlagStamp stamp, std::uint8_t family);

struct GapWrite {
  bool real = false;
  std::size_t index = 0;
  std::uint32_t flags = 0;  // a real cell's whole word; the dummy's & 0x1D80
  friend bool operator==(const GapWrite&, const GapWrite&) = default;
};
// A bridge section opening (gap) or closing at (x, y).
GapWrite apply_bridge_gap_flag_write(ResolvedTerrainGrid& grid, std::int16_t x, std::int16_t y, bool gap);

// A bridge overlay placed at run time on the allocated cell (x, y) (no
// folding): the cell's deck and layer; nothing for any other overlay.
void set_runtime_overlay_bridge_identity(ResolvedTerrainGrid& grid, std::uint16_t x, std::uint16_t y,
                                         std::uint8_t overlay);

RealCellBridgeFlags0x1180 capture_real_cell_bridge_flags_0x1180(const ResolvedTerrainGrid& grid);
// The same width, height and cell count.
bool bridge_flag_authority_matches_shape(const ResolvedTerrainGrid& grid, const RealCellBridgeFlags0x1180& flags);
// Writes the captured bits back; refuses (false, nothing changed) a capture
// of another shape, one whose unallocated marks differ from the mask, or one
// with bits outside 0x1D80.
bool restore_real_cell_bridge_flags_0x1180(ResolvedTerrainGrid& grid, const RealCellBridgeFlags0x1180& flags);

}  // namespace map::resolved_terrain::bridge_flags
