/*
 * Keeps a gattling building's spin in step with the frames that passed and turns a building's body
 * facing toward a target. gattling_step hands the elapsed frames to the gattling code and clears
 * the counter they came from, while gattling_idle decays the spin after a pause in firing and
 * moves the turret animation on. Both work on the same stored spin and do nothing for other types.
 */
#include "sim/unit_ai/building_steps.h"

#include <optional>

#include "rules/object_type.h"
#include "rules/ruleset/rule_set.h"
#include "sim/combat/fire_error_world.h"
#include "sim/game_entity/combat/combat_weapon.h"
#include "sim/game_entity/combat/gattling.h"
#include "sim/unit_ai/common_steps.h"
#include "sim/world/simulation.h"
#include "sim/world/world_reads.h"

namespace sim::unit_ai {

namespace {

using game_entity::GameEntity;
using rules::object_type::ObjectType;

std::int32_t frame_of(const Simulation& world) { return static_cast<std::int32_t>(world.session.binary_frame); }

const ObjectType* building_type(const Simulation& world, const FrameInputs& inputs, std::uint64_t id) {
  const GameEntity* e = world.substrate.store.get(id);
  if (e == nullptr || e->category != map::entities::EntityCategory::Structure) return nullptr;
  return world::world_reads::object_type_of(world, inputs.rules, *e);
}

// A queued mission counts only while no current one is set, so a building about to attack is
// already treated as attacking.
std::int32_t effective_mission(const GameEntity& e) {
  const std::int32_t current = mission_of(e.mission.current);
  return current == kNoMission ? mission_of(e.mission.queued) : current;
}

}  // namespace

bool gattling_step(Simulation& world, const FrameInputs& inputs, std::uint64_t id, bool idle) {
  const ObjectType* type = building_type(world, inputs, id);
  if (type == nullptr || !type->projected.is_gattling) return false;
  const GameEntity* e = world.substrate.store.get(id);
  // The elapsed frames are the AI counter plus the visits the store still owes this object, so
  // both must be read before the counter is cleared below.
  const auto frames = static_cast<std::int32_t>(e->mission.ai_counter + world.substrate.store.owed_visits(id));
  combat::gattling::WorldGattlingSounds sounds(world);
  if (idle) {
    combat::gattling::gattling_update(world, inputs.rules, id, frames, sounds);
  } else {
    combat::gattling::gattling_increase(world, inputs.rules, id, frames, sounds);
  }
  // Clearing the counter keeps the next call from counting the same frames twice. The entity is
  // looked up again because the gattling call was given the whole world to change.
  if (GameEntity* w = world.substrate.store.get_mut(id)) w->mission.ai_counter = 0;
  return true;
}

void gattling_idle(Simulation& world, const FrameInputs& inputs, std::uint64_t id) {
  // Service buildings' ammunition refills wait on the weapons' ammunition
  // answers; only the gattling spin is kept here.
  if (!ai_alive(world, id)) return;
  const ObjectType* type = building_type(world, inputs, id);
  if (type == nullptr || !type->projected.is_gattling) return;
  const std::optional<entity_store::HotRow> hot = world.substrate.store.hot_of(id);
  const std::int64_t last_fire = hot ? hot->last_fire_frame.frame : -1;
  GameEntity* w = world.substrate.store.get_mut(id);
  // Taken before the decay, so that the frame in which the spin reaches zero can still be told
  // from one in which it was already still.
  const bool spinning = w->gattling->value > 0;
  std::int32_t step = 0;
  if (effective_mission(*w) != kAttack) {
    const std::int32_t frame = frame_of(world);
    // With a delay of 30 and a last shot at frame 100, decay starts at frame 136, the first with a
    // difference above 35. A building without a hot row uses -1 as its last shot. The 64-bit
    // subtraction cannot overflow.
    if (static_cast<std::int64_t>(frame) - last_fire > inputs.rules.general.guard_area_targeting_delay + 5) {
      combat::gattling::GattlingState state = *w->gattling;
      state.idle_decay(type->projected.gattling_stages, combat::combat_weapon::rank_of(w->veterancy.raw.bits()) == 200);
      // A state that has decayed to zero is stored as an empty value, not as a filled one holding
      // zeros.
      w->gattling = state.is_zero() ? util::sparse::Sparse<combat::gattling::GattlingState>()
                                    : util::sparse::Sparse<combat::gattling::GattlingState>::filled(state);
    }
    if (w->gattling->value > 0) {
      // A building still inside the delay also lands here, since its spin has not decayed yet, and
      // advances by 2.
      step = spinning ? 2 : 1;
    } else if (spinning) {
      step = 1;
    }
  } else if (spinning) {
    step = 1;
  }
  if (step == 0) return;
  if (std::uint32_t* frame = world.substrate.store.turret_anim_frame_mut(id))
    *frame += static_cast<std::uint32_t>(step);
}

void aim_turret(Simulation& world, const FrameInputs& inputs, std::uint64_t id,
                const combat::attack_target::TargetKind& target) {
  const GameEntity* e = world.substrate.store.get(id);
  const auto to = combat::fire_error_world::target_point(world, inputs.rules, target);
  // The target's point is optional and the building may be gone; in either case the old facing
  // stays untouched.
  if (e == nullptr || !to) return;
  const auto direction =
      combat::fire_error_world::facing_toward(combat::fire_error_world::entity_point(inputs.rules, world, *e), *to);
  world.substrate.store.get_mut(id)->body_facing.set(direction, frame_of(world));
}

}  // namespace sim::unit_ai
