// The walk-or-fly decision of jumpjet infantry.

#include "sim/movement/infantry_jumpjet_destination.h"

#include <cstdlib>

#include "map/resolved_terrain/native_cell_query.h"
#include "sim/entity_store/entity_store.h"
#include "sim/game_entity/game_entity.h"

namespace sim::movement::infantry_jumpjet_destination {
namespace {

using game_entity::GameEntity;
using map::resolved_terrain::native_cell::NativeCellQuery;
using rules::locomotor_type::LocomotorKind;

// The flag bit that marks a bridge cell, tested on the flags of the looked-up cell.
constexpr std::uint32_t kBridgeFlag = 0x100;

// Turns a world point into its cell's coordinates plus the bridge bit, so both ends of a trip are
// compared as cells.
DecisionCell coord_cell(const NativeCellQuery& query, const DriveCoord& at) {
  const auto identity = query.lookup_world(at.x, at.y);
  const auto [x, y] = query.coord(identity);
  return {x, y, (query.flags(identity) & kBridgeFlag) != 0};
}

// Whether the trip is flown.
util::Result<bool> decide_flight(JumpjetInfantryWorld& world, std::uint64_t id, const NavTargetRef& target,
                                 bool on_bridge) {
  if (world.terrain == nullptr) return util::fail("JumpJet walk decision needs map cells");
  const auto query = NativeCellQuery::canonical(*world.terrain);
  const auto there = world.host.target_coordinates(target);
  if (!there) return util::fail("JumpJet infantry destination has no coordinates");
  const auto here = world.host.foot_navigation_coordinate(id);
  if (!here) return std::unexpected(here.error());
  const DecisionCell from = coord_cell(query, *here);
  const DecisionCell to = coord_cell(query, *there);

  // An infantry already in the air keeps flying, and this answer needs no playfield, map size or
  // zone data.
  if (world.host.current_fly_height(id) > 0) return true;
  if (world.host.owner_is_human(id) && query.is_near_tube_northwest(query.lookup(from.x, from.y))) return false;

  if (!world.host.has_playfield_bounds()) return util::fail("JumpJet walk decision needs playfield bounds");
  if (!world.host.has_map_size()) return util::fail("JumpJet walk decision needs map size");
  if (!world.host.has_zone_grid()) return util::fail("JumpJet walk decision needs movement zones");
  // An empty result means the zone question could not be answered and is an error; a false answer
  // means no way on foot, so the trip is flown.
  const auto reachable = world.host.infantry_can_reach(from, to, on_bridge);
  if (!reachable) return util::fail("JumpJet walk decision needs native Infantry zone");
  if (!*reachable) return true;

  // The longer of the two axis distances counts: from (10,10) to (13,18) gives 8. Distances from
  // kWalkDistance to kFlyDistance, both included, are left to the checks below.
  const std::int32_t d = std::max(std::abs(std::int32_t{from.x} - to.x), std::abs(std::int32_t{from.y} - to.y));
  if (d < kWalkDistance) return false;
  if (d > kFlyDistance) return true;
  if (!world.host.cell_in_playfield(from) || !world.host.cell_in_playfield(to)) return true;
  const auto cost = world.host.estimate_zone_cost(from, to, on_bridge);
  if (!cost) return std::unexpected(cost.error());
  // A cost equal to kWalkZoneCost still walks.
  return *cost > kWalkZoneCost;
}

}  // namespace

// Returns the destination to use now, after switching the locomotor where the decision asks for
// it. An empty optional is a success with no destination, distinct from an error.
util::Result<std::optional<NavTargetRef>> prepare_jumpjet_infantry_destination(JumpjetInfantryWorld& world,
                                                                               std::uint64_t id,
                                                                               const NavTargetRef& target,
                                                                               bool force_flight) {
  const GameEntity* e = world.store.get(id);
  if (e == nullptr) return util::fail("missing infantry");
  if (!e->locomotor) return util::fail("missing infantry locomotor");
  // Read once at entry, so the tests below do not depend on what the host calls change on the
  // object.
  const LocomotorKind kind = e->locomotor->kind;
  const bool stashed = e->locomotor->piggyback.has_value();
  const bool on_bridge = e->on_bridge.value;

  if (world.host.is_moving(id)) {
    if (kind != LocomotorKind::Walk) return std::optional<NavTargetRef>(target);
    // A moving walker does not get the new target directly: it goes to the front of the nav list,
    // and the cell the walker is in becomes the destination, or none if that is a bridge cell.
    world.host.prepend_nav_list(id, target);
    const auto here = world.host.foot_navigation_coordinate(id);
    if (!here) return std::unexpected(here.error());
    if (world.terrain == nullptr) return util::fail("JumpJet walk decision needs map cells");
    const DecisionCell cell = coord_cell(NativeCellQuery::canonical(*world.terrain), *here);
    if (cell.bridge) return std::optional<NavTargetRef>();
    return std::optional<NavTargetRef>(
        NavTargetRef::cell(static_cast<std::uint16_t>(cell.x), static_cast<std::uint16_t>(cell.y)));
  }
  if (force_flight) {
    if (kind != LocomotorKind::Jumpjet) world.host.try_end_piggyback(id);
    return std::optional<NavTargetRef>(target);
  }
  // With no Jumpjet active and no piggyback there is nothing to switch between, so the target
  // passes through without a decision.
  if (kind != LocomotorKind::Jumpjet && !stashed) return std::optional<NavTargetRef>(target);

  const auto fly = decide_flight(world, id, target, on_bridge);
  if (!fly) return std::unexpected(fly.error());
  if (kind == LocomotorKind::Jumpjet && !*fly) {
    world.host.try_end_piggyback(id);
    // Looked up again for writing after the host call. The earlier piggyback is ended first, then
    // Walk begins as the new one from the current frame.
    GameEntity* walker = world.store.get_mut(id);
    if (walker == nullptr || !walker->locomotor) return util::fail("missing JumpJet infantry");
    walker->locomotor->begin_piggyback(LocomotorKind::Walk, world.frame);
  } else if (kind != LocomotorKind::Jumpjet && *fly) {
    // Flight is wanted while another locomotor is active over a stashed one, so ending the
    // piggyback is the whole switch. When the active kind already suits the decision, neither
    // branch runs.
    world.host.try_end_piggyback(id);
  }
  return std::optional<NavTargetRef>(target);
}

}  // namespace sim::movement::infantry_jumpjet_destination
