/*
 * Answers height and bridge questions for flights from the resolved terrain grid, or with fixed
 * values when there is none. The cell coordinates are built from the cell's centre, then ground_z
 * and, for aim points, bridge_at. A slope the ground query cannot handle is a broken invariant,
 * not an answer.
 */
#include "sim/projectile/terrain_view.h"

#include "map/resolved_terrain/grid.h"
#include "map/resolved_terrain/native_cell_query.h"
#include "sim/game_entity/motion/ground_pose.h"
#include "util/panic.h"
#include "util/wrapping.h"

namespace sim::projectile {

namespace {

using map::resolved_terrain::native_cell::NativeCellQuery;
namespace ground_pose = movement::ground_pose;

constexpr std::uint32_t kBridgeFlag = 0x100;

// Cells are 256 units wide: cell 3 has its centre at 896, cell -1 at -128. The wrapping arithmetic
// keeps extreme cells free of signed overflow.
std::int32_t centre(std::int32_t cell) { return util::wrapping::add(util::wrapping::mul(cell, 256), 128); }

}  // namespace

std::int32_t TerrainView::ground_z(const ProjectileCoord& at) const {
  if (grid_ == nullptr) return 0;
  const auto height = ground_pose::query_ground_height(NativeCellQuery::canonical(*grid_), {at.x, at.y});
  if (!height) util::invariant_failed("projectile ground probe requires a supported CellClass slope");
  return *height;
}

std::int32_t TerrainView::surface_z(const ProjectileCoord& at, bool on_bridge) const {
  if (on_bridge && grid_ != nullptr) {
    const auto height = ground_pose::query_surface_z(NativeCellQuery::canonical(*grid_), {at.x, at.y}, true);
    if (!height) util::invariant_failed("projectile surface probe requires a supported CellClass slope");
    return *height;
  }
  const std::int32_t ground = ground_z(at);
  // With a grid, a query on the bridge has returned above, so the 416 is added only to the flat
  // ground and gives 416.
  return on_bridge ? util::wrapping::add(ground, 416) : ground;
}

BridgeFacts TerrainView::bridge_at(std::int32_t x, std::int32_t y) const {
  if (grid_ == nullptr) return {};
  const NativeCellQuery query = NativeCellQuery::canonical(*grid_);
  const auto cell = query.lookup_world(x, y);
  BridgeFacts facts;
  facts.bridge = (query.flags(cell) & kBridgeFlag) != 0;
  // The deck height is looked up by grid index, which only a real cell has. Other flagged cells
  // report a bridge without a corrected deck.
  if (facts.bridge && cell.real_index()) {
    facts.corrected_deck_z = ground_pose::corrected_deck_z(*grid_, static_cast<std::size_t>(*cell.real_index()));
  }
  return facts;
}

ProjectileCoord TerrainView::cell_target_coord(std::int16_t rx, std::int16_t ry) const {
  const ProjectileCoord at{centre(rx), centre(ry), 0};
  const std::int32_t ground = ground_z(at);
  const BridgeFacts bridge = bridge_at(at.x, at.y);
  // An aim at a bridge cell is raised to the deck, while cell_ground_coord stays on the ground
  // below.
  return {at.x, at.y, bridge.bridge ? deck_height(bridge, ground) : ground};
}

ProjectileCoord TerrainView::cell_ground_coord(std::int16_t rx, std::int16_t ry) const {
  const ProjectileCoord at{centre(rx), centre(ry), 0};
  return {at.x, at.y, ground_z(at)};
}

ProjectileCoord TerrainView::dummy_cell_target_coord() const {
  if (grid_ == nullptr) return {centre(-1), centre(-1), 0};
  const NativeCellQuery query = NativeCellQuery::canonical(*grid_);
  // The dummy cell's coordinates come from the query, then take the ordinary cell path.
  const auto [x, y] = query.coord(map::cell_grid::NativeCellIdentity::dummy());
  return cell_target_coord(x, y);
}

ProjectileCoord TerrainView::dummy_cell_ground_coord() const {
  if (grid_ == nullptr) return {centre(-1), centre(-1), 0};
  const NativeCellQuery query = NativeCellQuery::canonical(*grid_);
  const auto [x, y] = query.coord(map::cell_grid::NativeCellIdentity::dummy());
  return cell_ground_coord(x, y);
}

}  // namespace sim::projectile
