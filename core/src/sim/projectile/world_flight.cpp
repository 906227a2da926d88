/*
 * Puts projectiles on the world and carries one of them through a frame. Admission enters the id
 * in both the projectile store and the logic list, and retirement takes it out of both. A visit
 * opens with the store's visit head, spawns a due trailer, builds a FlightWorld and runs the
 * flight step on its inputs. Nuke impacts and then detonations from that step go to the impacts
 * role, and the returned flag tells the caller whether the flight ended.
 */
#include "sim/projectile/world_flight.h"

#include "rules/ruleset/rule_set.h"
#include "sim/lifecycle/logic_objects.h"
#include "sim/projectile/flight.h"
#include "sim/projectile/terrain_view.h"
#include "sim/projectile/world_collision.h"
#include "sim/roles/projectile_impacts.h"
#include "sim/roles/sounds_and_animations.h"
#include "sim/world/frame_inputs.h"
#include "sim/world/simulation.h"

namespace sim::projectile {

std::string_view WorldNuke::warhead_name(InternedId warhead) const {
  return world_.interner.issued(warhead) ? world_.interner.name(warhead) : std::string_view{};
}

bool WorldNuke::nuke_ball_exists() const { return rules_.has_anim_type("NUKEBALL"); }

// Null when the payload names no type or holds an id the interner never issued, so callers must
// test the pointer before use.
const rules::projectile_type::ProjectileType* projectile_type_of(const world::Simulation& world,
                                                                 const rules::ruleset::RuleSet& rules,
                                                                 const Projectile& projectile) {
  const auto& named = projectile.payload.projectile_type;
  if (!named || !world.interner.issued(*named)) return nullptr;
  return rules.projectile(world.interner.name(*named));
}

FlightWorld::FlightWorld(const world::Simulation& world, const rules::ruleset::RuleSet& rules,
                         const Projectile& projectile, const rules::projectile_type::ProjectileType* type,
                         std::vector<std::uint64_t>* objects_read)
    : terrain_(world.resolved_terrain_grid()), collision_(world, rules, objects_read), nuke_(world, rules) {
  inputs_.frame = static_cast<std::int32_t>(world.session.binary_frame);
  // The inputs hold the addresses of sibling members, so they are valid only while this object
  // lives, and a copy would point into the original.
  inputs_.world = &collision_;
  inputs_.terrain = &terrain_;
  inputs_.gravity = rules.general.gravity;
  inputs_.homing_height_limit = rules.general.missile_safety_altitude;
  inputs_.homing_direct = false;
  // Homing is direct only for an object target that is still stored and is a Structure. The id is
  // recorded before the lookup, so a target that has vanished is listed too.
  if (const auto target = object_target_id(projectile.target)) {
    if (objects_read != nullptr) objects_read->push_back(*target);
    const game_entity::GameEntity* e = world.entities().get(*target);
    inputs_.homing_direct = e != nullptr && e->category == map::entities::EntityCategory::Structure;
  }
  inputs_.degenerates = type != nullptr && type->degenerates;
  inputs_.nuke = &nuke_;
}

std::uint64_t admit_projectile(world::Simulation& world, std::uint64_t id, const ProjectileSpawn& spawn,
                               const ProjectileCoord& at) {
  // A projectile starts above the ground under it.
  ProjectileCoord start = at;
  const std::int32_t ground = TerrainView(world.resolved_terrain_grid()).ground_z(at);
  // With ground at 104, a z of 104 or 90 becomes 105, while 106 stays.
  if (start.z <= ground) start.z = ground + 1;
  world.substrate.projectiles.spawn_at(id, static_cast<std::int32_t>(world.session.binary_frame), spawn, start);
  world::lifecycle::logic_objects::register_projectile(world, id, false);
  return id;
}

void retire_projectile(world::Simulation& world, std::uint64_t id) {
  world.substrate.projectiles.remove(id);
  world.logic.leave(id);
}

roles::StepResult<bool> visit_projectile(world::Simulation& world, world::frame_inputs::FrameInputs& inputs,
                                         std::uint64_t id, roles::Animations& animations,
                                         roles::ProjectileImpacts& impacts) {
  ProjectileStore& store = world.substrate.projectiles;
  const std::optional<ProjectileVisitHead> head = store.begin_ai_visit(id);
  if (!head) return false;
  const std::int32_t frame = static_cast<std::int32_t>(world.session.binary_frame);
  // Having a head means the store holds the id, so the result of get is dereferenced unchecked
  // here and again after the trailer; spawning the animation must not remove the projectile.
  const rules::projectile_type::ProjectileType* type = projectile_type_of(world, inputs.rules, *store.get(id));
  if (const std::optional<TrailerAnswer> trailer = store.trailer(*head, type, frame)) {
    animations.spawn_anim(world, inputs, trailer->name, {trailer->at.x, trailer->at.y, trailer->at.z});
  }
  const FlightWorld flight(world, inputs.rules, *store.get(id), type);
  const FlightInputs& in = flight.inputs();
  const std::optional<ProjectileAdvanceResult> result = advance_after_head(store, *head, in);
  if (!result) return false;
  for (const ProjectileNukeImpact& impact : result->nuke_impacts) impacts.nuke_impact(world, inputs, impact);
  for (const ProjectileDetonation& detonation : result->detonations) {
    // The store is asked again for each detonation just before it is handed over, after the nuke
    // impacts and earlier detonations have run.
    impacts.detonate(world, inputs, store.current_detonation(detonation));
  }
  // A removal without a detonation also ends the flight; nuke impacts alone do not.
  return !result->detonations.empty() || !result->removals.empty();
}

}  // namespace sim::projectile
