// Crush and infantry sub-locations.

#include "sim/movement/bump_crush.h"

#include <array>

#include "map/resolved_terrain/grid.h"
#include "map/resolved_terrain/native_cell_query.h"
#include "sim/entity_store.h"
#include "sim/game_entity.h"
#include "sim/occupancy/occupancy_grid.h"
#include "sim/rng/sim_rng.h"
#include "util/native_x87/sqrt_approx.h"

namespace sim::movement::bump_crush {
namespace {

using game_entity::GameEntity;
using locomotor::MovementLayer;
using map::entities::EntityCategory;

constexpr std::int64_t kCrushRadiusSquared = 128 * 128;
constexpr std::int32_t kSpotCentreRadius = 60;
constexpr std::int32_t kLevelLeptons = 104;
constexpr std::int32_t kDeckRiseLeptons = 416;
constexpr std::uint32_t kBridgeFlag = 0x100;

using Order = std::array<std::uint8_t, 4>;
constexpr std::array<Order, 4> kRandomOrders = {{{1, 2, 3, 4}, {2, 3, 4, 1}, {3, 4, 1, 2}, {4, 1, 2, 3}}};

Order preferred_order(std::uint8_t spot) {
  switch (spot) {
    case 2:
      return {0, 1, 4, 3};
    case 3:
      return {0, 1, 4, 2};
    default:
      return {0, 2, 3, 1};
  }
}

}  // namespace

CrushTarget CrushTarget::from_entity(const GameEntity& object,
                                     const world::world_spawn::construction::MoverFacts& facts, std::int32_t frame,
                                     const CrushHost& host) {
  CrushTarget target;
  target.owner = object.owner;
  target.category = object.category;
  target.crushable = object.seldom->crushable_facts.crushable;
  // Any non-zero immunity value counts.
  target.immune = object.seldom->native_crush_immunity.value != 0;
  target.omni_crush_resistant = facts.omni_crush_resistant;
  target.invulnerable = host.invulnerable(object, frame);
  return target;
}

bool crushes(std::uint64_t victim, const entity_store::EntityStore& store, std::uint64_t crusher, const CrushHost& host,
             std::int32_t crush_x, std::int32_t crush_y, bool regular_crusher, std::uint64_t options) {
  const bool omni = (options & 1) != 0;
  if (victim == crusher || (!regular_crusher && !omni)) return false;
  const GameEntity* v = store.get(victim);
  const GameEntity* c = store.get(crusher);
  const auto hot = store.hot_of(victim);
  if (v == nullptr || c == nullptr || !hot) return false;
  const auto at = ground_pose::position_world_xy(v->position);
  const std::int64_t dx = std::int64_t{at.x} - crush_x;
  const std::int64_t dy = std::int64_t{at.y} - crush_y;
  if (dx * dx + dy * dy >= kCrushRadiusSquared) return false;

  const auto frame = static_cast<std::int32_t>(static_cast<std::uint32_t>(options >> 32));
  const CrushTarget target = CrushTarget::from_entity(*v, hot->mover_facts, frame, host);
  if (target.owner == c->owner) return false;
  if (omni) {
    const bool weak = target.category != EntityCategory::Structure && !target.omni_crush_resistant;
    if (!weak && !(target.crushable && !target.immune)) return false;
  } else if (!target.crushable || target.immune) {
    return false;
  }
  if (host.is_allied(target.owner, c->owner) || target.invulnerable) return false;
  return !v->is_falling_down();
}

std::uint8_t preferred_spot(std::int32_t x, std::int32_t y) {
  const std::int32_t ox = x & 0xFF;
  const std::int32_t oy = y & 0xFF;
  if (util::native_x87::sqrt_approx_length(std::array{ox - 128, oy - 128}) < kSpotCentreRadius) return 0;
  const bool right = ox > 128;
  const bool low = oy > 128;
  if (right && low) return 4;
  if (low) return 3;
  return right ? 2 : 0;
}

Placement place_infantry_in_native_cell(PlacementWorld& world, occupancy::RawCell cell, bool bridge_layer,
                                        std::int32_t arrival_x, std::int32_t arrival_y, bool preferred_only) {
  const std::uint8_t preferred = preferred_spot(arrival_x, arrival_y);
  if (preferred_only) return Placement{true, preferred};
  const std::uint8_t ground = world.raw.occupant_at(cell, MovementLayer::Ground).bits;
  const std::uint8_t layer = bridge_layer ? world.raw.occupant_at(cell, MovementLayer::Bridge).bits : ground;

  bool structure_blocks = (ground & kStructureBit) != 0;
  if (structure_blocks && (layer & kVehicleBit) == 0 && !cell.dummy) {
    const auto gate = world.occupancy.first_building_on_layer(cell.x, cell.y, MovementLayer::Ground);
    if (gate && world.host.is_open_gate(*gate)) structure_blocks = false;
  }
  if ((layer & kVehicleBit) != 0 || structure_blocks) return Placement{false, preferred};

  Order order;
  if (preferred == 0) {
    order = kRandomOrders[static_cast<std::size_t>(world.rng.next_range_i32_inclusive(0, 3))];
  } else {
    if ((layer & (1u << preferred)) == 0) return Placement{true, preferred};
    order = preferred_order(preferred);
  }
  // Spots 0 and 1 are passed over untested.
  for (const std::uint8_t spot : order) {
    if (spot >= 2 && (layer & (1u << spot)) == 0) return Placement{true, spot};
  }
  return Placement{false, order.back()};
}

std::pair<std::uint8_t, std::uint8_t> pick_infantry_sublocation(
    const map::resolved_terrain::grid::ResolvedTerrainGrid* terrain, PlacementWorld& world, std::int32_t x,
    std::int32_t y, std::int32_t z) {
  occupancy::RawCell cell =
      occupancy::RawCell::at(static_cast<std::uint16_t>(x / 256), static_cast<std::uint16_t>(y / 256));
  bool bridge = false;
  if (terrain != nullptr) {
    const auto query = map::resolved_terrain::native_cell::NativeCellQuery::canonical(*terrain);
    const auto identity = query.lookup_world(x, y);
    if (identity.is_dummy()) {
      cell = occupancy::RawCell::off_map();
    } else {
      const auto [cx, cy] = query.coord(identity);
      cell = occupancy::RawCell::at(static_cast<std::uint16_t>(cx), static_cast<std::uint16_t>(cy));
    }
    const auto level = static_cast<std::int8_t>(query.ground_fields(identity) & 0xFF);
    bridge = (query.flags(identity) & kBridgeFlag) != 0 && z >= level * kLevelLeptons + kDeckRiseLeptons;
  }
  const Placement placed = place_infantry_in_native_cell(world, cell, bridge, x, y, false);
  if (!placed.found) return {placed.spot, kNoSpotLayer};
  return {placed.spot, bridge ? std::uint8_t{1} : std::uint8_t{0}};
}

}  // namespace sim::movement::bump_crush
