// The walk answers to a refused step.

#include "sim/movement/walk_admission.h"

#include <array>

#include "map/resolved_terrain/native_cell_query.h"
#include "rules/object_type.h"
#include "sim/entity_store/entity_store.h"
#include "sim/game_entity/game_entity.h"
#include "sim/game_entity/motion/ground_pose.h"
#include "sim/movement/foot_path_steps.h"
#include "util/native_x87/sqrt_approx.h"
#include "util/wrapping.h"

namespace sim::movement::walk_admission {
namespace {

using game_entity::GameEntity;
using locomotion::runtime_payload::WalkRuntime;
using map::resolved_terrain::native_cell::NativeCellQuery;
using rules::locomotor_type::LocomotorKind;

constexpr std::int32_t kLevelLeptons = ground_pose::kLevelLeptons;
// A walker this many levels or more from the cell's ground is on its deck.
constexpr std::int32_t kBridgeLevelGap = 3;
// A short path of this many steps or fewer.
constexpr std::size_t kShortPathSteps = 3;

bool is_walker(const GameEntity& e) {
  return e.locomotor && (e.locomotor->kind == LocomotorKind::Walk || e.locomotor->kind == LocomotorKind::Mech);
}

// The walk destination, or (0, 0, 0).
DriveCoord walk_destination(const GameEntity& e) {
  // The origin stands for no destination, so the distance test in walk_scatter_or_stop still runs
  // and measures from the walker to (0, 0, 0).
  if (!is_walker(e)) return {};
  const auto* walk = e.locomotor->runtime_payload.get_if<WalkRuntime>();
  return walk != nullptr && walk->destination ? *walk->destination : DriveCoord{};
}

// Drops the head, stops the locomotor, zeroes the speed, nulls the destination and clears the
// path, in that order. An error ends the sequence where it stands; the steps already done are not
// undone.
util::Result<void> stop_short(WalkAdmissionWorld& world, std::uint64_t walker) {
  GameEntity* e = world.store.get_mut(walker);
  if (e == nullptr) return util::fail("retired Walk code6 owner");
  if (is_walker(*e)) {
    if (auto* walk = e->locomotor->runtime_payload.get_if<WalkRuntime>()) walk->head.reset();
  }
  // Taken before the stop, since only the growth of the list tells whether the stop queued
  // anything. If it goes from 4 to 5, the null destination is appended behind the new entry; if it
  // stays at 4, it is assigned directly.
  const std::size_t before = world.host.follow_up_count();
  if (auto stopped = world.host.walk_stop_moving(walker); !stopped) return stopped;
  // The stop may change the store, so the entity is fetched again and the earlier pointer is not
  // used past this point.
  e = world.store.get_mut(walker);
  if (e == nullptr) return util::fail("Walk code6 owner retired during its callback");
  e->foot_speed.set_speed_fraction(0);
  if (world.host.follow_up_count() > before) {
    world.host.append_null_destination(walker);
  } else {
    world.host.assign_null_destination(walker);
  }
  return world.host.clear_walk_admission_path(walker);
}

util::Result<void> scatter_blocked(WalkAdmissionWorld& world, BlockedCell cell, const GameEntity& walker) {
  if (world.terrain == nullptr) return util::fail("Walk scatter requires map cells");
  const auto query = NativeCellQuery::canonical(*world.terrain);
  const NativeCellIdentity identity = query.lookup(cell.x, cell.y);
  const std::int32_t height = ground_pose::position_world_coord(walker.position).z;
  // Whole levels, with the division rounding toward zero.
  const std::int32_t walker_level = height / kLevelLeptons;
  // The low byte is read as signed, so 0xFF is level -1 and not 255.
  const auto cell_level = static_cast<std::int8_t>(query.ground_fields(identity) & 0xFF);
  const std::int32_t gap = walker_level - cell_level;
  // The gap counts in both directions, but only in a cell with the bridge flag. Over ground level
  // 2, a walker at level 5 has a gap of 3 and scatters the deck; at level 4 the gap is 2 and the
  // ground objects scatter.
  const bool bridge_layer =
      (query.flags(identity) & kBridgeFlag) != 0 && (gap >= kBridgeLevelGap || gap <= -kBridgeLevelGap);
  const auto [x, y] = query.coord(identity);
  // A cell that reports a negative coordinate scatters nothing, and the answer still counts as a
  // success.
  if (x >= 0 && y >= 0) world.host.scatter_cell_objects(identity, bridge_layer, kScatterOptions);
  return {};
}

}  // namespace

util::Result<NativeCellIdentity> walk_lookup_cell(const map::resolved_terrain::grid::ResolvedTerrainGrid* terrain,
                                                  std::int16_t x, std::int16_t y) {
  if (terrain == nullptr) return util::fail("Walk response requires map cells");
  return NativeCellQuery::canonical(*terrain).lookup(x, y);
}

util::Result<void> walk_scatter_or_stop(WalkAdmissionWorld& world, BlockedCell cell, std::uint64_t walker) {
  const GameEntity* e = world.store.get(walker);
  if (e == nullptr) return util::fail("retired Walk code6 owner");
  const auto here = ground_pose::position_world_coord(e->position);
  const DriveCoord destination = walk_destination(*e);
  // The length covers height as well as the plane, so a walker directly above or below its
  // destination is not at distance zero.
  const std::int32_t distance = util::native_x87::sqrt_approx_length(std::array<std::int32_t, 3>{
      util::wrapping::sub(destination.x, here.x), util::wrapping::sub(destination.y, here.y),
      util::wrapping::sub(destination.z, here.z)});
  // The comparison is strict: with the default of 640, a distance of 639 may stop and 640
  // scatters. The host is asked about radio contact and the stop band only once the distance has
  // passed.
  if (distance < world.close_enough && !world.host.has_live_radio_contact(walker) &&
      world.host.destination_in_stop_band(walker, destination)) {
    return stop_short(world, walker);
  }
  return scatter_blocked(world, cell, *e);
}

util::Result<void> walk_override_blocker(WalkAdmissionWorld& world, std::int32_t code, BlockedCell cell,
                                         std::uint64_t walker, std::uint64_t blocker) {
  // The blocker id is read only for this code, and the blocked cell only for code 2. An allied
  // blocker is left alone without an error.
  if (code == kRefusalObject) {
    if (world.store.get(walker) == nullptr) return util::fail("retired Walk override owner");
    if (world.store.get(blocker) == nullptr) return util::fail("retired Walk blocker");
    if (world.host.owners_allied(walker, blocker)) return {};
    world.host.override_movement_blocker(walker, blocker::Object{blocker});
    return {};
  }
  if (code == kRefusalCell) {
    // The lookup also rejects a null terrain, which the dereference below depends on.
    const auto identity = walk_lookup_cell(world.terrain, cell.x, cell.y);
    if (!identity) return std::unexpected(identity.error());
    if (!world.host.cell_holds_wall(*identity)) return {};
    // The wall is named by the coordinates of the cell that was found, not by those passed in.
    const auto [x, y] = NativeCellQuery::canonical(*world.terrain).coord(*identity);
    world.host.override_movement_blocker(walker, blocker::WallCell{x, y});
    return {};
  }
  // Every other code is handed over as it is, so 6 becomes Code{6}, with no check that the walker
  // is still stored.
  world.host.override_movement_blocker(walker, blocker::Code{code});
  return {};
}

util::Result<void> walk_short_path_receiver(WalkAdmissionWorld& world, std::uint64_t walker) {
  const GameEntity* e = world.store.get(walker);
  if (e == nullptr) return util::fail("retired Walk short-path receiver");
  // A locomotor that carries a piggyback is let through, as is anything but infantry on a jumpjet
  // locomotor.
  if (e->category != game_entity::EntityCategory::Infantry || !e->locomotor ||
      e->locomotor->kind != LocomotorKind::Jumpjet || e->locomotor->piggyback.has_value()) {
    return {};
  }
  // Four steps left pass without an error; three or fewer, including none, go on to the type
  // check.
  if (foot_path_steps::steps_remaining(e->navigation.path_replay) > kShortPathSteps) return {};
  const auto* type = world.host.object_type(walker);
  if (type == nullptr || !type->movement.jump_jet) return {};
  return util::fail("Infantry+4F8 JumpJet short-path continuation requires its locomotor owner");
}

util::Result<void> walk_failed_path_receiver(WalkAdmissionWorld& world, std::uint64_t walker) {
  const GameEntity* e = world.store.get(walker);
  if (e == nullptr) return util::fail("retired Walk failed-path receiver");
  // A queued hunt can count as well as a current one; for other missions a failed path changes
  // nothing here.
  if (e->mission.current_or_queued() != kMissionHunt) return {};
  // The preflight comes before both appends, so a refusal leaves no follow-up behind. What is
  // appended is the request it returns, not the constant passed in.
  const auto request = world.host.preflight_represented(walker, kHuntRetryRequest);
  if (!request) return std::unexpected(request.error());
  world.host.append_represented_request(walker, *request);
  world.host.append_null_destination(walker);
  return {};
}

}  // namespace sim::movement::walk_admission
