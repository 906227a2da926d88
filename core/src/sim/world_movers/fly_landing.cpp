/*
 * Runs the work around an aircraft's landing: decides whether a spot is free, sends a refused
 * aircraft elsewhere, and settles radio, navigation and Fly state when the layer changes. The
 * checks read the world's store, occupancy and terrain grid directly, while radio, missions,
 * take-off and movement go through the caller's FlyLandingServices. Those calls may queue
 * follow-ups, which are applied before the next step depends on them; a GameEntity pointer from
 * before that point may be stale, so the object is looked up again by id. An error ends the
 * operation where it occurs and leaves the earlier steps done.
 */
#include "sim/world_movers/fly_landing.h"

#include <variant>

#include "map/resolved_terrain/native_cell_query.h"
#include "sim/entity_store/consumer_queries.h"
#include "sim/game_entity/game_entity.h"
#include "sim/game_entity/motion/ground_pose.h"
#include "sim/locomotion/air_movement.h"
#include "sim/locomotion/runtime_payload.h"
#include "sim/movement/foot_coordinate.h"
#include "sim/movement/locomotor_owner.h"
#include "sim/occupancy/cell_reference.h"
#include "sim/pathfinding/passability.h"
#include "sim/world/simulation.h"
#include "sim/world/world_reads.h"
#include "util/panic.h"

namespace sim::world::fly_landing {

namespace {

using game_entity::GameEntity;
using locomotion::runtime_payload::FlyRuntime;
using map::entities::EntityCategory;
using map::resolved_terrain::native_cell::NativeCellQuery;
namespace passability = pathfinding::passability;

// Reads slot 0 only: when it is empty the answer is none, even if a later slot holds a contact.
// holds_contact is the test that looks at all slots.
std::optional<std::uint64_t> first_contact(const GameEntity& e) {
  const auto& slots = e.seldom->radio_contacts->slots;
  return slots.empty() ? std::nullopt : slots.front();
}

bool holds_contact(const GameEntity& e) {
  for (const auto& slot : e.seldom->radio_contacts->slots) {
    if (slot) return true;
  }
  return false;
}

// An object whose type cannot be found counts as not spawned.
bool type_is_spawned(const Simulation& world, const rules::ruleset::RuleSet& rules, const GameEntity& object) {
  const auto* type = world_reads::object_type_of(world, rules, object);
  return type != nullptr && type->building_services.spawned;
}

// The first stored occupant of the cell, on either layer.
const GameEntity* first_occupant(const Simulation& world, CellXy cell) {
  // Negative coordinates must be turned away before the casts below: -1 would become 65535 and
  // name another cell.
  if (cell.first < 0 || cell.second < 0) return nullptr;
  const auto* occupants =
      world.substrate.occupancy.get(static_cast<std::uint16_t>(cell.first), static_cast<std::uint16_t>(cell.second));
  if (occupants == nullptr) return nullptr;
  for (const auto& occupant : occupants->occupants()) {
    // An occupant id the store does not hold is passed over, so the next stored one is answered
    // instead.
    if (const GameEntity* e = world.substrate.store.get(occupant.entity_id)) return e;
  }
  return nullptr;
}

// Pinned: the landing ground is tested as a Track mover of the Normal zone
// would be, without a zone test.
bool ground_passable(const Simulation& world, const passability::OverlayGridHost* overlays, CellXy cell) {
  const auto* grid = world.resolved_terrain_grid();
  std::optional<NativeCellQuery> query;
  if (grid != nullptr) query = NativeCellQuery::canonical(*grid);
  passability::CellPassQuery pass;
  pass.speed_type = rules::locomotor_type::SpeedType::Track;
  pass.movement_zone = rules::locomotor_type::MovementZone::Normal;
  // The context only borrows its parts, so the query above has to stay alive until the check
  // returns. A missing terrain or zone grid is passed on as null.
  const passability::CellPassContext context{.terrain = grid,
                                             .overlays = overlays,
                                             .zones = world.zone_grid ? &*world.zone_grid : nullptr,
                                             .query = query ? &*query : nullptr,
                                             .raw = &world.substrate.raw_occupation,
                                             .occupancy = &world.substrate.occupancy};
  const auto verdict = passability::check_cell_passability(
      occupancy::get_cellclass_fallback(grid, cell.first, cell.second), pass, context);
  // The verdict's first two alternatives count as passable, so reordering its alternatives would
  // change which ground is accepted.
  return verdict.index() < 2;
}

// Null both without a locomotor and when the locomotor's payload is of another kind.
FlyRuntime* fly_runtime_mut(GameEntity& e) {
  return e.locomotor ? e.locomotor->runtime_payload.get_if<FlyRuntime>() : nullptr;
}

// A teleport effect with time left, a warp in progress or a warp-out.
bool teleport_blocks(const GameEntity& e, std::int32_t frame) {
  // The locomotor is dereferenced below without a test, so the caller must have established that
  // there is one.
  if (e.being_warped_out.value_or(false)) return true;
  if (const auto* effect = e.locomotor->teleport_effect_state(); effect && effect->delay_timer.time_left(frame) > 0) {
    return true;
  }
  return movement::locomotor_owner::owner_is_warping(e);
}

}  // namespace

bool hunter_has_target(const Simulation& world, std::uint64_t id) {
  const GameEntity* e = world.substrate.store.get(id);
  return e != nullptr && e->attack_target.target.has_value();
}

util::Result<bool> onyx_hunter_seeker_reacquire(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                                FlyLandingServices& services) {
  const GameEntity* e = world.substrate.store.get(id);
  if (e == nullptr || e->attack_target.target) return false;
  services.acquire_hunter_seeker_target(world, inputs, id);
  if (auto applied = world_reads::apply_follow_ups(world, inputs); !applied) return std::unexpected(applied.error());
  // True says that the acquisition ran, not that it found something; hunter_has_target tells that
  // afterwards.
  return true;
}

util::Result<void> onyx_hunter_seeker_resume(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                             FlyLandingServices& services) {
  GameEntity* e = world.substrate.store.get_mut(id);
  if (e == nullptr || !e->attack_target.target) return {};
  // Only the flight state depends on a Fly payload; the radio message and the mission change below
  // happen without one too.
  if (FlyRuntime* fly = fly_runtime_mut(*e)) {
    fly->landing = false;
    const auto* type = world_reads::object_type_of(world, inputs.rules, *e);
    const std::int32_t general = inputs.rules.general.flight_level;
    fly->target_height = type != nullptr ? type->flight_level(general) : general;
  }
  // Slot 0 alone is told over and out; contacts in later slots get no message from here.
  if (const auto contact = first_contact(*e)) {
    services.send_radio_message(world, inputs, id, *contact, kRadioOverAndOut);
    if (auto applied = world_reads::apply_follow_ups(world, inputs); !applied) return applied;
  }
  services.mission_queue_exact(world, inputs, id, kMissionAttack);
  if (auto applied = world_reads::apply_follow_ups(world, inputs); !applied) return applied;

  // The radio and mission follow-ups may have removed the object or moved its storage, so the
  // earlier pointer is not used again.
  e = world.substrate.store.get_mut(id);
  if (e == nullptr) return {};
  // This tests the mission still current before the promotion below. An aircraft leaving mission
  // 30 therefore keeps its latch; after the promotion the test would see the new mission instead.
  if (auto* leaf = std::get_if<mission::leaf::AircraftMissionLeaf>(&e->mission_leaf);
      leaf != nullptr && e->mission.current != kMissionSpyplaneApproach) {
    leaf->action_latch = 0;
  }
  auto& mission = e->mission;
  // Makes the queued mission current in this same call, with -1 meaning that none is queued. With
  // current 5 and queued 1, the record ends as current 1 and queued -1, its counter at 0 and its
  // timer started this frame with duration 0, so no delay carries over from the old mission.
  if (mission.queued != -1) {
    const auto frame = static_cast<std::uint32_t>(world_reads::frame_of(world));
    mission.current = mission.queued;
    mission.queued = -1;
    mission.movement_bypass_latch = 0;
    mission.mission_start_frame = frame;
    mission.ai_counter = 0;
    mission.dispatch_timer.start_frame = static_cast<std::int32_t>(frame);
    mission.dispatch_timer.duration = 0;
  }
  return {};
}

bool foot_land_zone_clear(const Simulation& world, const rules::ruleset::RuleSet& rules,
                          const passability::OverlayGridHost* overlays, std::uint64_t aircraft,
                          const NavTargetRef& target, const AircraftNavClaims* claims) {
  const GameEntity* a = world.substrate.store.get(aircraft);
  if (a == nullptr) return false;
  CellXy cell;
  if (const auto* at = std::get_if<NavTargetRef::Cell>(&target.value)) {
    cell = map::cell_grid::packed_cell_coord(at->rx, at->ry);
  } else {
    // An object target is reduced to the cell under its fire-location centre; without a centre
    // there is nothing to test and the zone is not clear.
    const auto centre = aircraft_fire_location::fire_location_center(world, rules, target);
    if (!centre) return false;
    cell = aircraft_fire_location::cell_of_leptons(centre->x, centre->y);
  }
  cell = aircraft_fire_location::canonical_cell(world, cell);
  const auto* grid = world.resolved_terrain_grid();
  if (!occupancy::cell_is_in_playfield_height_aware(cell.first, cell.second, world.playfield_bounds, grid)) {
    return false;
  }

  // A stored occupant settles the answer here, and neither the ground nor the claims are looked
  // at. The aircraft itself and its first contact do not block it. Any other occupant does, unless
  // the aircraft's type is spawned and the occupant either has a spawn manager or is of a spawned
  // type itself.
  if (const GameEntity* occupant = first_occupant(world, cell)) {
    if (occupant->stable_id == aircraft) return true;
    if (first_contact(*a) == occupant->stable_id) return true;
    if (!type_is_spawned(world, rules, *a)) return false;
    return occupant->spawn_manager.has_value() || type_is_spawned(world, rules, *occupant);
  }
  if (!ground_passable(world, overlays, cell)) return false;

  // The caller's claims replace the scan of the store at the end. Object targets are matched by id
  // and cells by native identity, for which the dummy identity stands in when there is no grid.
  if (claims != nullptr) {
    if (const auto* object = std::get_if<NavTargetRef::Object>(&target.value)) {
      return !claims->claims_object(object->id);
    }
    const auto identity = grid != nullptr ? grid->native_cell_identity(cell.first, cell.second)
                                          : map::cell_grid::NativeCellIdentity::dummy();
    return !claims->claims_cell(identity);
  }
  return entity_store::foot_land_zone_clear(world.substrate.store, aircraft, target, grid);
}

util::Result<std::uint8_t> retry_fly_landing(Simulation& world, FrameInputs& inputs, std::uint64_t aircraft,
                                             FlyLandingServices& services) {
  if (!world.substrate.store.contains(aircraft)) util::invariant_failed("a retried landing has its aircraft");
  // The take-off starts before the bounds and the nearby cell are checked, so the answers
  // kRetryNoBounds and kRetryNoCell also leave it begun.
  if (auto began = services.begin_fly_takeoff(world, inputs, aircraft); !began) return std::unexpected(began.error());
  if (auto applied = world_reads::apply_follow_ups(world, inputs); !applied) return std::unexpected(applied.error());
  if (!world.playfield_bounds) return kRetryNoBounds;

  const GameEntity* e = world.substrate.store.get(aircraft);
  // The take-off's follow-ups ran in between, so the aircraft's presence is established anew
  // before its position is read.
  if (e == nullptr) util::invariant_failed("a retried landing has its aircraft");
  const auto near = map::cell_grid::packed_cell_coord(e->position.rx, e->position.ry);
  const auto cell = services.nearby_passable_cell(world, aircraft, near);
  if (!cell) return kRetryNoCell;

  // Aims at the centre of the cell, 256 leptons wide: cell 10 gives 10 * 256 + 128 = 2688.
  const movement::ground_pose::WorldXy xy{std::int32_t{cell->first} * 256 + 128,
                                          std::int32_t{cell->second} * 256 + 128};
  const auto* grid = world.resolved_terrain_grid();
  const std::int32_t ground =
      movement::ground_pose::supported_ground(movement::ground_pose::ground_at(xy, grid, nullptr), xy).value_or(0);
  std::int32_t z = ground;
  if (grid != nullptr &&
      (grid->native_cell_flags(grid->native_cell_identity(cell->first, cell->second)) & kHighBridgeCell) != 0) {
    const auto deck = grid->corrected_high_bridge_deck_level(cell->first, cell->second);
    // A known deck level gives an absolute height, so the ground is not added: level 6 gives 6 *
    // 104 = 624. An unset deck is measured from the ground instead: ground 208 gives 208 + 416 =
    // 624.
    z = deck ? std::int32_t{*deck} * kLeptonsPerLevel : ground + kUnsetDeckHeight;
  }
  if (auto moved = services.move_air_coordinate(world, inputs, aircraft, {xy.x, xy.y, z}); !moved) {
    return std::unexpected(moved.error());
  }
  if (auto applied = world_reads::apply_follow_ups(world, inputs); !applied) return std::unexpected(applied.error());
  return kRetryMoved;
}

util::Result<void> finish_fly_layer_transition(Simulation& world, FrameInputs& inputs, std::uint64_t aircraft,
                                               std::optional<movement::locomotor::MovementLayer> registered,
                                               FlyLandingServices& services) {
  if (!world.substrate.store.contains(aircraft)) return {};
  // An empty `registered` does not equal Air, so an unregistered aircraft takes the landed path
  // below.
  if (registered == movement::locomotor::MovementLayer::Air) {
    services.queue_null_destination(world, aircraft);
    services.broadcast_radio_message(world, inputs, aircraft, kRadioLeftAir);
    if (auto applied = world_reads::apply_follow_ups(world, inputs); !applied) return applied;
    // The follow-ups may have removed the aircraft, and the sight refresh needs a stored object.
    if (!world.substrate.store.contains(aircraft)) return {};
    services.refresh_object_sight(world, inputs, aircraft);
    return world_reads::apply_follow_ups(world, inputs);
  }
  services.broadcast_radio_message(world, inputs, aircraft, kRadioLanded);
  if (auto applied = world_reads::apply_follow_ups(world, inputs); !applied) return applied;
  const GameEntity* e = world.substrate.store.get(aircraft);
  // Contacts are dropped only if the aircraft still has somewhere else to go. Without a contact or
  // a destination nothing more is sent, and a destination that is the first contact itself keeps
  // the link; a cell or another object ends it.
  if (e == nullptr || !holds_contact(*e) || !e->navigation.nav_com) return {};
  if (const auto* object = std::get_if<NavTargetRef::Object>(&e->navigation.nav_com->value);
      object != nullptr && first_contact(*e) == object->id) {
    return {};
  }
  services.broadcast_radio_message(world, inputs, aircraft, kRadioOverAndOut);
  return world_reads::apply_follow_ups(world, inputs);
}

void clear_landed_fly_destination(Simulation& world, std::uint64_t aircraft, FlyLandingServices& services) {
  GameEntity* e = world.substrate.store.get_mut(aircraft);
  if (e == nullptr) return;
  FlyRuntime* fly = fly_runtime_mut(*e);
  if (fly == nullptr || e->locomotor->kind != rules::locomotor_type::LocomotorKind::Fly) {
    util::invariant_failed("a landed destination is reset on a Fly locomotor");
  }
  // The kind check above also guarantees the locomotor that teleport_blocks dereferences.
  if (e->locomotor->powered && !teleport_blocks(*e, world_reads::frame_of(world))) {
    const std::int32_t base = services.landing_base(world, aircraft);
    const auto* grid = world.resolved_terrain_grid();
    std::optional<NativeCellQuery> query;
    if (grid != nullptr) query = NativeCellQuery::canonical(*grid);
    const std::int32_t height = locomotion::air_movement::current_fly_height(*e, query ? &*query : nullptr);
    // With base 0 and height 0 the destination is cleared unless a take-off is running; at height
    // 300 it becomes the current coordinate, unless the landing flag is set, which clears it at
    // any height.
    if ((base >= height && !fly->taking_off) || fly->landing) {
      fly->destination = {};
    } else {
      fly->destination = movement::foot_coordinate::current_coordinate(*e);
    }
    fly->cruise_mode = false;
  }
  services.queue_null_destination(world, aircraft);
}

std::int32_t fly_bridge_relative_height(const Simulation& world, std::uint64_t id, bool ignore_bridge) {
  const GameEntity* e = world.substrate.store.get(id);
  if (e == nullptr) return 0;
  const auto* grid = world.resolved_terrain_grid();
  // Without a grid no deck can be found, so nothing is subtracted.
  if (grid == nullptr) return locomotion::air_movement::current_fly_height(*e, nullptr);
  const NativeCellQuery query = NativeCellQuery::canonical(*grid);
  std::int32_t height = locomotion::air_movement::current_fly_height(*e, &query);
  const bool on_bridge = e->on_bridge.value;
  if (on_bridge && !ignore_bridge) return height;

  const auto x = static_cast<std::int16_t>(e->position.rx);
  const auto y = static_cast<std::int16_t>(e->position.ry);
  if ((grid->native_cell_flags(grid->native_cell_identity(x, y)) & kHighBridgeCell) == 0) return height;
  const auto deck = grid->corrected_high_bridge_deck_level(x, y);
  if (!deck) {
    // The deck is subtracted only from an object at or above it: height 500 becomes 84, while 300,
    // below the deck, stays 300.
    if (height >= kUnsetDeckHeight) height -= kUnsetDeckHeight;
    return height;
  }
  // An object on the bridge gets here only with ignore_bridge set, and over a deck with a known
  // level it keeps its full height.
  if (on_bridge) return height;
  const auto xy = movement::ground_pose::position_world_xy(e->position);
  const std::int32_t ground = movement::ground_pose::query_ground_height(query, xy).value_or(0);
  // The deck level counts from height zero, so the ground is taken off to get the deck's height
  // above it. Level 6 over ground 208 gives 624 - 208 = 416, and a flight height of 500 then
  // becomes 84. Ground that cannot be resolved counts as 0.
  const std::int32_t deck_height = std::int32_t{*deck} * kLeptonsPerLevel - ground;
  if (height >= deck_height) height -= deck_height;
  return height;
}

}  // namespace sim::world::fly_landing
