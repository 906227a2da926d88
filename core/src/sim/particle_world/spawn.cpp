/*
 * Builds a particle system from a request and puts it into the world's store. The store's
 * presenting flag, read once at the start, decides where the ids come from and whether the system
 * is registered among the logic objects or has its entity references recorded. The effect variant
 * sets that flag through a scope object around the ordinary spawn, so both paths share one
 * construction.
 */
#include "sim/particle_world/spawn.h"

#include "rules/particle_system_type.h"
#include "rules/ruleset/rule_set.h"
#include "sim/anim_world/lifecycle.h"
#include "sim/lifecycle/logic_objects.h"
#include "sim/projectile/terrain_view.h"
#include "sim/world/simulation.h"
#include "util/native_x87.h"
#include "util/panic.h"

namespace sim::particle_world::spawn {

namespace {

using particles::records::ParticleSystem;
using util::native_x87::NativeF32Bits;
using util::native_x87::X87Chop53;

// A cell target yields its coordinate from the terrain; an entity target yields none when its
// coordinates cannot be found, which makes the spawn fail.
std::optional<Coord> target_coords(const world::Simulation& world, const combat::attack_target::TargetKind& target) {
  if (const auto* cell = std::get_if<combat::attack_target::CellTarget>(&target)) {
    const projectile::TerrainView terrain(world.resolved_terrain_grid());
    const auto at = terrain.cell_target_coord(static_cast<std::int16_t>(cell->x), static_cast<std::int16_t>(cell->y));
    return Coord{at.x, at.y, at.z};
  }
  const auto at =
      anim_world::lifecycle::anim_owner_coords(world, std::get<combat::attack_target::EntityTarget>(target).id);
  if (!at) return std::nullopt;
  return Coord{at->x, at->y, at->z};
}

}  // namespace

// The old flag is remembered so that scopes can nest: an inner one ending leaves presenting on for
// the outer one.
PresentingScope::PresentingScope(world::Simulation& world)
    : world_(world), before_(world.substrate.particle_systems.presenting()) {
  world.substrate.particle_systems.set_presenting(true);
}

PresentingScope::~PresentingScope() { world_.substrate.particle_systems.set_presenting(before_); }

std::pair<bool, std::uint64_t> spawn_particle_system(world::Simulation& world, const rules::ruleset::RuleSet& rules,
                                                     const ParticleSystemRequest& request) {
  auto& store = world.substrate.particle_systems;
  const auto& type = rules.particle_system_type(request.type_id);
  const bool presented = store.presenting();
  // 2. The ids.
  std::uint32_t native_id = 0;
  std::uint64_t id = 0;
  if (presented) {
    // Ids are taken before the target is resolved, so a spawn that fails below has already moved
    // these cursors on.
    native_id = store.take_presented_native_id();
    id = store.take_presented_id();
  } else {
    if (!world.native_unique_ids) {
      util::invariant_failed("runtime constructor requires the admitted Scenario native-ID cursor");
    }
    native_id = static_cast<std::uint32_t>(world.native_unique_ids->take_next());
    id = world.substrate.take_stable_object_id();
  }
  // 3.
  Coord aim = request.target_coords;
  if (request.target) {
    const auto found = target_coords(world, *request.target);
    if (!found) return {false, id};
    aim = *found;
  }
  // 4. An owned system follows its owner's target.
  ParticleSystem system;
  system.target_ref = request.target;
  if (request.owner) {
    const game_entity::GameEntity* owner = world.substrate.store.get(*request.owner);
    // Replaces the requested target, even with none when the owner is missing or has no target.
    // The aim point found above still comes from the request.
    system.target_ref = owner != nullptr ? owner->attack_target.target : std::nullopt;
    if (const auto base = anim_world::lifecycle::anim_owner_coords(world, *request.owner)) {
      // Position relative to the owner: a request at (1000, 500, 0) with the owner at (900, 450,
      // 0) gives (100, 50, 0). If the owner has no coordinates, the offset keeps its default.
      system.offset = {request.at[0] - base->x, request.at[1] - base->y, request.at[2] - base->z};
    }
  }
  // 5.
  const auto spawn_frames = X87Chop53::store_f32(X87Chop53::load_i32(type.spawn_frames));
  // The timer holds the bits of a 32-bit float, not the integer; a failed conversion leaves zero
  // bits.
  system.spawn_timer = NativeF32Bits::from_bits(spawn_frames ? *spawn_frames : 0);
  system.lifetime = type.lifetime;
  system.spark_spawn_frames = type.spark_spawn_frames;
  // 7.
  system.stable_id = id;
  system.native_unique_id = native_id;
  system.type_id = request.type_id;
  system.coords = request.at;
  system.owner_entity = request.owner;
  system.target_coords = aim;
  system.owner_house = request.owner_house;
  // 8. The presented store's references.
  if (presented) {
    // Records the system under its target entity and its owner. A cell target names no entity and
    // adds nothing.
    auto& references = store.presented_mut().references;
    if (system.target_ref) {
      if (const auto* entity = std::get_if<combat::attack_target::EntityTarget>(&*system.target_ref)) {
        references.insert({entity->id, id});
      }
    }
    if (system.owner_entity) references.insert({*system.owner_entity, id});
  }
  // 9, 10.
  store.put(std::move(system));
  // Follows the put, so the system is already in the store when its id is registered.
  if (!presented) world::lifecycle::logic_objects::register_logic_object(world, id);
  return {true, id};
}

std::pair<bool, std::uint64_t> spawn_effect_particle_system(world::Simulation& world,
                                                            const rules::ruleset::RuleSet& rules, bool presentable,
                                                            const ParticleSystemRequest& request) {
  // Both conditions must hold to start presenting here. Otherwise the flag stays as it is, so a
  // call inside an outer scope still creates a presented system.
  if (!presentable || !rules.particle_system_presentation_only(request.type_id)) {
    return spawn_particle_system(world, rules, request);
  }
  // Must outlive the call below, which reads the flag; it is restored on return.
  const PresentingScope presenting(world);
  return spawn_particle_system(world, rules, request);
}

}  // namespace sim::particle_world::spawn
