/*
 * Plays one turn of an infantryman's actions, found by object id. infantry_action_turn ends a
 * finished firing pose, lets a departing team and a vehicle thief act, updates fear and posture,
 * commits the fire visit, then runs infantry_sequencer to hand a finished action on; only if that
 * does not report the man gone does infantry_movement_actions match the pose to his motion. The
 * steps share the Doing value and firing latch in the mission leaf and the animation stage in the
 * store. WorldInfantryActionHost gives the action code its access to these. Nearly every step can
 * change or remove the object, so it is looked up again by id between steps. Errors up to the fire
 * visit end the turn, while action errors in the last two steps are only logged.
 */
#include "sim/object_pass/infantry_turn.h"

#include "sim/locomotion/track_fresh.h"

#include "sim/world/world_reads.h"

#include <cstdlib>
#include <variant>

#include "map/resolved_terrain/native_cell_query.h"
#include "rules/animation_sequence.h"
#include "rules/infantry_sequence.h"
#include "rules/object_type.h"
#include "sim/animation/animation.h"
#include "sim/game_entity/game_entity.h"
#include "sim/locomotion/runtime_payload.h"
#include "sim/movement/foot_coordinate.h"
#include "sim/movement/motion_query.h"
#include "sim/movement/ready_producer.h"
#include "sim/world/simulation.h"
#include "sim/world_movers/infantry_destination.h"
#include "util/log.h"
#include "util/native_x87.h"
#include "util/native_x87/sqrt_approx.h"
#include "util/panic.h"

namespace sim::world::infantry_turn {

namespace {

constexpr std::string_view kLogTarget = "tilmark_core::sim::world::infantry_turn";

namespace doing = movement::infantry_action::doing;
using game_entity::GameEntity;
using map::entities::EntityCategory;
using movement::infantry_action::deploy_doing;
using movement::infantry_action::InfantryTypeFacts;
using rules::locomotor_type::LocomotorKind;
using util::native_x87::X87Chop53;

// 0.8 as a double.
constexpr std::uint64_t kFlySpeedFloor = 0x3FE999999999999AULL;
// Going down needs fear of at least 50 and getting up needs fear below 50, but panic needs more
// than 50. At exactly 50 a man lies down and no one scatters.
constexpr std::int32_t kProneFear = 50;
// Half of a 256-lepton cell. The theft needs a distance below this, so 127 succeeds and 128 does
// not; the same number is the drift allowed between a near thief's destination and the vehicle.
constexpr std::int32_t kThiefReach = 128;
// Checked on its own besides the 3D distance, so a vehicle 104 or more above or below is out of
// reach even when the distance is under 128.
constexpr std::int32_t kThiefHeight = 104;
// The last distance that counts as near. From 512, two cell widths, the chase compares whole cells
// instead of leptons.
constexpr std::int32_t kThiefNear = 511;

// Null both for an id the store does not know and for an object still stored but no longer alive.
// Use this where an earlier step may have killed the object; plain store lookups below still find
// dead ones.
const GameEntity* live(const Simulation& world, std::uint64_t id) {
  const GameEntity* object = world.substrate.store.get(id);
  return object != nullptr && object->is_object_alive() ? object : nullptr;
}

using world_reads::frame_of;

// Null when the mission leaf is of another kind, so callers must test the result before reading
// Doing or the latch.
const mission::leaf::InfantryMissionLeaf* leaf_of(const GameEntity& object) {
  return std::get_if<mission::leaf::InfantryMissionLeaf>(&object.mission_leaf);
}

// The writable twin, for the firing reset and the host's setters.
mission::leaf::InfantryMissionLeaf* leaf_of(GameEntity& object) {
  return std::get_if<mission::leaf::InfantryMissionLeaf>(&object.mission_leaf);
}

// The webbed flag alone is not enough: the web's frame must also lie ahead of the current one.
// With the web at 500 the man is held on frame 499 and free on frame 500.
bool web_holds(const Simulation& world, const GameEntity& object) {
  return object.infantry && object.infantry->webbed && std::int64_t{object.seldom->web} > frame_of(world);
}

// A Do action followed by the world's follow-ups; the action's error first.
util::Result<void> act(Simulation& world, FrameInputs& inputs, WorldInfantryActionHost& host, std::uint64_t id,
                       std::int32_t d, bool force) {
  // The follow-ups are applied even when the action failed, so whatever it queued before failing
  // does not wait for a later, unrelated step. If both fail, the caller sees only the action's
  // error.
  auto result = movement::infantry_action::infantry_do_action_from(host, id, d, force, false);
  auto applied = world_reads::apply_follow_ups(world, inputs);
  if (!result) return std::unexpected(std::move(result.error()));
  return applied;
}

// A Do action of the sequencer or the movement actions: failures are logged.
void act_logged(Simulation& world, FrameInputs& inputs, WorldInfantryActionHost& host, std::uint64_t id, std::int32_t d,
                bool force) {
  if (auto result = act(world, inputs, host, id, d, force); !result) {
    util::log::debug(kLogTarget, "infantry {} action {}: {}", id, d, result.error().message());
  }
}

// For steps that call the action code or a service directly instead of through act, and so must
// have their follow-ups applied separately.
void follow_ups_logged(Simulation& world, FrameInputs& inputs, std::uint64_t id) {
  if (auto applied = world_reads::apply_follow_ups(world, inputs); !applied) {
    util::log::debug(kLogTarget, "infantry {} follow-ups: {}", id, applied.error().message());
  }
}

// The land type of the object's cell (its coordinate divided by 256,
// truncating toward zero; a cell off the map is the dummy's); Clear without
// map cells.
std::int32_t land_type_of(const Simulation& world, const GameEntity& object) {
  if (!world.resolved_terrain) return 0;
  const auto at = movement::foot_coordinate::current_coordinate(object);
  const auto query = map::resolved_terrain::native_cell::NativeCellQuery::canonical(*world.resolved_terrain);
  // An x of 1000 gives cell 3. An x of -100 gives cell 0, where a right shift by 8 would give -1,
  // so the two forms must not be swapped here.
  return static_cast<std::int32_t>(
      query.land_type(query.lookup(static_cast<std::int16_t>(at.x / 256), static_cast<std::int16_t>(at.y / 256))));
}

// Lets the ready-state query ask the services for an owner's speed. It holds only references, so
// it must not outlive the world and services it was built from; here it lives for a single call.
class OwnerSpeeds final : public movement::ready_producer::OwnerSpeedHost {
 public:
  OwnerSpeeds(const Simulation& world, const InfantryTurnServices& services) : world_(world), services_(services) {}
  std::int32_t owner_current_speed(const GameEntity& object) const override {
    return services_.owner_current_speed(world_, object);
  }

 private:
  const Simulation& world_;
  const InfantryTurnServices& services_;
};

// Whether the locomotor moves: a Walk locomotor by its walk runtime's
// moving flag, any other by its ready state (a Fly by its speed, a Rocket
// by its phase).
bool locomotor_moving(const Simulation& world, const GameEntity& object, const InfantryTurnServices& services) {
  if (object.locomotor && object.locomotor->kind == LocomotorKind::Walk) {
    // A Walk locomotor without a walk runtime is not an error: it falls through to the general
    // ready-state answer.
    if (const auto* walk = object.locomotor->runtime_payload.get_if<locomotion::runtime_payload::WalkRuntime>()) {
      return walk->moving;
    }
  }
  return movement::ready_producer::is_moving_now(object, OwnerSpeeds(world, services), frame_of(world));
}

// The tri-state moving answer; an undetermined one is the error.
util::Result<bool> moving_state(const GameEntity& object, std::string_view error) {
  // The query has three answers, and taking "no answer" for "standing" would let a man drop or
  // scatter on a guess. The caller's text tells which step needed the answer.
  const std::uint8_t state = movement::motion_query::is_moving(object);
  if (state == movement::motion_query::kNoAnswer) return util::fail("{}", error);
  return state == movement::motion_query::kTrue;
}

bool fly_speed(const GameEntity& object) {
  const auto speed = X87Chop53::load_f64(object.foot_speed.native_applied_fraction());
  // The stored fraction is never a NaN; a failed load counts as not above.
  if (!speed) return false;
  // Strictly greater: a stored fraction of exactly 0.8 is not above the floor, and a moving
  // jumpjet then plays Hover instead of Fly.
  return X87Chop53::compare(*speed, *X87Chop53::load_f64(kFlySpeedFloor)) == std::strong_ordering::greater;
}

// Which types may steal depends on the rules in play. Under Onyx play either the vehicle thief
// flag or the driver rules suffice and the plain thief flag is ignored; otherwise only the thief
// flag counts. An unset flag means no.
bool thief_type(const FrameInputs& inputs, const rules::object_type::ObjectType& type) {
  if (inputs.rules.onyx_plays) {
    return type.infantry_infiltration.vehicle_thief.value_or(false) || type.driver_rules().can_drive;
  }
  return type.infantry_infiltration.thief.value_or(false);
}

std::int32_t distance(const components::DriveCoord& a, const components::DriveCoord& b) {
  return util::native_x87::distance_3d_leptons({a.x, a.y, a.z}, {b.x, b.y, b.z});
}

// The vehicle thief. None when the step does not apply; else whether the
// thief was removed.
util::Result<std::optional<bool>> vehicle_thief(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                                InfantryTurnServices& services) {
  const GameEntity& thief = *world.substrate.store.get(id);
  if (!thief.navigation.nav_com) return std::nullopt;
  // Only a navigation target that is an object can be stolen; a thief walking to any other kind of
  // target goes through his turn as usual.
  const auto* target = std::get_if<NavTargetRef::Object>(&thief.navigation.nav_com->value);
  if (target == nullptr) return std::nullopt;
  const auto* type = world_reads::type_of(world, inputs.rules, id);
  if (type == nullptr || !thief_type(inputs, *type)) return std::nullopt;
  const std::uint64_t vehicle_id = target->id;
  const GameEntity* vehicle = world.substrate.store.get(vehicle_id);
  // The target must be a Unit of a different owner that is not allied with the thief. A vehicle
  // that has meanwhile changed to a friendly owner therefore ends the step here, without a new
  // destination.
  if (vehicle == nullptr || vehicle->category != EntityCategory::Unit || vehicle->owner == thief.owner ||
      services.is_allied(world, thief.owner, vehicle->owner)) {
    return std::nullopt;
  }
  const auto at = movement::foot_coordinate::current_coordinate(thief);
  const auto vehicle_at = movement::foot_coordinate::current_coordinate(*vehicle);
  const std::int32_t apart = distance(at, vehicle_at);
  // The height difference counts either way.
  if (apart < kThiefReach && std::abs(vehicle_at.z - at.z) < kThiefHeight) {
    if (inputs.rules.onyx_plays) {
      auto captured = services.onyx_capture_vehicle(world, inputs, id, vehicle_id);
      if (!captured) return std::unexpected(std::move(captured.error()));
      // A declined capture leaves the thief in the world. False still tells the caller that the
      // step applied, and no destination is given on this visit.
      if (!*captured) return false;
      services.uninit(world, inputs, id);
      return true;
    }
    // Copied before the services run, since they may change the world that the thief reference
    // points into.
    const intern::InternedId house = thief.owner;
    // The thief's position in the infantry type list; none (all bits set)
    // for a type outside it.
    const auto position = inputs.rules.type_array_index(
        static_cast<std::uint32_t>(rules::object_type::ObjectCategory::Infantry), world.interner.name(thief.type_ref));
    const std::uint32_t type_index = position ? static_cast<std::uint32_t>(*position) : 0xFFFFFFFFu;
    // The order matters. The tag input, the radio sign-off and the detaching happen while the
    // vehicle still has its old owner; the tag transfer needs the thief's id, so the thief must
    // still exist; the owner changes after that.
    services.dispatch_object_tag_input(world, inputs, vehicle_id);
    services.transmit_to_contact(world, inputs, vehicle_id, kRadioOverAndOut);
    services.detach_all(world, inputs, vehicle_id);
    services.transfer_object_tag(world, id, vehicle_id);
    services.change_owner(world, inputs, vehicle_id, house);
    // Looked up again after the owner change, and skipped if the vehicle is no longer there. The
    // index is stored before the stolen event, so whoever handles the event can already read it.
    if (GameEntity* seized = world.substrate.store.get_mut(vehicle_id)) {
      seized->seldom->capture_infantry_type_index = type_index;
    }
    services.raise_module_event(world, inputs, kVehicleStolenEvent, vehicle_id);
    // The thief goes last, because the steps above still use his id. True makes the turn stop at
    // once.
    services.uninit(world, inputs, id);
    return true;
  }
  // Out of reach, so the thief goes on chasing. The rest only decides whether his present
  // destination still fits the vehicle's place, to avoid a new assignment on every visit.
  const auto destination = movement::motion_query::destination(thief, world.resolved_terrain_grid());
  if (!destination) return util::fail("Thief {} has no active locomotor destination", id);
  // An all-zero destination counts as having none and is always replaced.
  bool reassign = *destination == components::DriveCoord{};
  // Near the vehicle the check is fine: at 400 leptons apart, a destination 129 from the vehicle
  // is replaced and one 128 from it is kept.
  if (!reassign && apart <= kThiefNear) reassign = distance(*destination, vehicle_at) > kThiefReach;
  if (!reassign && apart > kThiefNear) {
    // Far away only a change of cell counts. With the destination at x 1000 (cell 3) and the same
    // y, a vehicle at x 1020 is still in cell 3 and nothing happens; at x 1030 it is in cell 4 and
    // the thief is sent anew.
    reassign = (destination->x >> 8) != (vehicle_at.x >> 8) || (destination->y >> 8) != (vehicle_at.y >> 8);
  }
  if (reassign) {
    if (auto assigned = services.assign_destination_represented(world, inputs, id, NavTargetRef::object(vehicle_id));
        !assigned) {
      return util::fail("Thief {} destination: {}", id, assigned.error().message());
    }
  }
  // The step applied but the thief lives on. The caller still counts this as having acted, even if
  // no new destination was needed.
  return false;
}

// The panic check of the fear step: a Fraidycat above 50 fear, standing
// still without a navigation target, scatters in place.
util::Result<bool> panic_check(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                               const rules::object_type::ObjectType& type, InfantryTurnServices& services) {
  const GameEntity& object = *world.substrate.store.get(id);
  // The fear read here has already been lowered by fear_step on the same visit. A man who came in
  // with 51 is at 50 and stays; one who came in with 52 is at 51 and may scatter.
  if (!type.combat.fraidycat || object.infantry->fear_level <= kProneFear) return false;
  const auto* leaf = leaf_of(object);
  if (leaf == nullptr) return util::fail("Infantry panic requires its Doing leaf");
  // A man busy with a deploy action or still falling keeps to that and does not run.
  if (deploy_doing(leaf->doing) || object.is_falling_down()) return false;
  auto moving = moving_state(object, "Infantry panic requires active IsMoving state");
  if (!moving) return std::unexpected(std::move(moving.error()));
  if (*moving || object.navigation.nav_com) return false;
  if (!object.infantry) return util::fail("Infantry panic requires its class runtime");
  if (auto scattered = world_scatter::scatter(world, inputs, id, std::nullopt, true, false, services); !scattered) {
    return std::unexpected(std::move(scattered.error()));
  }
  // Says that the scatter was made without an error, which fear_step reports as having acted.
  return true;
}

// Fear, prone and panic; whether it acted.
util::Result<bool> fear_step(Simulation& world, FrameInputs& inputs, WorldInfantryActionHost& host, std::uint64_t id,
                             InfantryTurnServices& services) {
  GameEntity* object = world.substrate.store.get_mut(id);
  const bool onyx_form = inputs.rules.reads_onyx_way;
  // An offline man in the Onyx form still calms down by one point a visit, whatever his type, but
  // changes neither posture nor place.
  if (onyx_form && object->deactivated.is_offline()) {
    if (object->infantry && object->infantry->fear_level > 0) --object->infantry->fear_level;
    return false;
  }
  if (!object->infantry) return util::fail("Infantry fear requires its class runtime");
  const auto* type = world_reads::type_of(world, inputs.rules, id);
  if (type == nullptr) return util::fail("Infantry fear requires its native type");
  // A fearless type does not lose fear here, so any level it has been given stays until something
  // else changes it.
  if (object->infantry->fear_level > 0 && !type->combat.fearless) {
    --object->infantry->fear_level;
    // Outside the Onyx form, the one visit on which fear falls from 1 to 0 refills an armed man's
    // empty ammo. A man who was already at 0 gets nothing, nor does one with any ammo left.
    if (!onyx_form && object->infantry->fear_level == 0 && services.is_armed(world, id)) {
      object = world.substrate.store.get_mut(id);
      if (object == nullptr) util::invariant_failed("retained fear receiver");
      auto& ammo = object->seldom->ammo;
      if (ammo && ammo->current == 0) ammo->current = type->combat.ammo;
    }
  }
  const auto* leaf = leaf_of(*object);
  if (leaf == nullptr) return util::fail("Infantry fear requires its Doing leaf");
  bool acted = false;
  // Deploy actions have their own pose, so neither Up nor Down may interrupt them.
  if (!deploy_doing(leaf->doing)) {
    const std::uint16_t fear = object->infantry->fear_level;
    // Fear has already dropped by one when it is compared. A prone man who comes in with 51 is at
    // 50 and stays down; on the next visit he is at 49 and gets up.
    if (object->infantry->is_prone && fear < kProneFear) {
      if (auto up = act(world, inputs, host, id, doing::kUp, false); !up) return std::unexpected(std::move(up.error()));
      acted = true;
    } else if (!object->infantry->is_prone && fear >= kProneFear) {
      if (!services.owner_found(world, id)) return util::fail("Infantry fear requires its native House");
      bool still = true;
      // A human owner's men drop only when they have no navigation target and are not moving, so
      // that fear does not break off a walk. Other owners' men drop even on the move.
      if (services.owner_human(world, inputs, id)) {
        if (object->navigation.nav_com) {
          still = false;
        } else {
          auto moving = moving_state(*object, "Infantry fear requires active IsMoving state");
          if (!moving) return std::unexpected(std::move(moving.error()));
          still = !*moving;
        }
      }
      // The land is read only in the Onyx form and only for a man who could drop. Otherwise -1
      // stands for "not read", and the water and beach check does not hold him up.
      const std::int32_t land = still && onyx_form ? land_type_of(world, *object) : -1;
      const bool wet = land == movement::infantry_action::kLandWater || land == movement::infantry_action::kLandBeach;
      // A fraidycat does not lie down from fear: once above 50 he is handled by the panic check
      // below.
      if (still && !type->combat.fraidycat && !wet) {
        if (auto down = act(world, inputs, host, id, doing::kDown, false); !down) {
          return std::unexpected(std::move(down.error()));
        }
        acted = true;
      }
    }
  }
  // The actions above may change the man but must leave him in the store with his runtime. Losing
  // either is treated as a broken invariant and not as an ordinary error, since the panic check
  // reads both without asking.
  if (world.substrate.store.get(id) == nullptr) util::invariant_failed("retained fear receiver");
  if (!world.substrate.store.get(id)->infantry) util::invariant_failed("retained Infantry runtime");
  auto panicked = panic_check(world, inputs, id, *type, services);
  if (!panicked) return std::unexpected(std::move(panicked.error()));
  return acted || *panicked;
}

}  // namespace

// --- The infantry action host -----------------------------------------------

bool WorldInfantryActionHost::exists(std::uint64_t id) const { return world_.substrate.store.get(id) != nullptr; }

// The type index given here is the handle's index among all object types, which is how
// sequence_set reads it back. It is not the position in the infantry list that a theft records.
std::optional<InfantryTypeFacts> WorldInfantryActionHost::infantry_type(std::uint64_t id) const {
  const GameEntity* object = world_.substrate.store.get(id);
  if (object == nullptr || object->category != EntityCategory::Infantry || !world_.interner.issued(object->type_ref)) {
    return std::nullopt;
  }
  const auto row = static_cast<std::uint32_t>(rules::object_type::ObjectCategory::Infantry);
  const auto handle = inputs_.rules.type_handle_in_category(row, world_.interner.name(object->type_ref));
  if (!handle) return std::nullopt;
  const auto& type = inputs_.rules.object(*handle);
  return InfantryTypeFacts{static_cast<std::int32_t>(handle->index), type.movement.movement_zone,
                           type.infantry_art.crawls};
}

const rules::animation_sequence::SequenceSet* WorldInfantryActionHost::sequence_set(
    const InfantryTypeFacts& type) const {
  // The cast lets one comparison cover both ends: an index of -1 becomes 4294967295 and fails the
  // size check just as one past the end does.
  const auto index = static_cast<std::uint32_t>(type.type_index);
  if (index >= inputs_.rules.all_objects().size()) return nullptr;
  return inputs_.rules.animation_sequence_by_handle(inputs_.rules.issue<rules::ruleset::TypeHandle>(index));
}

// An empty result means there is no infantry leaf. That differs from the value kNone, which is a
// leaf with no action and makes the sequencer choose one.
std::optional<std::int32_t> WorldInfantryActionHost::doing(std::uint64_t id) const {
  const GameEntity* object = world_.substrate.store.get(id);
  const auto* leaf = object != nullptr ? leaf_of(*object) : nullptr;
  if (leaf == nullptr) return std::nullopt;
  return leaf->doing;
}

void WorldInfantryActionHost::write_doing(std::uint64_t id, std::int32_t d,
                                          const movement::infantry_action::StageStart& stage) {
  GameEntity* object = world_.substrate.store.get_mut(id);
  auto* leaf = object != nullptr ? leaf_of(*object) : nullptr;
  if (leaf == nullptr) return;
  // The action and its stage must change together. The sequencer compares the stage with the new
  // action's frame count, so a stage left from the old action could end the new one too early.
  leaf->doing = d;
  world_.substrate.store.restart_native_stage(id, stage.stage, static_cast<std::uint32_t>(stage.frame), stage.rate);
}

std::int32_t WorldInfantryActionHost::water_state(std::uint64_t id) const {
  const GameEntity* object = world_.substrate.store.get(id);
  const auto* leaf = object != nullptr ? leaf_of(*object) : nullptr;
  return leaf != nullptr ? leaf->water_state : 2;
}

void WorldInfantryActionHost::set_water_state(std::uint64_t id, std::int32_t state) {
  GameEntity* object = world_.substrate.store.get_mut(id);
  if (auto* leaf = object != nullptr ? leaf_of(*object) : nullptr) leaf->water_state = state;
}

// While this latch is set, a moving jumpjet does not change to Fly or Hover, and the next turn
// looks for the end of the firing pose.
void WorldInfantryActionHost::clear_firing_latch(std::uint64_t id) {
  GameEntity* object = world_.substrate.store.get_mut(id);
  if (auto* leaf = object != nullptr ? leaf_of(*object) : nullptr) leaf->firing_sequence_latch = 0;
}

bool WorldInfantryActionHost::falling(std::uint64_t id) const {
  const GameEntity* object = world_.substrate.store.get(id);
  return object != nullptr && object->is_falling_down();
}

std::optional<bool> WorldInfantryActionHost::slave_load_full(std::uint64_t id) const {
  return services_.slave_load_full(world_, id);
}

std::int32_t WorldInfantryActionHost::land_type(std::uint64_t id) const {
  const GameEntity* object = world_.substrate.store.get(id);
  return object != nullptr ? land_type_of(world_, *object) : 0;
}

bool WorldInfantryActionHost::on_bridge(std::uint64_t id) const {
  const GameEntity* object = world_.substrate.store.get(id);
  return object != nullptr && object->on_bridge.value;
}

void WorldInfantryActionHost::play_water_sound(std::uint64_t id, bool entering) {
  services_.play_water_sound(world_, id, entering);
}

bool WorldInfantryActionHost::high_flying(std::uint64_t id) const { return services_.high_flying(world_, id); }

// Empty without an infantry runtime, so callers can tell "no fear state" from a fear of 0.
std::optional<std::uint16_t> WorldInfantryActionHost::fear_level(std::uint64_t id) const {
  const GameEntity* object = world_.substrate.store.get(id);
  if (object == nullptr || !object->infantry) return std::nullopt;
  return object->infantry->fear_level;
}

std::optional<bool> WorldInfantryActionHost::prone(std::uint64_t id) const {
  const GameEntity* object = world_.substrate.store.get(id);
  if (object == nullptr || !object->infantry) return std::nullopt;
  return object->infantry->is_prone;
}

void WorldInfantryActionHost::set_prone(std::uint64_t id, bool prone) {
  GameEntity* object = world_.substrate.store.get_mut(id);
  // This flag is what fear_step reads to choose between Up and Down, and what the movement actions
  // read to choose between Crawl and Walk.
  if (object != nullptr && object->infantry) object->infantry->is_prone = prone;
}

bool WorldInfantryActionHost::water_prone() const { return services_.water_prone(world_); }

std::int32_t WorldInfantryActionHost::game_speed() const { return services_.game_speed(world_); }

util::Result<void> WorldInfantryActionHost::emit_deploy_action_sound(std::uint64_t id, std::int32_t d) {
  return services_.emit_deploy_action_sound(world_, id, d);
}

// The world's own scenario stream, not a copy. Each draw moves it on for its other users, so
// adding, dropping or reordering draws changes later random results.
rng::SimRng& WorldInfantryActionHost::generator() { return world_.scenario_rng; }

std::int32_t WorldInfantryActionHost::frame() const { return frame_of(world_); }

std::int32_t WorldInfantryActionHost::strength(std::uint64_t id) const {
  const GameEntity* object = world_.substrate.store.get(id);
  return object != nullptr ? object->health.current : 0;
}

util::Result<void> WorldInfantryActionHost::stop_driver(std::uint64_t id) {
  return services_.stop_driver(world_, inputs_, id);
}

std::int32_t WorldInfantryActionHost::mission(std::uint64_t id) const {
  const GameEntity* object = world_.substrate.store.get(id);
  // A missing object gives -1, so it matches neither the Move nor the Harvest test by accident.
  return object != nullptr ? object->mission.current_or_queued() : -1;
}

movement::infantry_action::DefaultArmFacts WorldInfantryActionHost::default_arm_facts(std::uint64_t id) const {
  movement::infantry_action::DefaultArmFacts facts;
  const GameEntity* object = world_.substrate.store.get(id);
  if (object == nullptr) return facts;
  facts.airstrike_designation = services_.airstrike_designation(world_, id);
  facts.has_target = object->attack_target.target.has_value();
  // Uses the locomotor's own answer, which is a plain yes or no. The fear step uses the
  // three-state query instead, so the two can differ for the same man.
  facts.moving = locomotor_moving(world_, *object, services_);
  facts.foot_speed = util::native_x87::NativeF64Bits::from_bits(object->foot_speed.native_applied_fraction());
  facts.prone = object->infantry && object->infantry->is_prone;
  return facts;
}

bool WorldInfantryActionHost::crashable(std::uint64_t id) const {
  const auto* type = world_reads::type_of(world_, inputs_.rules, id);
  return type != nullptr && type->movement.crashable;
}

bool WorldInfantryActionHost::has_map_cells() const { return world_.resolved_terrain.has_value(); }

std::optional<std::int32_t> WorldInfantryActionHost::cell_deck_level(std::uint64_t id) const {
  const GameEntity* e = world_.substrate.store.get(id);
  if (e == nullptr || !world_.resolved_terrain) return std::nullopt;
  const auto levels = locomotion::track_fresh::track_cell_levels(
      &*world_.resolved_terrain, static_cast<std::int16_t>(e->position.rx), static_cast<std::int16_t>(e->position.ry));
  // A cell without a deck gives no level at all, so callers cannot take a leftover level number
  // for a real deck.
  if (!levels || levels->has_deck == 0) return std::nullopt;
  return levels->deck_level;
}

bool WorldInfantryActionHost::cell_bridge_flag(std::uint64_t id) const {
  const GameEntity* e = world_.substrate.store.get(id);
  if (e == nullptr || !world_.resolved_terrain) return false;
  // Read through the cell lookup: a miss stamps the shared dummy cell.
  const auto query = ::map::resolved_terrain::native_cell::NativeCellQuery::canonical(*world_.resolved_terrain);
  return (query.flags(query.lookup(e->position.rx, e->position.ry)) & 0x100u) != 0;
}

void WorldInfantryActionHost::set_object_z(std::uint64_t id, std::int32_t z) {
  // Writes the exact height alone, whereas set_object_height goes through the position's own
  // setter together with the terrain grid.
  if (GameEntity* e = world_.substrate.store.get_mut(id)) e->position.exact_z_leptons = z;
}

void WorldInfantryActionHost::set_object_height(std::uint64_t id, std::int32_t height) {
  // On the ground with the extra height.
  if (GameEntity* e = world_.substrate.store.get_mut(id)) {
    e->position.set_height(false, height, world_.resolved_terrain_grid(), nullptr);
  }
}

std::int32_t WorldInfantryActionHost::stage(std::uint64_t id) const {
  const auto stage = world_.substrate.store.stage(id);
  // An object without a stage counts as being on frame 0, so its action is finished only if that
  // action has no frames.
  return stage ? stage->value() : 0;
}

std::vector<rules::infantry_sequence::SequenceSound> WorldInfantryActionHost::sequence_sounds(std::uint64_t id) const {
  const auto* type = world_reads::type_of(world_, inputs_.rules, id);
  if (type == nullptr) return {};
  return type->sequence_sounds();
}

void WorldInfantryActionHost::play_sound(std::uint64_t id, const std::string& sound) {
  services_.play_sound(world_, id, sound);
}

std::optional<bool> WorldInfantryActionHost::cell_entry_blocked(std::uint64_t id) const {
  const GameEntity* object = world_.substrate.store.get(id);
  if (object == nullptr || !object->infantry) return std::nullopt;
  return object->infantry->cell_entry_blocked;
}

util::Result<std::pair<std::int16_t, std::int16_t>> WorldInfantryActionHost::navigation_cell(std::uint64_t id) const {
  const GameEntity* object = world_.substrate.store.get(id);
  if (object == nullptr || !object->navigation.nav_com) return util::fail("no navigation target");
  auto at = infantry_destination::target_coordinate(world_, services_, *object->navigation.nav_com, id);
  if (!at) return std::unexpected(std::move(at.error()));
  // Leptons to cells, truncating toward zero as for the land type: a target at x 1000, y 520 is in
  // cell 3, 2.
  return std::pair{static_cast<std::int16_t>(at->x / 256), static_cast<std::int16_t>(at->y / 256)};
}

util::Result<std::int32_t> WorldInfantryActionHost::infantry_can_enter(
    std::uint64_t id, std::pair<std::int16_t, std::int16_t> cell) const {
  return services_.infantry_can_enter(world_, id, cell);
}

bool WorldInfantryActionHost::has_nav_com(std::uint64_t id) const {
  const GameEntity* object = world_.substrate.store.get(id);
  return object != nullptr && object->navigation.nav_com.has_value();
}

util::Result<void> WorldInfantryActionHost::nav_com_coordinate(std::uint64_t id) const {
  const GameEntity* object = world_.substrate.store.get(id);
  if (object == nullptr || !object->navigation.nav_com) return util::fail("no navigation target");
  // The coordinate is worked out only to learn whether that succeeds; the value is dropped and
  // just the error matters to the caller.
  auto at = infantry_destination::target_coordinate(world_, services_, *object->navigation.nav_com, id);
  if (!at) return std::unexpected(std::move(at.error()));
  return {};
}

bool WorldInfantryActionHost::moving(std::uint64_t id) const {
  const GameEntity* object = world_.substrate.store.get(id);
  return object != nullptr && locomotor_moving(world_, *object, services_);
}

bool WorldInfantryActionHost::tethered(std::uint64_t id) const {
  const GameEntity* object = world_.substrate.store.get(id);
  return object != nullptr && object->seldom->tether.partner.has_value();
}

bool WorldInfantryActionHost::in_playfield(std::uint64_t id) const {
  const GameEntity* object = world_.substrate.store.get(id);
  return object != nullptr && object->in_playfield.value;
}

util::Result<bool> WorldInfantryActionHost::can_reach_navigation_cell(std::uint64_t id) const {
  return services_.can_reach_navigation_cell(world_, id);
}

bool WorldInfantryActionHost::infiltrates(std::uint64_t id) const {
  const auto* type = world_reads::type_of(world_, inputs_.rules, id);
  return type != nullptr && type->infantry_infiltration.infiltrate;
}

void WorldInfantryActionHost::queue_null_destination(std::uint64_t id) { services_.queue_null_destination(world_, id); }

// --- The action turn --------------------------------------------------------

util::Result<TurnOutcome> infantry_action_turn(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                               InfantryTurnServices& services) {
  TurnOutcome outcome;
  // A missing or dead object gives an untouched outcome and not an error, so the caller need not
  // check beforehand.
  if (live(world, id) == nullptr) return outcome;
  WorldInfantryActionHost host(world, inputs, services);

  // The firing reset.
  {
    GameEntity& object = *world.substrate.store.get_mut(id);
    auto* leaf = leaf_of(object);
    const auto stage = world.substrate.store.stage(id);
    // Firing is over when the latch is set and the stage's rate is 0, meaning that the frames no
    // longer advance. Without this reset the man would keep his last firing pose.
    if (leaf != nullptr && leaf->firing_sequence_latch != 0 && stage && stage->rate() == 0) {
      // Cleared before the action is played, so that an action that fails is not tried again on
      // every later turn.
      leaf->firing_sequence_latch = 0;
      // A man who fired while deployed goes back to Deployed and not to Ready, which would stand
      // him up without an Undeploy.
      const std::int32_t rest = deploy_doing(leaf->doing) ? doing::kDeployed : doing::kReady;
      if (auto done = act(world, inputs, host, id, rest, false); !done) return std::unexpected(std::move(done.error()));
      outcome.acted = true;
    }
  }
  if (world.substrate.store.get(id) == nullptr) util::invariant_failed("retained action receiver");

  // The departing team.
  if (world.substrate.store.get(id)->in_playfield.value && services.mark_member_team_leaving_map(world, id)) {
    outcome.acted = true;
  }

  // The vehicle thief.
  auto thief = vehicle_thief(world, inputs, id, services);
  if (!thief) return std::unexpected(std::move(thief.error()));
  // Two layers: an empty value means the step did not apply, while a present one means he acted,
  // either still chasing (false) or removed by the theft (true).
  if (*thief) {
    outcome.acted = true;
    // The thief is gone, so the fear, fire and sequence steps must not run for his id.
    if (**thief) return outcome;
  }

  services.post_movement_promote(world, inputs, id);

  // Checked afresh because the promotion step just before may have changed the world, and
  // fear_step uses the object without a null check.
  if (const GameEntity* object = world.substrate.store.get(id);
      object != nullptr && object->category == EntityCategory::Infantry) {
    auto feared = fear_step(world, inputs, host, id, services);
    if (!feared) return std::unexpected(std::move(feared.error()));
    outcome.acted = outcome.acted || *feared;
  }

  // Runs even if the object is gone by now. Its answer is handed to the caller in the outcome and
  // does not steer the rest of this turn.
  auto commit = services.commit_fire_visit(world, inputs, id);
  if (!commit) return std::unexpected(std::move(commit.error()));
  outcome.commit = *commit;

  // The fire visit may have killed the man, so he must be alive to go on. The sequencer answers
  // true when he is dead or removed, and then no movement pose may be played.
  if (live(world, id) != nullptr && !infantry_sequencer(world, inputs, id, services)) {
    infantry_movement_actions(world, inputs, id, services);
  }
  return outcome;
}

bool infantry_sequencer(Simulation& world, FrameInputs& inputs, std::uint64_t id, InfantryTurnServices& services) {
  const GameEntity* object = world.substrate.store.get(id);
  // False means "not removed", so an object without an infantry leaf still gets its movement
  // actions.
  if (object == nullptr || leaf_of(*object) == nullptr) return false;
  WorldInfantryActionHost host(world, inputs, services);
  // Kept as a copy, because the actions below overwrite Doing while the code still needs to know
  // which action had finished.
  const std::int32_t current = leaf_of(*object)->doing;
  const bool held = web_holds(world, *object);

  if (current == doing::kNone) {
    // A web also keeps a man without an action from getting a default one until it runs out.
    if (!held) {
      movement::infantry_action::infantry_default_action(host, id, current);
      follow_ups_logged(world, inputs, id);
    }
  } else {
    const auto type = host.infantry_type(id);
    const auto* set = type ? host.sequence_set(*type) : nullptr;
    // With 6 frames, stages 0 to 5 are still playing and stage 6 is finished. Without a sequence
    // set the count is 0, so the action counts as finished at once and cannot hang.
    const std::int32_t frames = set != nullptr ? movement::infantry_action::doing_frame_count(*set, current) : 0;
    const bool finished = host.stage(id) >= frames;
    bool proceeds = finished;
    if (finished && held) {
      // A web freezes a man at the end of his action, except that deaths go on; otherwise a webbed
      // man who dies would never be removed.
      proceeds = (current >= doing::kDie1 && current <= doing::kDie5) || current == doing::kWetDie1 ||
                 current == doing::kWetDie2 || (current >= doing::kAirDeathStart && current <= doing::kAirDeathFinish);
    }
    if (proceeds) {
      // A finished sequence hands over forced, as the default action does.
      switch (current) {
        case doing::kWetDie1:
        case doing::kWetDie2:
        case doing::kAirDeathFinish:
          services.uninit(world, inputs, id);
          // The object is gone: returning here skips the landing check and the sounds, and true
          // keeps the caller from playing movement actions.
          return true;
        case doing::kAirDeathStart:
          act_logged(world, inputs, host, id, doing::kAirDeathFalling, true);
          break;
        case doing::kStruggle:
          act_logged(world, inputs, host, id, doing::kProne, true);
          break;
        case doing::kDie1:
        case doing::kDie2:
        case doing::kDie3:
        case doing::kDie4:
        case doing::kDie5:
          // The body must be left first, since the service finds the dead man by his id and the
          // next call removes him.
          services.leave_dead_body(world, inputs, id);
          services.uninit(world, inputs, id);
          return true;
        case doing::kParadrop:
          // The end of the frames does not end a paradrop, as the fall may last longer than the
          // sequence. The landing check after the switch does that.
          break;
        case doing::kDeploy:
        case doing::kUndeploy: {
          auto completed = services.infantry_deploy_completion(world, inputs, id);
          if (!completed) {
            util::log::debug(kLogTarget, "infantry {} deployment: {}", id, completed.error().message());
          } else if (*completed) {
            // Only a true answer raises the event. By the contract of deploy_completion that is
            // the end of Deploy, while Undeploy gives false.
            services.raise_deployed_event(world, inputs, id);
          }
          // Needed after an error too, because the completion leaves the follow-ups it queued for
          // its caller to apply.
          follow_ups_logged(world, inputs, id);
          break;
        }
        case doing::kShovel: {
          const GameEntity* digger = world.substrate.store.get(id);
          // Digging repeats as long as the mission is Harvest; on any other mission, or if the man
          // is missing, the choice is Ready.
          const bool harvests = digger != nullptr && digger->mission.current_or_queued() == kMissionHarvest;
          act_logged(world, inputs, host, id, harvests ? doing::kShovel : doing::kReady, true);
          break;
        }
        default: {
          const auto* entry = set != nullptr ? set->infantry_action(current) : nullptr;
          // Some sequences end facing a set way. The body is turned before the next action is
          // chosen, so that this action starts from the right facing.
          if (entry != nullptr && entry->facing_hint) {
            const auto facing =
                rules::infantry_sequence::completion_facing(static_cast<std::int32_t>(*entry->facing_hint));
            GameEntity* turning = world.substrate.store.get_mut(id);
            if (facing && turning != nullptr) {
              animation::snap_completion_facing(turning->body_facing, *facing, world.session.binary_frame);
            }
          }
          // Gets the finished action and not just the id, so that the choice of the next one can
          // depend on what has just ended.
          movement::infantry_action::infantry_default_action(host, id, current);
          follow_ups_logged(world, inputs, id);
          break;
        }
      }
    }
  }

  // Looks at the fall and not at the frames, so a man who lands in the middle of the paradrop
  // sequence changes to Ready on the same visit.
  if (const GameEntity* dropped = world.substrate.store.get(id); dropped != nullptr && leaf_of(*dropped) != nullptr &&
                                                                 leaf_of(*dropped)->doing == doing::kParadrop &&
                                                                 !dropped->is_falling_down()) {
    act_logged(world, inputs, host, id, doing::kReady, false);
  }
  // After the handover, so the sounds go by the action and stage as this visit leaves them.
  movement::infantry_action::infantry_sequence_sounds(host, id);
  const GameEntity* after = world.substrate.store.get(id);
  return after == nullptr || !after->is_object_alive();
}

void infantry_movement_actions(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                               InfantryTurnServices& services) {
  WorldInfantryActionHost host(world, inputs, services);
  {
    const GameEntity* object = world.substrate.store.get(id);
    if (object == nullptr) return;
    // A man on a Move mission who stands still has either lost his way or arrived. With a target
    // left he is sent there again; without one he goes idle.
    if (object->mission.current_or_queued() == kMissionMove && !locomotor_moving(world, *object, services)) {
      if (object->navigation.nav_com) {
        // A copy, because the assignment may rewrite the navigation target that a reference would
        // point into.
        const NavTargetRef target = *object->navigation.nav_com;
        auto assigned = infantry_destination::assign_infantry_destination(world, inputs, id, target, services);
        if (!assigned) {
          util::log::debug(kLogTarget, "Infantry {} stopped Move destination: {}", id, assigned.error().message());
        }
        // Done even when the assignment failed. The walker is looked up again, as the assignment
        // may have changed or removed him.
        if (GameEntity* walker = world.substrate.store.get_mut(id)) walker->foot_speed.set_speed_fraction(65536);
      } else {
        services.infantry_enter_idle_mode(world, inputs, id);
      }
    }
  }
  if (auto dropped = movement::infantry_action::infantry_drop_unreachable_nav_com(host, id); !dropped) {
    util::log::debug(kLogTarget, "infantry {} unreachable target: {}", id, dropped.error().message());
  }
  // Applied before the object is read again, so that the choice of pose below sees the state after
  // the queued changes.
  follow_ups_logged(world, inputs, id);

  const GameEntity* object = world.substrate.store.get(id);
  if (object == nullptr) return;
  const auto* leaf = leaf_of(*object);
  if (locomotor_moving(world, *object, services)) {
    const auto* type = world_reads::type_of(world, inputs.rules, id);
    if (type != nullptr && type->movement.jump_jet && object->locomotor &&
        object->locomotor->kind == LocomotorKind::Jumpjet) {
      // A jumpjet that is firing keeps its firing pose in flight. The latch is cleared by the
      // firing reset once the pose has run out.
      if (leaf != nullptr && leaf->firing_sequence_latch != 0) return;
      act_logged(world, inputs, host, id, fly_speed(*object) ? doing::kFly : doing::kHover, false);
      return;
    }
    const bool prone = object->infantry && object->infantry->is_prone;
    // Not forced, unlike the handover of a finished sequence, because this is asked on every visit
    // while the man moves.
    act_logged(world, inputs, host, id, prone ? doing::kCrawl : doing::kWalk, false);
    return;
  }
  // A missing leaf matters only from here on: a moving man gets his pose without it, but the
  // resting pose depends on the current Doing.
  if (leaf == nullptr) return;
  std::int32_t rest = doing::kNone;
  // Each moving pose goes back to its own rest, so a crawler stays prone and a swimmer stays in
  // the water. Other actions are not movement poses, and returning leaves them to finish through
  // the sequencer.
  switch (leaf->doing) {
    case doing::kWalk:
    case doing::kHover:
    case doing::kFly:
      rest = doing::kReady;
      break;
    case doing::kCrawl:
      rest = doing::kProne;
      break;
    case doing::kSwim:
      rest = doing::kTread;
      break;
    default:
      return;
  }
  act_logged(world, inputs, host, id, rest, false);
}

util::Result<bool> infantry_do_action(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                      InfantryTurnServices& services) {
  WorldInfantryActionHost host(world, inputs, services);
  // Always asks for Deploy, not forced. Unlike act it keeps the action's own yes or no for the
  // caller instead of reporting only success or error.
  auto result = movement::infantry_action::infantry_do_action_from(host, id, doing::kDeploy, false, false);
  // The follow-ups are applied in either case, but their error is returned only when the action
  // itself succeeded, so the earlier error wins.
  if (auto applied = world_reads::apply_follow_ups(world, inputs); !applied && result) {
    return std::unexpected(std::move(applied.error()));
  }
  return result;
}

}  // namespace sim::world::infantry_turn
