#pragma once

// The saved form of the live map under the objects: the zone grid, the real
// cells' bridge flags, the cells whose terrain changed, cracked ice, a
// pending terrain dent, the bridges' state and their cells waiting to
// collapse, the overlay grid, the crate slots and the smudge grid. The
// terrain grid, the path grid, the shared dummy cell and the structures'
// navigation cells are not saved: the restore rebuilds them.
//
// The world holds every part: capture takes them and restore hands them
// back.

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "map/resolved_terrain/bridge_flags.h"
#include "map/resolved_terrain/dynamic_cells.h"
#include "sim/pathfinding/zone_grid_saved.h"
#include "sim/terrain/bridge_state.h"
#include "sim/terrain/overlay_grid.h"
#include "sim/terrain/smudge_grid.h"
#include "util/error.h"
#include "util/save_codec/forms.h"
#include "util/save_codec/instances.h"

namespace sim::world {
class Simulation;
}

namespace sim::world::world_map {

using CellPoint = std::pair<std::int16_t, std::int16_t>;

struct CrackedIce {
  CellPoint cell{};
  std::int32_t frame = 0;
  friend bool operator==(const CrackedIce&, const CrackedIce&) = default;

  static constexpr std::string_view kSavedName = "CrackedIce";
  template <class V>
  void fields(V& v) {
    v.field("cell", cell);
    v.field("frame", frame);
  }
};

struct PendingTerrainDent {
  CellPoint cell{};
  std::uint8_t mask = 0;
  std::uint32_t frame = 0;
  friend bool operator==(const PendingTerrainDent&, const PendingTerrainDent&) = default;

  static constexpr std::string_view kSavedName = "PendingTerrainDent";
  template <class V>
  void fields(V& v) {
    v.field("cell", cell);
    v.field("mask", mask);
    v.field("frame", frame);
  }
};

struct PendingBridgeCell {
  CellPoint point{};
  std::optional<std::int16_t> corrected_deck_level;
  friend bool operator==(const PendingBridgeCell&, const PendingBridgeCell&) = default;

  static constexpr std::string_view kSavedName = "PendingBridgeCell";
  template <class V>
  void fields(V& v) {
    v.field("point", point);
    v.field("corrected_deck_level", corrected_deck_level);
  }
};

struct PendingBridgeCells {
  std::vector<PendingBridgeCell> cells;
  friend bool operator==(const PendingBridgeCells&, const PendingBridgeCells&) = default;

  static constexpr std::string_view kSavedName = "PendingBridgeCells";
  template <class V>
  void fields(V& v) {
    v.field("cells", cells);
  }
};

// A crate slot; stopped (start frame -1) and empty (cell (0, 0)) in a new
// map.
struct CrateSlot {
  std::int32_t start_frame = -1;
  std::int32_t aux = 0;
  std::int32_t duration = 0;
  std::int16_t cell_x = 0;
  std::int16_t cell_y = 0;
  friend bool operator==(const CrateSlot&, const CrateSlot&) = default;

  static constexpr std::string_view kSavedName = "CrateSlot";
  template <class V>
  void fields(V& v) {
    v.field("start_frame", start_frame);
    v.field("aux", aux);
    v.field("duration", duration);
    v.field("cell_x", cell_x);
    v.field("cell_y", cell_y);
  }
};

inline constexpr std::size_t kCrateSlots = 256;

struct CrateAuthority {
  std::array<CrateSlot, kCrateSlots> slots{};
  friend bool operator==(const CrateAuthority&, const CrateAuthority&) = default;

  static constexpr std::string_view kSavedName = "CrateAuthority";
  template <class V>
  void fields(V& v) {
    v.field("slots", slots);
  }
};

struct WorldMap {
  // Saved in the shape of RetainedZoneGrid; a read grid waits for the
  // restore to finish it against the bound terrain.
  std::optional<pathfinding::zone_map::ZoneGrid> zone_grid;
  map::resolved_terrain::bridge_flags::RealCellBridgeFlags0x1180 real_cell_bridge_flags_0x1180;
  map::resolved_terrain::dynamic_cells::DynamicTerrainCells dynamic_terrain_cells;
  std::vector<CrackedIce> ice_cracks;
  std::optional<PendingTerrainDent> terrain_dent;
  std::optional<bridge_state::BridgeRuntimeState> bridge_state;
  PendingBridgeCells pending_bridge_collapses;
  std::optional<overlay_grid::OverlayGrid> overlay_grid;
  CrateAuthority crate_authority;
  std::optional<smudge_grid::SmudgeGrid> smudge_grid;

  static constexpr std::string_view kSavedName = "WorldMap";
  template <class V>
  void fields(V& v) {
    v.field("zone_grid", zone_grid);
    v.field("real_cell_bridge_flags_0x1180", real_cell_bridge_flags_0x1180);
    v.field("dynamic_terrain_cells", dynamic_terrain_cells);
    v.field("ice_cracks", ice_cracks);
    v.field("terrain_dent", terrain_dent);
    v.field("bridge_state", bridge_state);
    v.field("pending_bridge_collapses", pending_bridge_collapses);
    v.field("overlay_grid", overlay_grid);
    v.field("crate_authority", crate_authority);
    v.field("smudge_grid", smudge_grid);
  }
};

// The world's map parts as saved.
WorldMap capture(const Simulation& world);

// Hands a read record's parts to the world.
util::Result<> restore(Simulation& world, WorldMap record);

}  // namespace sim::world::world_map

// The record's codec, compiled once per family (world_map_saved_<family>.cpp).
TILMARK_SAVE_CODEC_EXTERN(sim::world::world_map::WorldMap);
