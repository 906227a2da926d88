/*
 * Collects the objects a warhead's cell spread reaches around an impact point. One pass goes over
 * the occupants of the cells in the spread's rings, a second over mobile objects in the air, which
 * the cells may not list. Both feed the same exact distance test, and the hits are then sorted by
 * native id and stripped of duplicates. The result therefore does not depend on which pass found
 * an object first.
 */
#include "sim/combat/onyx_cell_spread.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <optional>
#include <utility>

#include "map/resolved_terrain/native_cell_query.h"
#include "rules/object_type.h"
#include "sim/combat/fire_error_world.h"
#include "sim/combat/in_range.h"
#include "sim/entity_store/entity_store.h"
#include "sim/game_entity/emp_receiver.h"
#include "sim/game_entity/game_entity.h"
#include "sim/game_entity/motion/entity_pose.h"
#include "sim/game_entity/motion/ground_pose.h"
#include "sim/locomotion/air_movement.h"
#include "sim/occupancy/occupancy_grid.h"
#include "sim/world/simulation.h"

namespace sim::combat::onyx_cell_spread {

namespace {

using map::resolved_terrain::native_cell::NativeCellQuery;
using movement::locomotor::MovementLayer;

constexpr std::uint32_t kBridgeFlag = 0x100;

// The cell the walk reads at (x, y) and its layer; none for a cell it skips.
std::optional<std::pair<std::pair<std::uint16_t, std::uint16_t>, MovementLayer>> walked_cell(
    const NativeCellQuery* query, std::int32_t x, std::int32_t y) {
  // Checked before the casts, which would otherwise wrap a far coordinate back onto a real cell.
  if (x < INT16_MIN || x > INT16_MAX || y < INT16_MIN || y > INT16_MAX) return std::nullopt;
  const auto sx = static_cast<std::int16_t>(x);
  const auto sy = static_cast<std::int16_t>(y);
  if (query == nullptr) {
    // Without a grid there are no bounds or bridges to ask about, so just negative cells are
    // skipped and everything is on the ground layer.
    if (sx < 0 || sy < 0) return std::nullopt;
    return std::pair{std::pair{static_cast<std::uint16_t>(sx), static_cast<std::uint16_t>(sy)}, MovementLayer::Ground};
  }
  const auto& grid = query->terrain();
  const auto index = grid.native_fixed_cell_index(sx, sy);
  if (!index) return std::nullopt;
  const auto [cx, cy] = grid.native_cell_coord(map::cell_grid::NativeCellIdentity::real(*index));
  if (cx < 0 || cy < 0) return std::nullopt;
  const bool bridge = (grid.native_cell_flags(map::cell_grid::NativeCellIdentity::real(*index)) & kBridgeFlag) != 0;
  // One layer per cell: where the bridge flag is set the walk sees what stands on the bridge and
  // passes over what is beneath it.
  return std::pair{std::pair{static_cast<std::uint16_t>(cx), static_cast<std::uint16_t>(cy)},
                   bridge ? MovementLayer::Bridge : MovementLayer::Ground};
}

// Widens before subtracting so that distant coordinates cannot overflow. Callers compare with a
// squared range, which spares the square root.
double squared_distance(const in_range::Coord& a, const combat_aoe::DetonationPoint& b) {
  const double dx = static_cast<double>(std::int64_t{a.x} - b.x);
  const double dy = static_cast<double>(std::int64_t{a.y} - b.y);
  const double dz = static_cast<double>(std::int64_t{a.z} - b.z);
  return dx * dx + dy * dy + dz * dz;
}

}  // namespace

// An object listed in several cells is visited once for each of them, so the visitor has to cope
// with repeats.
void onyx_cell_spread_technos(const occupancy::OccupancyGrid& occupancy, const NativeCellQuery* query, std::int32_t cx,
                              std::int32_t cy, std::uint32_t rings, const std::function<void(std::uint64_t)>& visit) {
  game_entity::emp::receiver::for_each_spread_cell(cx, cy, rings, [&](std::int32_t x, std::int32_t y) {
    const auto cell = walked_cell(query, x, y);
    if (!cell) return;
    const occupancy::CellOccupancy* occupants = occupancy.get(cell->first.first, cell->first.second);
    if (occupants == nullptr) return;
    for (const occupancy::CellOccupant& occupant : occupants->occupants()) {
      if (occupant.layer == cell->second) visit(occupant.entity_id);
    }
  });
}

std::vector<std::uint64_t> onyx_cell_spread_items(const world::Simulation& world, const rules::ruleset::RuleSet& rules,
                                                  const combat_aoe::DetonationPoint& point,
                                                  util::native_x87::NativeF64Bits spread) {
  const double s = std::bit_cast<double>(spread.bits());
  // Cells to leptons: a spread of 1.5 reaches 384.
  const double range = s * 256.0;
  // A negative or non-finite range accepts nothing: no walk.
  if (!(range >= 0.0) || !std::isfinite(range)) return {};
  const auto* grid = world.resolved_terrain_grid();
  // Stays empty without a grid, and q is then null; q points into this local, so it must not
  // outlive the function.
  std::optional<NativeCellQuery> query;
  if (grid != nullptr) query.emplace(NativeCellQuery::canonical(*grid));
  const NativeCellQuery* q = query ? &*query : nullptr;
  const entity_store::EntityStore& store = world.substrate.store;

  std::vector<std::pair<std::int32_t, std::uint64_t>> found;
  const auto consider = [&](std::uint64_t id) {
    const game_entity::GameEntity* e = store.get(id);
    if (e == nullptr) return;
    if (e->category == entity_store::EntityCategory::Structure) {
      const auto* type = fire_error_world::type_of(world, rules, *e);
      // Only structures are dropped for being invisible in game, and one whose type does not
      // resolve is kept.
      if (type != nullptr && type->behaviour.invisible_in_game) return;
    }
    const in_range::Coord at = in_range::entity_center(world, rules, *e);
    double reach = range;
    if (e->category == entity_store::EntityCategory::Aircraft &&
        locomotion::air_movement::is_high_flying(*e, q, &rules, world.interner)) {
      // High-flying aircraft are reached at twice the distance: a spread of 1.5 gives 768 leptons
      // instead of 384. Distance is measured to the entity's centre, and a hit exactly at the
      // limit counts.
      reach = (s + s) * 256.0;
    }
    if (reach >= 0.0 && squared_distance(at, point) <= reach * reach) {
      found.emplace_back(e->seldom->native_unique_id, id);
    }
  };

  const auto rings = static_cast<std::uint32_t>(game_entity::emp::receiver::spread_ring_count(spread));
  // Lepton to cell divides toward zero.
  onyx_cell_spread_technos(world.substrate.occupancy, q, point.x / 256, point.y / 256, rings, consider);

  // Looks for airborne objects regardless of the cell they are over. This first filter uses the
  // object's position and the plain range, not the doubled one, so at spread 1.5 an aircraft 500
  // leptons away is not added by this pass.
  for (const std::uint64_t id : store.columns().mobile_ids) {
    const game_entity::GameEntity* e = store.get(id);
    if (e == nullptr) continue;
    const auto facts = movement::entity_pose::pose_facts(*e);
    const auto xy = movement::ground_pose::position_world_xy(e->position);
    const in_range::Coord rough{xy.x, xy.y, movement::ground_pose::object_world_z_leptons(facts, grid)};
    if (squared_distance(rough, point) > range * range) continue;
    // Objects on the ground are left to the cell walk.
    if (locomotion::air_movement::current_fly_height(*e, q) < 1) continue;
    consider(id);
  }

  // Sorting puts repeats from several cells or from both passes side by side, where the loop below
  // can drop them. It also fixes the order in which the caller receives the objects.
  std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::uint64_t> ids;
  ids.reserve(found.size());
  for (std::size_t i = 0; i < found.size(); ++i) {
    // Repeats are recognised by native id, not entity id, so two objects sharing one would be
    // reduced to the first found.
    if (i > 0 && found[i].first == found[i - 1].first) continue;
    ids.push_back(found[i].second);
  }
  return ids;
}

}  // namespace sim::combat::onyx_cell_spread
