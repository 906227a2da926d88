/*
 * Converts between cell positions and world leptons, and finds the height of the ground or bridge
 * deck at a point. On a bridge the corrected deck height is preferred to the ground and is
 * complete in itself; failing that, the ground height is taken and the deck rise added. An
 * unsupported ramp travels as the error inside `GroundHeight` until a caller falls back to a
 * stored level or keeps the old height. `set_height` samples at the position's own x and y, so
 * those have to be set before it is called.
 */
#include "sim/game_entity/motion/ground_pose.h"

#include <fmt/format.h>

#include "map/cell_grid.h"
#include "map/resolved_terrain/grid.h"
#include "map/resolved_terrain/native_cell_query.h"
#include "sim/pathfinding/core.h"
#include "util/lepton.h"
#include "util/log.h"

namespace sim::movement::ground_pose {

namespace {

using map::cell_grid::NativeCellIdentity;
using map::entities::EntityCategory;

constexpr std::string_view kLogTarget = "tilmark_core::sim::movement::ground_pose";
constexpr std::int32_t kFastPathSide = 1024;

std::uint32_t wrapping_mul(std::uint32_t a, std::uint32_t b) { return a * b; }

// The integer part of a 16.16 offset, shifted arithmetically.
std::int32_t offset_leptons(FixedI32 offset) { return offset.bits >> 16; }

// The cell of a lepton value clamped to 0 to 65535 and the 16.16 offset
// left over, wrapping.
std::pair<std::uint16_t, FixedI32> split_axis(std::int32_t leptons) {
  const std::int32_t cell = std::clamp(util::lepton::lepton_to_cell(leptons), 0, 65535);
  // One cell is 256 leptons, or 16777216 in 16.16. With 1000 leptons and cell 3 the offset is 232;
  // −100 leptons clamps to cell 0 and keeps offset −100, so `position_world_xy` still gives −100
  // back.
  const std::uint32_t bits = wrapping_mul(static_cast<std::uint32_t>(leptons), 65536u) -
                             wrapping_mul(static_cast<std::uint32_t>(cell), 16777216u);
  return {static_cast<std::uint16_t>(cell), FixedI32{static_cast<std::int32_t>(bits)}};
}

GroundHeight slope_height(std::int8_t level, std::uint8_t ramp, WorldXy xy, bool native_query) {
  auto height =
      util::lepton::ground_height_with_level_height(level, ramp, xy.x, xy.y, kLevelLeptons, util::lepton::kRampTable);
  if (!height) return std::unexpected(GroundSlopeError{height.error().ramp, native_query});
  return *height;
}

// The byte holds a signed level: 255 counts as −1, one level below zero.
std::int32_t level_leptons(std::uint8_t z) { return std::int32_t{static_cast<std::int8_t>(z)} * kLevelLeptons; }

// Empty for both no cell and no deck, so callers treat the two alike and fall back to the ground.
std::optional<std::int32_t> deck_over(const ResolvedTerrainGrid& grid, WorldXy xy) {
  const auto cell = pose_cell_index(grid, xy);
  if (!cell) return std::nullopt;
  return corrected_deck_z(grid, *cell);
}

}  // namespace

std::string GroundSlopeError::message() const {
  const std::string error = fmt::format("UnsupportedGroundSlope({})", ramp);
  return native_query ? "native ground query: " + error : error;
}

void Position::put_world_xy(WorldXy xy) {
  std::tie(rx, sub_x) = split_axis(xy.x);
  std::tie(ry, sub_y) = split_axis(xy.y);
}

// Leaves the level `z` untouched; the height readers here take `exact_z_leptons` first.
void Position::put_location(WorldCoord coord) {
  put_world_xy({coord.x, coord.y});
  exact_z_leptons = coord.z;
}

Position Position::at_location_with_level(WorldCoord coord) {
  put_location(coord);
  // Division truncates toward zero, so a height less than one level below 0 still gives level 0.
  // Level −1 is stored as 255, which `level_leptons` reads back.
  z = static_cast<std::uint8_t>(static_cast<std::uint32_t>(coord.z / kLevelLeptons));
  return *this;
}

void Position::set_height(bool on_bridge, std::int32_t offset, const ResolvedTerrainGrid* grid,
                          const PathGrid* path_grid) {
  const WorldXy xy = position_world_xy(*this);
  if (on_bridge && grid != nullptr) {
    if (const auto deck = deck_over(*grid, xy)) {
      exact_z_leptons = *deck + offset;
      return;
    }
  }
  // Without any source the ground counts as height 0.
  const auto ground = ground_at(xy, grid, path_grid).value_or(GroundHeight(0));
  // An unsupported ramp gives no height here, and the old `exact_z_leptons` is kept. The rise is
  // added just on this path, since a deck height already contains it.
  if (const auto height = supported_ground(ground, xy)) {
    exact_z_leptons = *height + offset + (on_bridge ? kDeckRiseLeptons : 0);
  }
}

WorldXy position_world_xy(const Position& position) {
  return {std::int32_t{position.rx} * 256 + offset_leptons(position.sub_x),
          std::int32_t{position.ry} * 256 + offset_leptons(position.sub_y)};
}

WorldCoord position_world_coord(const Position& position) {
  const WorldXy xy = position_world_xy(position);
  return {xy.x, xy.y, position.exact_z_leptons.value_or(level_leptons(position.z))};
}

WorldXy object_center_xy(const PoseFacts& object) {
  WorldXy xy = position_world_xy(object.position);
  if (object.category == EntityCategory::Structure) {
    // A foundation 3 cells wide moves the centre by 3 * 128 − 128 = 256 leptons, one cell; a width
    // of 1 moves it by 0.
    xy.x += std::int32_t{object.foundation_width} * 128 - 128;
    xy.y += std::int32_t{object.foundation_height} * 128 - 128;
  }
  return xy;
}

WorldCoord object_location(const PoseFacts& object, const ResolvedTerrainGrid* terrain) {
  const WorldXy xy = position_world_xy(object.position);
  return {xy.x, xy.y, object_world_z_leptons(object, terrain)};
}

WorldCoord object_get_coords(const PoseFacts& object, const ResolvedTerrainGrid* terrain) {
  const WorldXy xy = object_center_xy(object);
  // The height is still sampled at the object's position, not at the centre.
  return {xy.x, xy.y, object_world_z_leptons(object, terrain)};
}

std::int32_t object_world_z_leptons(const PoseFacts& object, const ResolvedTerrainGrid* terrain) {
  const Position& position = object.position;
  if (position.exact_z_leptons) return *position.exact_z_leptons;
  if (terrain == nullptr) return level_leptons(position.z);
  const WorldXy xy = position_world_xy(position);
  if (object.on_bridge) {
    if (const auto deck = deck_over(*terrain, xy)) return *deck;
  }
  if (const auto index = terrain->index(position.rx, position.ry)) {
    const auto hot = terrain->cells.hot_cell(*index);
    // An unsupported ramp is not logged here; like a cell outside the grid, it falls through to
    // the stored level.
    if (const auto height = slope_height(static_cast<std::int8_t>(hot.level), hot.slope_type, xy, true)) {
      return *height + (object.on_bridge ? kDeckRiseLeptons : 0);
    }
  }
  return level_leptons(position.z);
}

GroundHeight query_ground_height(const NativeCellQuery& query, WorldXy xy) {
  const NativeCellIdentity cell = query.lookup_world(xy.x, xy.y);
  if (const auto index = cell.real_index()) {
    const auto hot = query.terrain().cells.hot_cell(static_cast<std::size_t>(*index));
    return slope_height(static_cast<std::int8_t>(hot.level), hot.slope_type, xy, true);
  }
  // Off the real cells the dummy cell supplies level and ramp, so such a point is still answered.
  const auto snapshot = query.dummy().snapshot();
  return slope_height(snapshot.level, snapshot.slope_type, xy, true);
}

GroundHeight query_surface_z(const NativeCellQuery& query, WorldXy xy, bool on_bridge) {
  if (on_bridge) {
    if (const auto index = query.lookup_world(xy.x, xy.y).real_index()) {
      if (const auto deck = corrected_deck_z(query.terrain(), static_cast<std::size_t>(*index))) return *deck;
    }
  }
  const auto ground = query_ground_height(query, xy);
  if (!ground) return ground;
  return *ground + (on_bridge ? kDeckRiseLeptons : 0);
}

NativeCellIdentity query_object_cell(const NativeCellQuery& query, WorldXy xy) {
  return query.lookup_world(xy.x, xy.y);
}

// Answers in levels, not leptons, and ignores the ramp. On a bridge without a corrected deck,
// level 2 gives 2 + 4 = 6.
std::int32_t query_object_cell_height(const NativeCellQuery& query, WorldXy xy, bool on_bridge) {
  const NativeCellIdentity cell = query.lookup_world(xy.x, xy.y);
  std::int32_t level = 0;
  if (const auto index = cell.real_index()) {
    const auto i = static_cast<std::size_t>(*index);
    if (on_bridge) {
      if (const auto deck = query.terrain().corrected_high_bridge_deck_at(i)) return *deck;
    }
    level = static_cast<std::int8_t>(query.terrain().cells.hot_cell(i).level);
  } else {
    level = query.dummy().snapshot().level;
  }
  return level + (on_bridge ? 4 : 0);
}

// `fallback` is a height in leptons without the deck rise: it is used, with the rise added, when
// the cell is not real or has no corrected deck.
std::int32_t deck_surface_z(const NativeCellQuery& query, NativeCellIdentity cell, std::int32_t fallback) {
  if (const auto index = cell.real_index()) {
    if (const auto deck = corrected_deck_z(query.terrain(), static_cast<std::size_t>(*index))) return *deck;
  }
  return fallback + kDeckRiseLeptons;
}

std::optional<std::int32_t> corrected_deck_z(const ResolvedTerrainGrid& grid, std::size_t cell) {
  const auto level = grid.corrected_high_bridge_deck_at(cell);
  if (!level) return std::nullopt;
  return std::int32_t{*level} * kLevelLeptons;
}

std::optional<std::size_t> pose_cell_index(const ResolvedTerrainGrid& grid, WorldXy xy) {
  // Truncating division puts −255 to 255 in coordinate 0; the cast to 16 bits then wraps large
  // values.
  const auto x = static_cast<std::int16_t>(static_cast<std::uint32_t>(xy.x / 256));
  const auto y = static_cast<std::int16_t>(static_cast<std::uint32_t>(xy.y / 256));
  std::uint64_t index = 0;
  // Inside a grid of at most 1024 cells a side the index is direct: (700, 300) in width 100 is x
  // 2, y 1, index 102. Other coordinates are folded first and have to be bounds-checked again.
  if (x >= 0 && y >= 0 && x < grid.width && y < grid.height && grid.width <= kFastPathSide &&
      grid.height <= kFastPathSide) {
    index = std::uint64_t(y) * grid.width + std::uint64_t(x);
  } else {
    const auto folded = grid.cell_grid().canonical_coord(x, y);
    if (!folded || folded->first >= grid.width || folded->second >= grid.height) return std::nullopt;
    index = std::uint64_t{folded->second} * grid.width + folded->first;
  }
  if (!grid.native_candidate_is_cell(index)) return std::nullopt;
  return static_cast<std::size_t>(index);
}

// An empty result means no source or no cell, while an error inside it means an unsupported ramp.
// The path grid is read just when there is no terrain grid.
std::optional<GroundHeight> ground_at(WorldXy xy, const ResolvedTerrainGrid* grid, const PathGrid* path_grid) {
  if (grid != nullptr) return query_ground_height(NativeCellQuery::canonical(*grid), xy);
  if (path_grid == nullptr) return std::nullopt;
  const auto x = static_cast<std::uint16_t>(static_cast<std::uint32_t>(xy.x / 256));
  const auto y = static_cast<std::uint16_t>(static_cast<std::uint32_t>(xy.y / 256));
  const auto cell = path_grid->cell(x, y);
  if (!cell) return std::nullopt;
  return slope_height(cell->level, cell->slope_type, xy, false);
}

std::optional<std::int32_t> supported_ground(const std::optional<GroundHeight>& ground, WorldXy xy) {
  if (!ground) return std::nullopt;
  // The first star unwraps the optional, the second the height; an error passes on to the warning.
  if (*ground) return **ground;
  util::log::warn(kLogTarget, "ground pose at [{}, {}]: {}; retaining raw Z", xy.x, xy.y, ground->error().message());
  return std::nullopt;
}

std::optional<std::int32_t> ground_surface_z_at(WorldXy xy, bool on_bridge, const ResolvedTerrainGrid* grid,
                                                const PathGrid* path_grid) {
  if (on_bridge && grid != nullptr) {
    if (const auto deck = deck_over(*grid, xy)) return *deck;
  }
  const auto height = supported_ground(ground_at(xy, grid, path_grid), xy);
  // Unlike `set_height`, which takes 0, a missing ground source answers empty here.
  if (!height) return std::nullopt;
  return *height + (on_bridge ? kDeckRiseLeptons : 0);
}

}  // namespace sim::movement::ground_pose
