#include "sim/unit_ai/building_attack.h"

#include <cstdlib>
#include <optional>
#include <variant>

#include "rules/art_data.h"
#include "rules/object_type.h"
#include "rules/ruleset/rule_set.h"
#include "sim/combat/fire_error_world.h"
#include "sim/mission/authority.h"
#include "sim/object_pass/techno_ai/target_scan.h"
#include "sim/unit_ai/building_steps.h"
#include "sim/unit_ai/common_steps.h"
#include "sim/world/simulation.h"
#include "sim/world/world_reads.h"
#include "util/panic.h"

namespace sim::unit_ai {

namespace {

using combat::fire_error::FireError;
using game_entity::GameEntity;
using rules::object_type::ObjectType;
using world::techno_ai::DelayedFire;
using world::techno_ai::DelayedWeapon;
using world::techno_ai::SupportBeam;
namespace scan = world::techno_ai::target_scan;
namespace weapon = combat::combat_weapon;

constexpr std::int32_t kDeliberate = 28;

std::int32_t frame_of(const Simulation& world) { return static_cast<std::int32_t>(world.session.binary_frame); }

const ObjectType* building_type(const Simulation& world, const FrameInputs& inputs, std::uint64_t id) {
  const GameEntity* e = world.substrate.store.get(id);
  if (e == nullptr || e->category != map::entities::EntityCategory::Structure) return nullptr;
  return world::world_reads::object_type_of(world, inputs.rules, *e);
}

std::int32_t weapon_index_of(weapon::WeaponSlot slot) {
  switch (slot) {
    case weapon::WeaponSlot::Primary:
      return 0;
    case weapon::WeaponSlot::Secondary:
      return 1;
    case weapon::WeaponSlot::BunkerAir:
      return weapon::kBunkerAirIndex;
  }
  return 0;
}

void set_ready_latch(Simulation& world, std::uint64_t id) {
  auto* leaf = std::get_if<mission::leaf::BuildingMissionLeaf>(&world.substrate.store.get_mut(id)->mission_leaf);
  if (leaf == nullptr) util::invariant_failed("Building Mission leaf writer used for another category");
  leaf->ready_latch = 1;
}

void reset_support_count(Simulation& world, std::uint64_t id) {
  if (GameEntity* w = world.substrate.store.get_mut(id)) w->building.write().prism_support_count = 0;
}

void reset_ai_counter(Simulation& world, std::uint64_t id) {
  if (GameEntity* w = world.substrate.store.get_mut(id)) w->mission.ai_counter = 0;
}

void advance_turret_anim(Simulation& world, std::uint64_t id) {
  if (std::uint32_t* frame = world.substrate.store.turret_anim_frame_mut(id)) *frame += 1;
}

// The direction from the building to the target; none when the target has
// no point.
std::optional<std::uint16_t> direction_to(const Simulation& world, const FrameInputs& inputs, std::uint64_t id,
                                          const combat::attack_target::TargetKind& target) {
  const GameEntity* e = world.substrate.store.get(id);
  const auto to = combat::fire_error_world::target_point(world, inputs.rules, target);
  if (e == nullptr || !to) return std::nullopt;
  return combat::fire_error_world::facing_toward(combat::fire_error_world::entity_point(inputs.rules, world, *e), *to);
}

// Fire error 2 with a voxel turret already within one frame's turn of the
// target: the facing snaps there and the check is made again.
FireError facing_retry(Simulation& world, const FrameInputs& inputs, std::uint64_t id, const ObjectType& type,
                       const combat::attack_target::TargetKind& target, std::uint32_t index) {
  // A turret brought by an upgrade is not counted yet: the type's own.
  if (!type.combat.turret || !type.combat.turret_anim_is_voxel) return FireError::Facing;
  const auto direction = direction_to(world, inputs, id, target);
  if (!direction) return FireError::Facing;
  const std::int32_t frame = frame_of(world);
  const GameEntity* e = world.substrate.store.get(id);
  const auto difference =
      static_cast<std::int16_t>(static_cast<std::uint16_t>(*direction - e->body_facing_current(frame)));
  const auto step =
      static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint32_t>(type.combat.rot) * 256u));
  if (type.combat.rot != 0 &&
      std::abs(static_cast<std::int32_t>(difference)) > std::abs(static_cast<std::int32_t>(step))) {
    return FireError::Facing;
  }
  world.substrate.store.get_mut(id)->body_facing.snap(*direction, frame);
  return scan::fire_error_at(world, inputs.rules, id, target, index, true);
}

// Queue Guard and commence, unless the building waits.
void back_to_guard(Simulation& world, std::uint64_t id, AiNeighbours& neighbours) {
  if (!building_waits(world, id)) queue_and_commence(world, id, kGuard, neighbours);
}

// The target is gone or cannot be fired at: it is cleared and the building
// goes back to guard.
StepResult<std::int32_t> clear_target_path(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                           AiNeighbours& neighbours) {
  neighbours.authority.clear_target_represented(world, id);
  if (auto applied = apply_follow_ups(world, inputs); !applied) return std::unexpected(applied.error());
  reset_support_count(world, id);
  if (building_waits(world, id)) return 1;
  gattling_step(world, inputs, id, true);
  queue_and_commence(world, id, kGuard, neighbours);
  reset_ai_counter(world, id);
  return 1;
}

// Fires at once, or arms the delayed fire the art asks for.
void fire(Simulation& world, FrameInputs& inputs, std::uint64_t id, const combat::attack_target::TargetKind& target,
          std::uint32_t index, AiNeighbours& neighbours) {
  // Upgrades with shared or bursting weapons and Onyx prism forwarding do
  // not take the shot over yet: the building's own weapon fires.
  const ObjectType* type = building_type(world, inputs, id);
  if (type == nullptr) return;
  const auto* art = inputs.rules.art().resolve_metadata_entry(type->id, type->image);
  const auto slot = weapon::slot_of_index(static_cast<std::int32_t>(index));
  if (inputs.rules.is_prism_type(*type) && !inputs.rules.onyx_plays) {
    // The stock prism tower recruits no supporters yet: it arms its own
    // primary shot, as when no supporter qualifies.
    arm_delayed_fire(world, id, art != nullptr ? art->delayed_fire_delay : 0,
                     DelayedWeapon{weapon::WeaponSlot::Primary});
    return;
  }
  if (art != nullptr && art->is_anim_delayed_fire) {
    arm_delayed_fire(world, id, art->delayed_fire_delay, DelayedWeapon{slot});
    return;
  }
  neighbours.buildings.fire_weapon(world, inputs, id, static_cast<std::int32_t>(index), target);
}

}  // namespace

bool building_waits(const Simulation& world, std::uint64_t id) {
  const GameEntity* e = world.substrate.store.get(id);
  if (e == nullptr) return false;
  const std::int32_t current = mission_of(e->mission.current);
  const std::int32_t effective = current == kNoMission ? mission_of(e->mission.queued) : current;
  return effective == kDeliberate;
}

void queue_and_commence(Simulation& world, std::uint64_t id, std::int32_t mission, AiNeighbours& neighbours) {
  const std::int32_t frame = frame_of(world);
  neighbours.authority.mission_queue_exact(world, id, mission == 255 ? kNoMission : mission, frame);
  GameEntity* w = world.substrate.store.get_mut(id);
  if (w == nullptr) return;
  mission::authority::commence_entity_mission(*w, static_cast<std::uint32_t>(frame));
}

StepResult<std::int32_t> mission_attack(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                        AiNeighbours& neighbours) {
  const GameEntity* e = world.substrate.store.get(id);
  if (e == nullptr) {
    if (auto applied = apply_follow_ups(world, inputs); !applied) return std::unexpected(applied.error());
    return 1;
  }
  const std::optional<combat::attack_target::TargetKind> target = e->attack_target.target;
  if (!target) {
    neighbours.authority.clear_target_represented(world, id);
    reset_support_count(world, id);
    // Planning actors are not held by the world yet: nothing enters idle.
    back_to_guard(world, id, neighbours);
    if (auto applied = apply_follow_ups(world, inputs); !applied) return std::unexpected(applied.error());
    return 1;
  }
  const std::uint32_t index = scan::select_weapon(world, inputs.rules, id, target);
  set_ready_latch(world, id);
  if (auto applied = apply_follow_ups(world, inputs); !applied) return std::unexpected(applied.error());

  const auto subject = scan::fire_subject(world, inputs.rules, id, target, index);
  if (!subject) return clear_target_path(world, inputs, id, neighbours);
  FireError error = combat::fire_error_world::fire_error(*subject, true);
  if (error == FireError::Facing) {
    if (const ObjectType* type = building_type(world, inputs, id)) {
      error = facing_retry(world, inputs, id, *type, *target, index);
    }
  }
  switch (error) {
    case FireError::Ok: {
      fire(world, inputs, id, *target, index, neighbours);
      if (auto applied = apply_follow_ups(world, inputs); !applied) return std::unexpected(applied.error());
      if (!gattling_step(world, inputs, id, false)) advance_turret_anim(world, id);
      return 1;
    }
    case FireError::Facing:
    case FireError::Rearm: {
      aim_turret(world, inputs, id, *target);
      const bool gattling = gattling_step(world, inputs, id, false);
      if (error == FireError::Rearm && !gattling) advance_turret_anim(world, id);
      return 2;
    }
    case FireError::Rotating:
    case FireError::Moving:
    case FireError::MustDeploy:
      aim_turret(world, inputs, id, *target);
      reset_ai_counter(world, id);
      return 1;
    case FireError::Cloaked:
      // Uncloaking to fire is the cloak's own step, not reached from here
      // yet.
      gattling_step(world, inputs, id, true);
      aim_turret(world, inputs, id, *target);
      reset_ai_counter(world, id);
      return 1;
    case FireError::Busy:
      gattling_step(world, inputs, id, true);
      return 1;
    default:
      return clear_target_path(world, inputs, id, neighbours);
  }
}

void arm_delayed_fire(Simulation& world, std::uint64_t id, std::int32_t delay, const DelayedFire& fire) {
  GameEntity* w = world.substrate.store.get_mut(id);
  if (w == nullptr) return;
  auto& part = w->building.write();
  part.pending_building_fire.pending = world::techno_ai::PendingBuildingFire{fire, delay};
  // The firing animation (slot 10, with the damaged look below the yellow
  // ratio) belongs to the building's animation slots, which the world does
  // not hold yet.
}

bool process_delayed_fire(Simulation& world, FrameInputs& inputs, std::uint64_t id, AiNeighbours& neighbours) {
  const GameEntity* e = world.substrate.store.get(id);
  if (e == nullptr || e->death.dying || e->health.current == 0) return false;
  // Onyx prism forwarding's own release is not built: the stock release
  // runs under Onyx too, so that no armed shot is kept forever.
  if (!e->building->pending_building_fire.pending) return false;
  GameEntity* w = world.substrate.store.get_mut(id);
  auto& pending = *w->building.write().pending_building_fire.pending;
  pending.remaining_ticks -= 1;
  if (pending.remaining_ticks > 0) return false;
  const DelayedFire fire = pending.fire;
  w->building.write().pending_building_fire.pending.reset();
  if (std::holds_alternative<SupportBeam>(fire)) {
    // The beam itself is drawn by the lasers, which the world does not
    // hold yet.
    w->building.write().prism_support_count = 0;
    const std::int32_t delay = inputs.rules.prism_support.delay;
    w->seldom->rearm_timer.timer = timer::CdTimer::started(frame_of(world), delay);
    return false;
  }
  if (!w->attack_target.target) return false;
  const std::optional<combat::attack_target::TargetKind> target = w->attack_target.target;
  const std::int32_t index = weapon_index_of(std::get<DelayedWeapon>(fire).slot);
  if (scan::fire_error_at(world, inputs.rules, id, target, static_cast<std::uint32_t>(index), true) != FireError::Ok) {
    return false;
  }
  return neighbours.buildings.fire_weapon(world, inputs, id, index, target);
}

}  // namespace sim::unit_ai
