// The chrono warp's order, machine, timer, sounds and post-warp validation.

#include "sim/world_movers/chrono_warp.h"

#include <string>

#include "map/bridge_facts.h"
#include "map/resolved_terrain/grid.h"
#include "map/resolved_terrain/native_cell_query.h"
#include "rules/object_type.h"
#include "rules/ruleset/rule_set.h"
#include "sim/game_entity/game_entity.h"
#include "sim/game_entity/motion/entity_pose.h"
#include "sim/game_entity/motion/ground_pose.h"
#include "sim/locomotion/air_movement.h"
#include "sim/movement/bump_crush.h"
#include "sim/movement/foot_path.h"
#include "sim/world/simulation.h"
#include "sim/world/substrate.h"
#include "sim/world/world_reads.h"
#include "util/ascii.h"
#include "util/log.h"

namespace sim::world::chrono_warp {
namespace {

using game_entity::GameEntity;
using locomotion::teleport_movement::TeleportPhase;
using locomotion::teleport_movement::TeleportRuntime;
using map::entities::EntityCategory;
using map::resolved_terrain::native_cell::NativeCellQuery;
using movement::locomotor::LocomotorState;
using rules::locomotor_type::LocomotorKind;
using rules::locomotor_type::MovementZone;
using rules::locomotor_type::SpeedType;
using world_reads::frame_of;
using world_reads::object_type_of;

namespace chrono = locomotion::teleport_chrono;
namespace teleport = locomotion::teleport_process;

// Walks from the active locomotor down its piggyback chain and returns the first Teleport runtime
// that passes the test. A Teleport entry that fails the test is passed over, so a chrono record is
// found even beneath another locomotor. One template serves const and mutable objects; null means
// that nothing in the chain matched or that there is no locomotor.
template <class Entity, class Runtime>
Runtime* first_runtime(Entity& object, bool (*wanted)(const TeleportRuntime&)) {
  for (auto* state = object.locomotor ? &*object.locomotor : nullptr; state != nullptr;
       state = state->piggyback.get()) {
    if (state->kind != LocomotorKind::Teleport) continue;
    auto* runtime = state->runtime_payload.template get_if<TeleportRuntime>();
    if (runtime != nullptr && wanted(*runtime)) return runtime;
  }
  return nullptr;
}

bool has_chrono(const TeleportRuntime& runtime) { return runtime.chrono.has_value(); }
bool has_warp(const TeleportRuntime& runtime) { return runtime.warp.has_value(); }

const TeleportRuntime* chrono_runtime(const GameEntity& object) {
  return first_runtime<const GameEntity, const TeleportRuntime>(object, has_chrono);
}
TeleportRuntime* chrono_runtime_mut(GameEntity& object) {
  return first_runtime<GameEntity, TeleportRuntime>(object, has_chrono);
}

// Looks at the active locomotor alone, unlike first_runtime, which also searches the ones beneath
// it. A Teleport locomotor covered by another one gives null here.
TeleportRuntime* active_teleport_mut(GameEntity& object) {
  if (!object.locomotor || object.locomotor->kind != LocomotorKind::Teleport) return nullptr;
  return object.locomotor->runtime_payload.get_if<TeleportRuntime>();
}

// Empty without a terrain grid. Callers choose what that means: the warp order fails with an
// error, while cell_ground_coord falls back to height 0.
std::optional<NativeCellQuery> query_of(const Simulation& world) {
  const auto* terrain = world.resolved_terrain_grid();
  if (terrain == nullptr) return std::nullopt;
  return NativeCellQuery::canonical(*terrain);
}

track_marks::MarkPlace mark_place(const Simulation& world, const ChronoWarpServices& services,
                                  const FrameInputs& inputs) {
  return {
      .bridges = services.bridges(), .map = world.resolved_terrain_grid(), .onyx_form = inputs.rules.reads_onyx_way};
}

// The object's present position in leptons. The height is worked out from its pose and the
// terrain, not taken from a warp destination.
DriveCoord lepton_point(const Simulation& world, const GameEntity& object) {
  const auto xy = movement::ground_pose::position_world_xy(object.position);
  return {xy.x, xy.y,
          movement::ground_pose::object_world_z_leptons(movement::entity_pose::pose_facts(object),
                                                        world.resolved_terrain_grid())};
}

// The rules' name behind a pointer key, when they set one.
std::string_view pointer_name(const FrameInputs& inputs, std::string_view key) {
  const auto* name = inputs.rules.type_references.pointer(key);
  return name != nullptr && *name ? std::string_view(**name) : std::string_view();
}

// Gathers what the chrono steps need for one call. The frame is copied in, while the store and the
// host are passed on from the caller, so the result is meant to be built anew for each turn and
// not kept across frames.
chrono::ChronoWorld chrono_world(Simulation& world, const FrameInputs& inputs, chrono::ChronoHost& host) {
  return {.store = world.substrate.store,
          .terrain = world.resolved_terrain_grid(),
          .zones = world.zone_grid ? &*world.zone_grid : nullptr,
          .host = host,
          .chrono_delay = inputs.rules.general.chrono_delay,
          .c4_warhead = pointer_name(inputs, "C4Warhead"),
          .onyx = inputs.rules.onyx_plays,
          .chrono_infantry_crush = inputs.rules.onyx_globals.chrono_infantry_crush,
          .frame = frame_of(world)};
}

void clear_orders(GameEntity& object) {
  object.names_unread = true;
  object.seldom->base_defense_response.archive_target.reset();
}

// Whether the type survives on open water (step 3 of the validation).
bool survives_water(const Simulation& world, const FrameInputs& inputs, const ChronoWarpServices& services,
                    const GameEntity& object, const rules::object_type::ObjectType& type) {
  // The four listed movement zones count only when Onyx plays; otherwise the answer rests on the
  // speed type. A Hover type passes, but one that is also a powered unit needs its owner to have a
  // powered center: without it the answer is false.
  const MovementZone zone = type.movement.movement_zone;
  if (inputs.rules.onyx_plays &&
      (zone == MovementZone::AmphibiousDestroyer || zone == MovementZone::AmphibiousCrusher ||
       zone == MovementZone::Amphibious || zone == MovementZone::WaterBeach)) {
    return true;
  }
  return type.movement.speed_type == SpeedType::Hover &&
         (!type.combat.powered_unit || services.has_powered_center(world, object.owner));
}

}  // namespace

void warp_out(Simulation& world, const FrameInputs& inputs, teleport::TeleportHost& host, std::uint64_t id) {
  teleport::TeleportWorld teleport_world{.store = world.substrate.store,
                                         .occupancy = world.substrate.occupancy,
                                         .terrain = world.resolved_terrain_grid(),
                                         .zones = world.zone_grid ? &*world.zone_grid : nullptr,
                                         .rules = inputs.rules.general,
                                         .onyx_form = inputs.rules.reads_onyx_way,
                                         .warp_out = pointer_name(inputs, "WarpOut"),
                                         .host = host,
                                         .frame = frame_of(world)};
  teleport::teleport_warp_out(teleport_world, id);
}

// Host.

void WorldChronoHost::object_raw_receiver_at(std::uint64_t id, const DriveCoord& point, bool set) {
  track_marks::object_raw_receiver_at(world_, services_, mark_place(world_, services_, inputs_), id, point, set);
}

void WorldChronoHost::set_object_height(std::uint64_t id, std::int32_t offset) {
  // An object that has left the store is ignored, since a host call can come after a step that
  // removed it.
  if (!world_.substrate.store.contains(id)) return;
  track_marks::set_object_height_unmarked(world_, world_.resolved_terrain_grid(), id, offset);
}

// Starts a walk that keeps no state in the host: next_cell_object asks for the list again and
// finds its place by the item handed back. An empty cell gives a default item, the same answer
// that ends the walk.
CellItem WorldChronoHost::first_cell_object(std::int32_t x, std::int32_t y) {
  const auto listed =
      services_.cell_objects(world_, static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y), false);
  if (listed.empty()) return {};
  return {listed.front().terrain_object ? chrono::kCellTerrainObject : chrono::kCellObject, listed.front().id};
}

CellItem WorldChronoHost::next_cell_object(std::int32_t x, std::int32_t y, CellItem item) {
  const auto listed =
      services_.cell_objects(world_, static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y), false);
  // In a list A, B, C the item A gives B, and C gives the default item because the loop stops one
  // short of the end. Writing the bound as i + 1 < size also keeps an empty list from
  // underflowing. An item that has meanwhile left the list ends the walk too.
  for (std::size_t i = 0; i + 1 < listed.size(); ++i) {
    const bool terrain = item.kind == chrono::kCellTerrainObject;
    // Id and kind are compared together, so a terrain object and an entity with the same number
    // are not taken for each other.
    if (listed[i].id == item.id && listed[i].terrain_object == terrain) {
      return {listed[i + 1].terrain_object ? chrono::kCellTerrainObject : chrono::kCellObject, listed[i + 1].id};
    }
  }
  return {};
}

bool WorldChronoHost::invulnerable(std::uint64_t id) {
  const GameEntity* object = world_.substrate.store.get(id);
  return object != nullptr && services_.crush_host().invulnerable(*object, frame_of(world_));
}

// Empty when the object is gone or its type does not resolve, which keeps an unknown strength
// apart from a strength of 0.
std::optional<std::int32_t> WorldChronoHost::type_strength(std::uint64_t id) {
  const GameEntity* object = world_.substrate.store.get(id);
  const auto* type = object != nullptr ? object_type_of(world_, inputs_.rules, *object) : nullptr;
  if (type == nullptr) return std::nullopt;
  return type->role.strength;
}

std::optional<teleport::TypeMovement> WorldChronoHost::type_movement(std::uint64_t id) {
  const GameEntity* object = world_.substrate.store.get(id);
  const auto* type = object != nullptr ? object_type_of(world_, inputs_.rules, *object) : nullptr;
  if (type == nullptr) return std::nullopt;
  return teleport::TypeMovement{type->movement.movement_zone, type->movement.speed_type};
}

DriveCoord WorldChronoHost::cell_ground_coord(std::int32_t x, std::int32_t y) {
  // Gives the centre of the cell in leptons: cell 3 becomes 3 * 256 + 128 = 896. The sum is done
  // unsigned so that an extreme cell number wraps instead of overflowing a signed integer, which
  // would be undefined.
  const auto wrap = [](std::int32_t cell) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(cell) * 256u + 128u);
  };
  DriveCoord at{wrap(x), wrap(y), 0};
  if (const auto query = query_of(world_)) {
    at.z = movement::ground_pose::query_ground_height(*query, {at.x, at.y}).value_or(0);
  }
  return at;
}

// Moves the stored destination, which process_chrono_warp reads again on its later turns. Nothing
// happens when the object is gone or has no chrono record. The additions are unsigned so that they
// wrap on overflow.
void WorldChronoHost::shift_chrono_warp_destination(std::uint64_t id, const DriveCoord& delta) {
  GameEntity* object = world_.substrate.store.get_mut(id);
  ChronoWarp* warp = object != nullptr ? chrono_warp_mut(*object) : nullptr;
  if (warp == nullptr) return;
  const auto add = [](std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
  };
  warp->destination = {add(warp->destination.x, delta.x), add(warp->destination.y, delta.y),
                       add(warp->destination.z, delta.z)};
}

// The warhead name is uppercased before it is interned, so spellings that differ only in case lead
// to the same interned name.
void WorldChronoHost::append_damage(std::uint64_t victim, std::int32_t damage, std::string_view warhead) {
  services_.queue_damage(world_, victim, damage, world_.interner.intern(util::ascii::uppercase(warhead)));
}

// Accessors.

const ChronoWarp* chrono_warp(const GameEntity& object) {
  // The pointer leads into the locomotor's runtime, and the search accepts only runtimes that hold
  // a chrono record, so reading the optional here is valid. It must be fetched again after a step
  // that can remove the object or replace its locomotor.
  const TeleportRuntime* runtime = chrono_runtime(object);
  return runtime != nullptr ? &*runtime->chrono : nullptr;
}

ChronoWarp* chrono_warp_mut(GameEntity& object) {
  TeleportRuntime* runtime = chrono_runtime_mut(object);
  return runtime != nullptr ? &*runtime->chrono : nullptr;
}

const TeleportState* teleport_state(const GameEntity& object) {
  const TeleportRuntime* runtime = first_runtime<const GameEntity, const TeleportRuntime>(object, has_warp);
  return runtime != nullptr ? &*runtime->warp : nullptr;
}

// Set when a warp is ordered and cleared in state 2 once the object has left. While it is set,
// foot_chrono_warp_to refuses another order.
bool chrono_warp_latch(const GameEntity& object) {
  const ChronoWarp* warp = chrono_warp(object);
  return warp != nullptr && warp->latched;
}

ChronoWarp* chrono_warp_mut(substrate::ObjectSubstrate& substrate, std::uint64_t id) {
  GameEntity* object = substrate.store.get_mut(id);
  return object != nullptr ? chrono_warp_mut(*object) : nullptr;
}

// The order.

util::Result<bool> foot_chrono_warp_to(Simulation& world, FrameInputs& inputs, ChronoWarpServices& services,
                                       std::uint64_t id, const DriveCoord& destination) {
  // The order answers in three ways: an error when the actor, its locomotor, the map cells or the
  // new Teleport runtime is missing; false when the object may not warp now or is lost on the way;
  // true once the machine stands in state 0. The refusals come before the first change, so a
  // refused object is left untouched by them.
  const auto& store = world.substrate.store;
  const GameEntity* object = store.get(id);
  if (object == nullptr) return std::unexpected(util::Error("ChronoWarpTo missing actor"));
  const std::int32_t now = frame_of(world);
  {
    const auto query = query_of(world);
    if (locomotion::air_movement::is_high_flying(*object, query ? &*query : nullptr, &inputs.rules, world.interner))
      return false;
  }
  if (services.crush_host().invulnerable(*object, now)) return false;
  if (chrono_warp_latch(*object) || object->being_warped_out.value_or(false)) return false;
  // The timer's duration is tested, not the time left. A delay that has run out therefore still
  // refuses the order until teleport_timer_check clears the warp record.
  if (const TeleportState* warp = teleport_state(*object);
      warp != nullptr && warp->phase == TeleportPhase::ChronoDelay && warp->delay_timer.duration >= 1) {
    return false;
  }
  if (const ChronoWarp* warp = chrono_warp(*object); warp != nullptr && warp->warping_in) return false;
  if (!object->locomotor) return std::unexpected(util::Error("ChronoWarpTo actor has no locomotor"));

  // A copy, because the height may be corrected for a bridge below. The cell is taken from x and y
  // once and does not change with that correction.
  DriveCoord point = destination;
  const auto [cell_x, cell_y] = movement::foot_path::coord_cell(point.x, point.y);
  const EntityCategory category = object->category;
  const auto place = mark_place(world, services, inputs);

  // The follow-ups are applied at once, so the object can be gone when this returns. Code after a
  // call has to check the store or look the object up again.
  const auto assign_cell = [&]() -> util::Result<void> {
    if (auto assigned = services.assign_destination_cell(world, inputs, id, cell_x, cell_y); !assigned) return assigned;
    return world_reads::apply_follow_ups(world, inputs);
  };

  // The infantryman's occupation bits are cleared here and set again at the very end, after the
  // Teleport locomotor has its destination. These steps use the point before the bridge
  // correction. If the object is lost on the way, the lookup further down answers false.
  if (category == EntityCategory::Infantry) {
    services.mark_all_occupation_bits(world, id, false);
    track_marks::object_raw_receiver_at(world, services, place, id, point, false);
    if (store.contains(id)) {
      world.substrate.store.resume_foot_occupation(id);
      if (auto assigned = assign_cell(); !assigned) return std::unexpected(assigned.error());
      if (auto forced = services.foot_force_immediate_destination(world, inputs, id, point); !forced)
        return std::unexpected(forced.error());
    }
  }

  const auto query = query_of(world);
  if (!query) return std::unexpected(util::Error("ChronoWarpTo needs map cells"));
  const auto* terrain = world.resolved_terrain_grid();
  const auto identity = terrain->native_cell_identity(cell_x, cell_y);
  if ((terrain->native_cell_flags(identity) & map::bridge_facts::kStructuralBridgeFlag) != 0) {
    // The deck rises from the ground under the point where the cell has no
    // corrected deck level.
    const std::int32_t ground = movement::ground_pose::query_ground_height(*query, {point.x, point.y}).value_or(0);
    // Only the height changes. The vehicle steps below and the stored warp destination use the
    // corrected point, while the infantry steps above have already run with the height given by
    // the caller.
    point.z = movement::ground_pose::deck_surface_z(*query, identity, ground);
  }

  // A vehicle is unmarked and forced onto its track before the cell is assigned. The destination
  // is then cleared again, so the order to the cell is given afresh to the Teleport locomotor
  // below.
  if (category == EntityCategory::Unit) {
    services.foot_mark_remove(world, id);
    services.force_track(world, inputs, id, point);
    track_marks::object_raw_receiver_at(world, services, place, id, point, false);
    if (!store.contains(id)) return false;
    world.substrate.store.resume_foot_occupation(id);
    if (auto assigned = assign_cell(); !assigned) return std::unexpected(assigned.error());
    services.assign_null_destination(world, inputs, id);
    if (auto applied = world_reads::apply_follow_ups(world, inputs); !applied) return std::unexpected(applied.error());
  }

  GameEntity* started = world.substrate.store.get_mut(id);
  if (started == nullptr || !started->locomotor) return false;
  // Teleport is laid over the current locomotor and becomes the active one, which is why the
  // runtime is then sought at the top of the chain and not with first_runtime.
  started->locomotor->begin_piggyback(LocomotorKind::Teleport, now);
  TeleportRuntime* runtime = active_teleport_mut(*started);
  if (runtime == nullptr) return std::unexpected(util::Error("ChronoWarpTo Teleport construction failed"));
  // An older teleport record is dropped so that the runtime holds the chrono record alone. The
  // timer starts with length 0, as state 0 of the machine starts the real charge.
  runtime->warp.reset();
  runtime->chrono = ChronoWarp{.state = 0,
                               .pending_state = 0,
                               .timer = timer::CdTimer::started(now, 0),
                               .destination = point,
                               .latched = true,
                               .warped_out = false,
                               .warping_in = false};
  if (auto assigned = assign_cell(); !assigned) return std::unexpected(assigned.error());
  if (category == EntityCategory::Infantry && store.contains(id)) services.mark_all_occupation_bits(world, id, true);
  return true;
}

// The machine.

StepResult<bool> process_chrono_warp(Simulation& world, FrameInputs& inputs, ChronoWarpServices& services,
                                     std::uint64_t id) {
  // A turn runs one state. The charge goes 0, 1, 2, and the arrival goes 4, 5, 6, 7, after which
  // the record is removed. The record is fetched through warp_of again after steps that may remove
  // the object or its locomotor; an older pointer must not be used then.
  const auto warp_of = [&]() -> ChronoWarp* { return chrono_warp_mut(world.substrate, id); };
  const auto drain = [&]() -> StepResult<> { return frame_hosts::apply_pending_follow_ups(world, inputs); };
  ChronoWarp* warp = warp_of();
  if (warp == nullptr) return false;
  const std::int32_t now = frame_of(world);
  WorldChronoHost host(world, inputs, services);
  auto chrono_parts = chrono_world(world, inputs, host);

  switch (warp->state) {
    // A pending state is taken over at once, without charging. If the object is already warping
    // in, its timer is checked instead, and state 0 stays because teleport_timer_check advances
    // only non-zero states. Otherwise the charge begins.
    case 0:
      if (warp->pending_state != 0) {
        warp->state = warp->pending_state;
      } else if (warp->warping_in) {
        teleport_timer_check(world, inputs, services, id);
      } else {
        world.substrate.store.get_mut(id)->being_warped_out = true;
        warp->latched = true;
        warp->warping_in = false;
        warp->timer = timer::CdTimer::started(now, kChargeFrames);
        warp->state = 1;
      }
      return false;
    // Both are waiting states. When the timer has run out, teleport_timer_check adds one to the
    // state: 1 becomes 2 and the object leaves, 6 becomes 7 and the warp is closed.
    case 1:
    case 6:
      teleport_timer_check(world, inputs, services, id);
      return false;
    case 2: {
      // The departure effect and sound come before the position changes, so they are produced
      // where the object still stands.
      warp_out(world, inputs, services.teleport_host(world, inputs), id);
      services.foot_mark_remove(world, id);
      teleport_warp_sound(world, inputs, id, false);
      // The steps above may have removed the object or its record, so both are looked up again
      // before they are written.
      GameEntity* object = world.substrate.store.get_mut(id);
      warp = warp_of();
      if (object == nullptr || warp == nullptr) return false;
      object->being_warped_out = false;
      warp->latched = false;
      warp->warping_in = true;
      // Bridge state and layer belong to the place being left. They are reset before the position
      // update, so the object does not carry a bridge layer over to its destination.
      object->on_bridge.value = false;
      if (object->locomotor) object->locomotor->layer = movement::locomotor::MovementLayer::Ground;
      chrono::chrono_update_position(chrono_parts, id, warp->destination, false);
      if (auto drained = drain(); !drained) return std::unexpected(drained.error());
      return false;
    }
    // Like state 2, this sets no next state itself; it runs the position update on the record's
    // present destination, with the last flag true.
    case 3:
      chrono::chrono_update_position(chrono_parts, id, warp->destination, true);
      if (auto drained = drain(); !drained) return std::unexpected(drained.error());
      return false;
    case 4: {
      // Copied before placing, because placing and settling may change or remove the record. The
      // state moves on only if the record is still there, and the arrival then runs on the next
      // turn.
      const DriveCoord at = warp->destination;
      chrono::chrono_place(chrono_parts, id, at.x, at.y);
      chrono::chrono_settle(chrono_parts, id);
      if ((warp = warp_of()) != nullptr) warp->state = 5;
      return false;
    }
    case 5:
      break;
    // Last state. The destination is cleared and its follow-ups are applied before the record is
    // dropped, and the object is looked up again because they may have removed it. Without the
    // record, the next turn of the machine returns false at once.
    case 7: {
      warp->warping_in = false;
      clear_orders(*world.substrate.store.get_mut(id));
      services.assign_null_destination(world, inputs, id);
      if (auto drained = drain(); !drained) return std::unexpected(drained.error());
      if (GameEntity* object = world.substrate.store.get_mut(id)) {
        if (TeleportRuntime* runtime = chrono_runtime_mut(*object)) {
          runtime->chrono.reset();
          runtime->requested = false;
        }
      }
      return false;
    }
    default:
      return false;
  }

  // Arrival.
  const bool pending = warp->pending_state != 0;
  const DriveCoord settled = chrono::chrono_settle(chrono_parts, id);
  teleport_warp_sound(world, inputs, id, true);
  chrono::chrono_playfield_check(world.resolved_terrain_grid(), world.substrate.store, world.playfield_bounds, id);
  if (!pending && world.substrate.store.contains(id)) {
    // The cell comes from the settled coordinate, not from the destination of the order, so the
    // validation checks the place where the object really came down.
    const auto [cell_x, cell_y] = movement::foot_path::coord_cell(settled.x, settled.y);
    if (auto checked = chrono_post_warp_validation(world, inputs, services, id, cell_x, cell_y); !checked)
      return std::unexpected(frame_error::FrameAdvanceError{checked.error().message(), world.session.tick, id,
                                                            world.session.binary_frame});
  }
  // The validation may have killed or sunk the object, in which case neither the per-cell process
  // nor the rest of the arrival runs.
  if (!chrono::chrono_owner_alive(world.substrate.store, id)) return false;
  auto flag = services.per_cell_process(world, inputs, id);
  if (!flag) return std::unexpected(flag.error());
  GameEntity* object = world.substrate.store.get_mut(id);
  // From here on the per-cell process has already answered, so its flag is handed back even when
  // the object does not outlive the remaining steps.
  if (object == nullptr) return *flag;
  locomotion::teleport_movement::teleport_stop_moving(*object);
  object->seldom->drop_credit.manipulated_by.reset();
  object->seldom->drop_credit.warped_by_house.reset();
  clear_orders(*object);
  services.assign_null_destination(world, inputs, id);
  if (auto drained = drain(); !drained) return std::unexpected(drained.error());
  // Clearing the destination can queue follow-ups that remove the object, so the earlier pointer
  // is stale after the drain.
  object = world.substrate.store.get_mut(id);
  if (object == nullptr) return *flag;
  if (ChronoWarp* arrived = chrono_warp_mut(*object)) {
    // Starts the wait of state 6. With a delay of 60 set at frame 1000, the object keeps waiting
    // until frame 1060; with a delay of 0 the first check already passes.
    arrived->timer = timer::CdTimer::started(now, static_cast<std::int32_t>(object->seldom->chrono_warp_delay));
  }
  warp_out(world, inputs, services.teleport_host(world, inputs), id);
  if ((warp = warp_of()) != nullptr) warp->state = 6;
  return *flag;
}

// Serves two timers: that of the chrono record if there is one, otherwise the delay of an active
// Teleport locomotor in its ChronoDelay phase. Without either, or while time is left, nothing
// changes.
void teleport_timer_check(Simulation& world, FrameInputs& inputs, ChronoWarpServices& services, std::uint64_t id) {
  GameEntity* object = world.substrate.store.get_mut(id);
  if (object == nullptr) return;
  const std::int32_t now = frame_of(world);
  ChronoWarp* warp = chrono_warp_mut(*object);
  TeleportRuntime* delayed = nullptr;
  if (warp == nullptr) {
    delayed = active_teleport_mut(*object);
    if (delayed == nullptr || !delayed->warp || delayed->warp->phase != TeleportPhase::ChronoDelay) return;
  }
  // Refers into whichever record holds the timer. It must not be read after delayed->warp is reset
  // below.
  const timer::CdTimer& timer = warp != nullptr ? warp->timer : delayed->warp->delay_timer;
  if (timer.time_left(now) > 0) return;

  const bool chrono_timer = warp != nullptr;
  if (chrono_timer) {
    warp->warping_in = false;
  } else {
    delayed->warp.reset();
  }
  // An object without a target looks for one as soon as the wait is over, and goes idle if none is
  // found. One that already has a target keeps it.
  if (!object->attack_target.target) {
    services.shorten_passive_scan_timer(world, id);
    if (!services.passive_target_acquire(world, inputs, id)) services.enter_idle_mode(world, inputs, id);
  }
  if (!chrono_timer) return;
  // Acquiring a target or going idle may have changed the store, so object and record are fetched
  // again before the state is advanced. State 0 is left alone, since its way out is decided in
  // process_chrono_warp.
  object = world.substrate.store.get_mut(id);
  warp = object != nullptr ? chrono_warp_mut(*object) : nullptr;
  if (warp != nullptr && warp->state != 0) ++warp->state;
}

void teleport_warp_sound(Simulation& world, const FrameInputs& inputs, std::uint64_t id, bool inward) {
  const GameEntity* object = world.substrate.store.get(id);
  if (object == nullptr) return;
  const auto* type = object_type_of(world, inputs.rules, *object);
  const std::optional<std::string>* own = nullptr;
  if (type != nullptr) own = inward ? &type->behaviour.chrono_in_sound : &type->behaviour.chrono_out_sound;
  const std::optional<std::string>& general =
      inward ? inputs.rules.general.chrono_in_sound : inputs.rules.general.chrono_out_sound;
  // The type's own sound wins over the general one, even if it is set to an empty name, as only
  // its presence is tested. With neither set, no sound is emitted. An object whose type does not
  // resolve uses the general sound.
  const std::optional<std::string>& chosen = own != nullptr && own->has_value() ? *own : general;
  if (!chosen) return;
  const std::string name = util::ascii::uppercase(*chosen);
  world.interner.intern(name);
  world.sound_events.emit(
      {rules::sound_ini::SoundReference::by_name(name), std::nullopt, static_cast<std::int16_t>(object->position.rx),
       static_cast<std::int16_t>(object->position.ry), object->position.sub_x.whole(), object->position.sub_y.whole(),
       movement::ground_pose::object_world_z_leptons(movement::entity_pose::pose_facts(*object),
                                                     world.resolved_terrain_grid())});
}

util::Result<void> chrono_post_warp_validation(Simulation& world, FrameInputs& inputs, ChronoWarpServices& services,
                                               std::uint64_t id, std::int32_t cell_x, std::int32_t cell_y) {
  const auto* terrain = world.resolved_terrain_grid();
  if (terrain == nullptr || !world.substrate.store.contains(id)) return {};
  // 1. Outside the map the cell reads as the dummy's flags, clear land and
  // no water tile, and holds nothing.
  const auto identity =
      terrain->native_cell_identity(static_cast<std::int16_t>(cell_x), static_cast<std::int16_t>(cell_y));
  const std::uint32_t flags = terrain->native_cell_flags(identity);
  const bool bridge = (flags & map::bridge_facts::kStructuralBridgeFlag) != 0;
  std::uint32_t land = 0;
  bool water_tile = false;
  // Only a real cell has an index into the cell array. The check keeps a place outside the map
  // from reading past it.
  if (const auto index = identity.real_index()) {
    land = terrain->cells[static_cast<std::size_t>(*index)].land_type;
    water_tile = terrain->native_cell_is_water_tile(identity);
  }
  const bool onyx = inputs.rules.onyx_plays;
  WorldChronoHost host(world, inputs, services);
  auto chrono_parts = chrono_world(world, inputs, host);

  // 2. The cell's ground-layer list, as the landing walk reads it.
  if (identity.is_real()) {
    const std::int32_t now = frame_of(world);
    for (const auto& item :
         services.cell_objects(world, static_cast<std::uint16_t>(cell_x), static_cast<std::uint16_t>(cell_y), false)) {
      // Terrain objects do not count. When Onyx plays, the arriving object's own entry is passed
      // over as well, so its own invulnerability does not kill it.
      if (item.terrain_object || (onyx && item.id == id)) continue;
      const GameEntity* occupant = world.substrate.store.get(item.id);
      // It is the arriving object that is killed, not the invulnerable occupant it came down on.
      if (occupant != nullptr && services.crush_host().invulnerable(*occupant, now))
        chrono::chrono_c4_kill(chrono_parts, id);
    }
  }

  // 3.
  const GameEntity* object = world.substrate.store.get(id);
  if (object == nullptr) return {};
  // An object whose type does not resolve is left where it landed.
  const auto* type = object_type_of(world, inputs.rules, *object);
  if (type == nullptr) return {};
  const bool infantry = object->category == EntityCategory::Infantry;
  bool survives = survives_water(world, inputs, services, *object, *type);
  // This applies to vehicles on a water tile when Onyx plays. A Hover type that is also a jump jet
  // sinks at once; another vehicle that would survive loses that when it is deactivated.
  if (onyx && object->category == EntityCategory::Unit && water_tile) {
    if (type->movement.speed_type == SpeedType::Hover && type->movement.jump_jet) {
      chrono_warp_sink(world, inputs, services, id);
      return {};
    }
    survives = survives && !object->deactivated.value;
  }
  const bool naval = type->behaviour.naval;

  // 4.
  if (infantry || bridge || land != kLandWater || survives || naval) {
    // A naval object on road or on a bridge cell has no valid place there, so it is lost whatever
    // the entry check answers. On other land the answer decides, and any verdict except kNoEntry
    // lets it stay.
    const bool naval_case = naval && (land == kLandRoad || bridge);
    auto answer = services.mover_can_enter(world, id, cell_x, cell_y);
    if (!answer) {
      // An entry check that cannot answer stops the warp's turn instead of
      // leaving the object wherever it landed; the naval case does not need
      // the answer.
      util::log::debug(kLogTarget, "chrono warp {} entry at ({}, {}): {}", id, cell_x, cell_y,
                       answer.error().message());
      if (!naval_case) {
        return std::unexpected(
            std::move(answer.error()).context(fmt::format("chrono warp {} entry at ({}, {})", id, cell_x, cell_y)));
      }
    } else if (*answer != kNoEntry && !naval_case) {
      return {};
    }
    // On a water tile everything but infantry sinks; infantry, and anything on dry land, is killed
    // with the C4 warhead instead.
    if (!infantry && water_tile) {
      chrono_warp_sink(world, inputs, services, id);
    } else {
      chrono::chrono_c4_kill(chrono_parts, id);
    }
    return {};
  }

  // 5.
  chrono_warp_sink(world, inputs, services, id);
  // Checked again because the sinking and the release of slaves may already have removed the
  // object.
  if (world.substrate.store.contains(id)) services.record_manipulated_kill(world, inputs, id, id);
  return {};
}

void chrono_warp_sink(Simulation& world, FrameInputs& inputs, ChronoWarpServices& services, std::uint64_t id) {
  // The guard lets callers sink an object without first asking whether an earlier kill has removed
  // it.
  if (!world.substrate.store.contains(id)) return;
  services.begin_living_ship_sinking(world, inputs, id, false);
  // The sinking's follow-ups run before the slaves are freed; a failure
  // here leaves them for the frame's own drain.
  (void)frame_hosts::apply_pending_follow_ups(world, inputs);
  const GameEntity* object = world.substrate.store.get(id);
  if (object == nullptr) return;
  // The object has a drop credit when a holder or a warping house is on
  // record.
  const auto& credit = object->seldom->drop_credit;
  if (!credit.manipulated_by && !credit.warped_by_house) return;
  // An error of the release is dropped, as the warp's tail does not stop.
  (void)services.free_slaves_retaining_storage(world, inputs, id, credit.manipulated_by, credit.warped_by_house);
}

void chrono_walk_resume(Simulation& world, FrameInputs& inputs, ChronoWarpServices& services,
                        const ChronoOccupantWalk& walk) {
  // The host and the chrono world are built again for this call, so a resumed walk sees the store
  // and frame as they are now; what has to outlast the pause is carried in the walk itself.
  WorldChronoHost host(world, inputs, services);
  auto chrono_parts = chrono_world(world, inputs, host);
  chrono::chrono_walk_resume(chrono_parts, walk);
}

void release_teleport_occupation_before_foot_limbo(Simulation& world, const FrameInputs& inputs,
                                                   ChronoWarpServices& services, std::uint64_t id) {
  const GameEntity* object = world.substrate.store.get(id);
  // Acts only when Teleport is the active locomotor, not when it lies beneath another one, and
  // leaves out objects already in limbo. The call must come before the object enters limbo, or
  // this check skips the release.
  if (object == nullptr || object->lifecycle.in_limbo || !object->locomotor ||
      object->locomotor->kind != LocomotorKind::Teleport) {
    return;
  }
  track_marks::object_raw_receiver_at(world, services, mark_place(world, services, inputs), id,
                                      lepton_point(world, *object), false);
}

bool warp_destination_reached(const Simulation& world, std::uint64_t id) {
  const GameEntity* object = world.substrate.store.get(id);
  // An object that is no longer stored counts as not having reached its destination.
  return object != nullptr && locomotion::teleport_movement::warp_destination_reached(*object);
}

bool process_teleport(Simulation& world, std::uint64_t id) {
  return locomotion::teleport_movement::process_teleport(world.substrate.store, world.resolved_terrain_grid(),
                                                         frame_of(world), id);
}

}  // namespace sim::world::chrono_warp
