/*
 * Recomputes parts of a terrain cell after one of its inputs changes, starting from the cell's
 * stored base values or current flags. The functions share a pattern: find the cell, leave early
 * if it is missing, write the governed fields, then take the zone type from recalc::zone_type_of
 * last, because it reads fields just written. Cliff tests look at neighbouring cells and run
 * before the cell is changed. The playfield pass does the same work over the whole grid and
 * refreshes the hot records once at the end.
 */
#include "map/resolved_terrain/cell_attributes.h"

#include <tuple>

#include "map/resolved_terrain/mutation.h"
#include "map/resolved_terrain/recalc.h"
#include "map/tile_metadata.h"
#include "rules/overlay_types.h"

namespace map::resolved_terrain::cell_attributes {

namespace {

using rules::terrain_rules::as_index;
using terrain_cell::ResolvedTerrainCell;

// The fields an overlay governs, for the change test.
auto overlay_fields(const ResolvedTerrainCell& c) {
  return std::tuple(c.overlay_zone_type, c.overlay_blocks, c.zone_type, c.land_type, c.speed_costs,
                    c.ground_walk_blocked);
}

// Takes the raw land number, so callers holding a LandType convert it with as_index first.
bool reclassifiable(std::uint8_t land) { return tile_metadata::cliff_back_normal_reclass_applies(land); }

}  // namespace

LandTypeSemantics land_row(const rules::terrain_rules::TerrainRules* rules, LandType land) {
  if (rules != nullptr) return rules->row(land);
  return LandTypeSemantics{true, false, {}};
}

bool apply_overlay_attributes(ResolvedTerrainGrid& grid, std::uint16_t x, std::uint16_t y,
                              const OverlayTypeFlags* passability, const OverlayTypeFlags* land,
                              const std::optional<LandTypeSemantics>& cliff_back_rock) {
  const auto index = grid.index(x, y);
  if (!index) return false;
  const std::size_t i = *index;
  // Opened before the cell is fetched for writing and closed by end_shadow at the end; an early
  // return added between the two would leave the shadow open.
  grid.cells.begin_shadow(i);
  const std::optional<std::uint8_t> zone = recalc::overlay_reduced_zone_type(passability);
  // An empty zone equals neither number, so a cell without a reducing overlay is not blocked here.
  const bool blocks = zone == 2 || zone == 6;

  std::optional<LandTypeSemantics> rock;
  if (land != nullptr && cliff_back_rock && rules::overlay_types::uses_early_recalc_land_branch(*land)) {
    const ResolvedTerrainCell& current = *grid.cells.get(i);
    // Only real neighbours count here: the dummy is not read.
    const bool behind =
        recalc::is_behind_cliff(static_cast<std::int16_t>(current.rx), static_cast<std::int16_t>(current.ry),
                                static_cast<std::int8_t>(current.level),
                                [&grid](std::int32_t nx, std::int32_t ny) -> std::optional<std::int8_t> {
                                  // A neighbour that is not there yields no level, rather than a
                                  // level of 0 that could be mistaken for real ground.
                                  const auto other = recalc::native_neighbor_index(grid, nx, ny);
                                  if (!other) return std::nullopt;
                                  return static_cast<std::int8_t>(grid.cells[*other].level);
                                });
    if (behind) rock = cliff_back_rock;
  }

  ++grid.mutation_epoch;
  ResolvedTerrainCell& cell = *grid.cells.get_mut(i);
  const auto before = overlay_fields(cell);
  // Starting from the base land each time means a removed overlay (null land) leaves nothing
  // behind, and repeated calls do not pile up.
  cell.land_type = cell.base_land_type;
  cell.speed_costs = cell.base_speed_costs;
  bool blocked = cell.base_ground_walk_blocked;
  bool ramp_rule = false;
  if (land != nullptr) {
    // Some overlays retain no land on this slope; the cell then keeps the base land set above.
    if (const auto kept = rules::overlay_types::retained_overlay_land(*land, cell.slope_type)) {
      mutation::apply_overlay_land(cell, *kept, *land);
    }
    // On a ramp a retained land never blocks through its own flag.
    if (cell.canonical_ramp && !rock) {
      ramp_rule = true;
    } else if (!cell.canonical_ramp) {
      // Replaces the base flag instead of adding to it, so an overlay whose land is open unblocks
      // a flat cell whose base land is blocked.
      blocked = land->ground_blocked;
    }
  }
  cell.overlay_blocks = blocks;
  cell.overlay_zone_type = zone;
  // Drops the base flag as well as the overlay's, leaving only the terrain object and the overlay
  // zone to block a ramp. A ramp that turned to rock skips this and takes the rock row.
  if (ramp_rule) {
    cell.ground_walk_blocked = cell.terrain_object_blocks || blocks;
  } else if (rock) {
    cell.land_type = as_index(LandType::Rock);
    cell.speed_costs = rock->speed_costs;
    cell.ground_walk_blocked = rock->ground_blocked || cell.terrain_object_blocks || blocks;
  } else {
    cell.ground_walk_blocked = blocked || cell.terrain_object_blocks || blocks;
  }
  // Must follow the land, overlay zone and blocking writes above.
  cell.zone_type = recalc::zone_type_of(cell);
  const bool changed = overlay_fields(cell) != before;
  grid.cells.end_shadow();
  return changed;
}

void set_terrain_object_occupation(ResolvedTerrainGrid& grid, std::int16_t x, std::int16_t y, bool present,
                                   std::int32_t occupation) {
  const auto index = recalc::native_neighbor_index(grid, x, y);
  if (!index) return;
  ++grid.mutation_epoch;
  ResolvedTerrainCell& cell = grid.cells.at_mut(*index);
  cell.terrain_object_occupation = present ? std::optional<std::int32_t>(occupation) : std::nullopt;
  // Only the low three bits count: an occupation of 8 is stored but does not block, while 9 blocks
  // through bit 0.
  cell.terrain_object_blocks = present && (occupation & 7) != 0;
  // Rebuilt from all three causes, so removing an object does not open a cell that its base land
  // or overlay still blocks.
  cell.ground_walk_blocked = cell.terrain_object_blocks || cell.base_ground_walk_blocked || cell.overlay_blocks;
  cell.zone_type = recalc::zone_type_of(cell);
}

bool recalc_zone_type_with_buildings_at(ResolvedTerrainGrid& grid, std::uint16_t x, std::uint16_t y,
                                        bool buildings_block) {
  const auto index = grid.index(x, y);
  if (!index) return false;
  ++grid.mutation_epoch;
  ResolvedTerrainCell& cell = grid.cells.at_mut(*index);
  const std::uint8_t before = cell.zone_type;
  std::uint8_t zone = recalc::zone_type_of(cell);
  // The table's first rows (playfield, overlay, Water, Beach, slow wheels)
  // stand; buildings block the rest.
  const bool table_holds = cell.outside_playfield || cell.overlay_zone_type ||
                           cell.land_type == as_index(LandType::Water) || cell.land_type == as_index(LandType::Beach) ||
                           zone == 6;
  // A clear land cell with a building goes to zone 6, while a Water cell keeps its zone. Since the
  // zone is recomputed first, calling again without buildings undoes the 6.
  if (buildings_block && !table_holds) zone = 6;
  cell.zone_type = zone;
  return zone != before;
}

std::vector<std::pair<std::uint16_t, std::uint16_t>> recalc_playfield_attributes(
    ResolvedTerrainGrid& grid, const playfield::PlayfieldBounds& bounds) {
  std::vector<std::pair<std::uint16_t, std::uint16_t>> visited;
  for (std::size_t i = 0; i < grid.cells.len(); ++i) {
    // Unallocated cells are neither updated nor listed, so positions in the returned list can
    // differ from cell indices.
    if (!grid.is_allocated(i)) continue;
    ResolvedTerrainCell& cell = grid.cells.at_mut(i);
    cell.outside_playfield =
        !bounds.contains_height_aware_packed({static_cast<std::int16_t>(cell.rx), static_cast<std::int16_t>(cell.ry)},
                                             static_cast<std::int8_t>(cell.level), cell.slope_type);
    cell.zone_type = recalc::zone_type_of(cell);
    visited.emplace_back(cell.rx, cell.ry);
  }
  grid.refresh_hot_cells();
  // Cleared only now, when every allocated cell has a fresh zone type.
  grid.zone_types_cleared_by_user_load = false;
  return visited;
}

bool reclass_cell_behind_cliff(ResolvedTerrainGrid& grid, std::size_t i, const LandTypeSemantics& rock) {
  const ResolvedTerrainCell* current = grid.cells.get(i);
  // The cheap tests come first; a cell that is already Rock also stops here unless its land
  // qualifies for reclassification, before any neighbour is read.
  if (current == nullptr || !grid.is_allocated(i) || !reclassifiable(current->land_type)) return false;
  if (!recalc::authored_load_cell_is_behind_cliff(grid, i)) return false;
  ++grid.mutation_epoch;
  ResolvedTerrainCell& cell = grid.cells.at_mut(i);
  recalc::write_cliff_back_rock_to_cell(cell, rock, true, true);
  // The rock row's flag stands in for the base land's, while objects and overlays keep blocking on
  // their own account.
  cell.ground_walk_blocked = rock.ground_blocked || cell.terrain_object_blocks || cell.overlay_blocks;
  cell.zone_type = recalc::zone_type_of(cell);
  return true;
}

bool read_cliff_back_neighbours(const ResolvedTerrainGrid& grid, std::uint16_t x, std::uint16_t y, bool enabled) {
  if (!enabled) return false;
  const auto index = grid.index(x, y);
  return index && recalc::authored_load_cell_is_behind_cliff(grid, *index);
}

LandType recalc_land_decision(std::uint8_t tmp_terrain_type, std::optional<LandType> overlay_land,
                              std::uint8_t cliff_back_mode, const std::function<bool()>& behind_cliff) {
  // Overlay land of any type can become Rock here, without the reclassifiable test that plain
  // terrain must pass below. The callback runs only in mode 2, so callers can put a costly
  // neighbour scan in it.
  if (overlay_land) return cliff_back_mode == 2 && behind_cliff() ? LandType::Rock : *overlay_land;
  const LandType land = rules::terrain_rules::tmp_terrain_to_land_type(tmp_terrain_type);
  if (cliff_back_mode == 2 && reclassifiable(as_index(land)) && behind_cliff()) return LandType::Rock;
  return land;
}

}  // namespace map::resolved_terrain::cell_attributes
