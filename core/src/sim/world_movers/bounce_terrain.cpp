/*
 * Reduces a world point to a CellFacts copy of its cell and answers a bouncing piece's height,
 * ramp, level and bridge questions from it. Off the map the facts come from the grid's shared
 * dummy cell, and without a grid they are flat defaults. Surface questions go on to
 * BounceSurfaceServices with the cell's coordinates; WorldBounceSurfaces answers them from
 * buildings first and overlays second. Cliff facings compare the cells of two points and, for
 * diagonal steps, two side cells.
 */
#include "sim/world_movers/bounce_terrain.h"

#include <array>

#include "map/resolved_terrain/native_cell_query.h"
#include "rules/overlay_types.h"
#include "rules/ruleset/rule_set.h"
#include "sim/game_entity/motion/ground_pose.h"
#include "sim/terrain/overlay_grid.h"
#include "sim/world/simulation.h"
#include "sim/world/world_reads.h"
#include "util/lepton.h"
#include "util/log.h"

namespace sim::world::bounce_terrain {

namespace {

using map::cell_grid::NativeCellIdentity;
using map::resolved_terrain::native_cell::NativeCellQuery;

constexpr std::string_view kLogTarget = "tilmark_core::sim::world::bounce_terrain";
constexpr std::string_view kCellKernelTarget = "tilmark_core::sim::cell_kernel";
constexpr std::uint32_t kHighBridgeFlag = 0x100;
// A side cell this many levels above the source turns a diagonal facing.
constexpr std::int32_t kSideCliffRise = 2;

// What a point's cell holds, as the grid's lookup finds it.
struct CellFacts {
  std::int16_t x = 0;
  std::int16_t y = 0;
  // The defaults describe flat ground off the map, which is what a point gets when there is no
  // grid.
  bool off_map = true;
  std::int8_t level = 0;
  std::uint8_t slope_type = 0;
  std::uint32_t flags = 0;
  // Set only for a real cell, so it also tells callers whether grid data can be indexed.
  std::optional<std::size_t> index;
};

// Copies everything out at once, because the off-map cell is shared and a later lookup may change
// it under the same identity.
CellFacts facts_of(const NativeCellQuery& query, NativeCellIdentity identity) {
  CellFacts facts;
  const auto [x, y] = query.coord(identity);
  facts.x = x;
  facts.y = y;
  facts.flags = query.flags(identity);
  if (const auto index = identity.real_index()) {
    const auto hot = query.terrain().cells.hot_cell(static_cast<std::size_t>(*index));
    facts.off_map = false;
    // The stored level is reinterpreted as signed, matching the signed level of the off-map
    // snapshot.
    facts.level = static_cast<std::int8_t>(hot.level);
    facts.slope_type = hot.slope_type;
    facts.index = static_cast<std::size_t>(*index);
  } else {
    const auto snapshot = query.dummy().snapshot();
    facts.level = snapshot.level;
    facts.slope_type = snapshot.slope_type;
  }
  return facts;
}

CellFacts facts_at(const ResolvedTerrainGrid* grid, const LeptonPoint& point) {
  if (grid == nullptr) {
    CellFacts none;
    // The cell coordinates are still worked out without a grid, so the surface service receives
    // the cell that was asked for.
    none.x = static_cast<std::int16_t>(point[0] / util::lepton::kLeptonsPerCell);
    none.y = static_cast<std::int16_t>(point[1] / util::lepton::kLeptonsPerCell);
    return none;
  }
  const NativeCellQuery query = NativeCellQuery::canonical(*grid);
  return facts_of(query, query.lookup_world(point[0], point[1]));
}

// The facing of a one-cell step, by dx + 3 dy from -4 to 4.
constexpr std::array<std::uint8_t, 9> kStepFacing = {7, 0, 1, 6, 0, 2, 5, 4, 3};

}  // namespace

std::optional<std::uint8_t> cliff_face_direction(const ResolvedTerrainGrid& grid, const LeptonPoint& from,
                                                 const LeptonPoint& to) {
  const NativeCellQuery query = NativeCellQuery::canonical(grid);
  // Each lookup may restamp the off-map cell: read a coordinate at once.
  const auto [tx, ty] = query.coord(query.lookup_world(to[0], to[1]));
  // The source is looked up after the target coordinates have been copied out, and its facts are
  // taken before the side cells are looked up, so the lookups cannot disturb each other.
  const NativeCellIdentity source = query.lookup_world(from[0], from[1]);
  const CellFacts here = facts_of(query, source);
  const std::int32_t dx = std::int32_t{tx} - here.x;
  const std::int32_t dy = std::int32_t{ty} - here.y;
  // Folds the step into one table index: (-1, -1) gives -4, (0, -1) gives -3 and (1, 1) gives 4.
  const std::int64_t index = std::int64_t{dx} + 3 * std::int64_t{dy};
  // A step such as (0, 2) gives 6, past the table; it is logged and has no facing.
  if (index < -4 || index > 4) {
    util::log::warn(kCellKernelTarget, "Cell4848B0 displacement ({},{}) exceeds the native neighbor table", dx, dy);
    return std::nullopt;
  }
  if (index == 0) return std::nullopt;
  // Adding 4 shifts the range to 0 to 8. A step of (1, 0) has index 1, reads entry 5 and faces 2,
  // east.
  std::uint8_t facing = kStepFacing[static_cast<std::size_t>(index + 4)];
  if (dx != 0 && dy != 0) {
    const auto level_at = [&](std::int32_t x, std::int32_t y) {
      return std::int32_t{
          facts_of(query, query.lookup(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y))).level};
    };
    const std::int32_t cliff = here.level + kSideCliffRise;
    // The x offset of the first side cell is dy and the y offset of the
    // second is dx, as the retail code reads them.
    const bool a_high = level_at(here.x + dy, here.y) >= cliff;
    const bool b_high = level_at(here.x, here.y + dx) >= cliff;
    if (!a_high && b_high) {
      // Not wrapped, so facing 7 becomes 8 here, and callers must accept that value.
      facing = static_cast<std::uint8_t>(facing + 1);
    } else if (a_high && !b_high) {
      // Adding 7 modulo 8 steps back by one without going below zero: 0 becomes 7.
      facing = static_cast<std::uint8_t>((facing + 7) % 8);
    }
  }
  return facing;
}

ResolvedBounceTerrain ResolvedBounceTerrain::for_world(const Simulation& world, const BounceSurfaceServices& surfaces) {
  return ResolvedBounceTerrain(world.resolved_terrain_grid(), surfaces);
}

std::int32_t ResolvedBounceTerrain::ground_height_leptons(const LeptonPoint& point) const {
  const CellFacts cell = facts_at(grid_, point);
  // The whole point is passed along with the slope, since the height on a ramp depends on where in
  // the cell the point lies.
  const auto height = util::lepton::ground_height_with_level_height(
      cell.level, cell.slope_type, point[0], point[1], util::lepton::kLevelHeight, util::lepton::kRampTable);
  if (!height) {
    util::log::warn(kLogTarget, "Bounce ground slope {} outside native comparison domain", cell.slope_type);
    return 0;
  }
  return *height;
}

std::optional<std::int32_t> ResolvedBounceTerrain::selected_fixed_deck_z(const LeptonPoint& point) const {
  if (grid_ == nullptr) return std::nullopt;
  const CellFacts cell = facts_at(grid_, point);
  // The shared off-map cell has no index and therefore no deck.
  if (!cell.index) return std::nullopt;
  return movement::ground_pose::corrected_deck_z(*grid_, *cell.index);
}

bool ResolvedBounceTerrain::has_bounce_surface(const LeptonPoint& point) const {
  const CellFacts cell = facts_at(grid_, point);
  // Without a grid off_map stays true, so the service then judges by the off-map overlay and does
  // not look for buildings.
  return surfaces_.has_bounce_surface(cell.x, cell.y, cell.off_map);
}

std::uint8_t ResolvedBounceTerrain::ramp(const LeptonPoint& point) const { return facts_at(grid_, point).slope_type; }

std::int32_t ResolvedBounceTerrain::cell_height_level(const LeptonPoint& point) const {
  return facts_at(grid_, point).level;
}

std::optional<std::uint8_t> ResolvedBounceTerrain::cliff_face_direction(const LeptonPoint& from,
                                                                        const LeptonPoint& to) const {
  if (grid_ == nullptr) return std::nullopt;
  return bounce_terrain::cliff_face_direction(*grid_, from, to);
}

bool ResolvedBounceTerrain::is_high_bridge(const LeptonPoint& point) const {
  return (facts_at(grid_, point).flags & kHighBridgeFlag) != 0;
}

bool WorldBounceSurfaces::overlay_bounces(std::uint32_t overlay) const {
  // No overlay reads as index 0xFFFFFFFF, which matches none of the rules.
  if (overlay <= 0xFF && rules_.npatch_plays && rules_.building_types.is_wall_overlay(overlay)) return true;
  // In Onyx form the overlay type's own Wall flag decides, and the fixed list below is not
  // consulted. Missing overlay rules or an index above 255 answer false.
  if (rules_.onyx_form()) {
    if (overlay > 0xFF || !rules_.overlays) return false;
    const auto* flags = rules_.overlays->flags(static_cast<std::uint8_t>(overlay));
    return flags != nullptr && flags->wall;
  }
  return overlay == 2 || overlay == 26 || overlay == 243;
}

bool WorldBounceSurfaces::has_bounce_surface(std::int32_t x, std::int32_t y, bool off_map) const {
  constexpr std::uint32_t kNoOverlay = 0xFFFFFFFF;
  if (off_map) {
    const auto* grid = world_.resolved_terrain_grid();
    // Without a grid there is no shared cell to read, so the no-overlay value is used.
    const auto word = grid != nullptr ? grid->shared_cell_dummy_handle().overlay_word() : std::uint64_t{kNoOverlay};
    // Only the low 32 bits of the word are the overlay index.
    return overlay_bounces(static_cast<std::uint32_t>(word & kNoOverlay));
  }
  // The range check must come before the narrowing below, which would otherwise wrap -1 to 65535
  // and name another cell.
  if (x < 0 || y < 0 || x > 0xFFFF || y > 0xFFFF) return false;
  const auto cx = static_cast<std::uint16_t>(x);
  const auto cy = static_cast<std::uint16_t>(y);
  if (const auto building =
          world_.substrate.occupancy.first_building_on_layer(cx, cy, movement::locomotor::MovementLayer::Ground)) {
    const game_entity::GameEntity* e = world_.substrate.store.get(*building);
    const auto* type = e != nullptr ? world_reads::type_named(world_, rules_, *e) : nullptr;
    // A building of unknown type, or a 1x1 that undeploys, does not settle the answer; the cell's
    // overlay is tested next.
    if (type != nullptr && !type->is_1x1_with_undeploy()) return true;
  }
  const auto* overlays = world_.overlay_grid();
  if (overlays == nullptr || cx >= overlays->width || cy >= overlays->height) return false;
  // Cells are stored row by row: on a grid 100 wide, cell (5, 2) is entry 205.
  const auto& id = overlays->cells[std::size_t{cy} * overlays->width + cx].overlay_id;
  return overlay_bounces(id ? std::uint32_t{*id} : kNoOverlay);
}

}  // namespace sim::world::bounce_terrain
