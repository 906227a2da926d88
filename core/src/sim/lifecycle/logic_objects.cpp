/*
 * Lets objects of several kinds join and leave the world's logic list by id alone. classify_object
 * finds the store that holds the id, and the kind it returns selects where that object's
 * membership flag lives. Membership is therefore recorded twice, in world.logic and on the object,
 * and register_logic_object and leave_logic update both. The remaining functions check conditions
 * of their own and then go through register_logic_object.
 */
#include "sim/lifecycle/logic_objects.h"

#include <string>

#include "sim/world/simulation.h"
#include "util/panic.h"

namespace sim::world::lifecycle::logic_objects {

namespace {

constexpr std::string_view kind_name(ObjectKind kind) {
  switch (kind) {
    case ObjectKind::Entity:
      return "Entity";
    case ObjectKind::Anim:
      return "Anim";
    case ObjectKind::VoxelAnim:
      return "VoxelAnim";
    case ObjectKind::Spotlight:
      return "Spotlight";
    case ObjectKind::ParticleSystem:
      return "ParticleSystem";
    case ObjectKind::Terrain:
      return "Terrain";
    case ObjectKind::Projectile:
      return "Projectile";
    case ObjectKind::Wave:
      return "Wave";
    case ObjectKind::Smudge:
      return "Smudge";
    case ObjectKind::Particle:
      return "Particle";
  }
  return "ObjectKind";
}

bool never_joins(ObjectKind kind) { return kind == ObjectKind::Smudge || kind == ObjectKind::Particle; }

}  // namespace

// The stores are asked in a fixed order and the first one holding the id decides. Spotlight,
// Terrain, Wave, Smudge and Particle are not looked up, so an id held only as one of those yields
// nullopt.
std::optional<ObjectKind> classify_object(const Simulation& world, std::uint64_t id) {
  if (world.substrate.store.contains(id)) return ObjectKind::Entity;
  if (world.substrate.voxel_anims.contains_key(id)) return ObjectKind::VoxelAnim;
  if (world.substrate.projectiles.contains(id)) return ObjectKind::Projectile;
  if (world.substrate.anims.contains(id)) return ObjectKind::Anim;
  if (world.substrate.particle_systems.get(id) != nullptr) return ObjectKind::ParticleSystem;
  return std::nullopt;
}

// False covers an object that is not stored as well as one that is not a member, and also the
// kinds without a flag here.
bool logic_membership_flag(const Simulation& world, std::uint64_t id, ObjectKind kind) {
  switch (kind) {
    case ObjectKind::Entity: {
      const auto* entity = world.substrate.store.get(id);
      return entity != nullptr && entity->seldom->logic_member;
    }
    case ObjectKind::VoxelAnim: {
      const auto* anim = world.substrate.voxel_anims.get(id);
      return anim != nullptr && anim->in_logic_vector;
    }
    case ObjectKind::Projectile: {
      const auto* projectile = world.substrate.projectiles.get(id);
      return projectile != nullptr && projectile->in_logic_vector;
    }
    case ObjectKind::Anim: {
      const auto* anim = world.substrate.anims.get(id);
      return anim != nullptr && anim->in_logic_vector;
    }
    case ObjectKind::ParticleSystem: {
      const auto* system = world.substrate.particle_systems.get(id);
      return system != nullptr && system->in_logic_vector;
    }
    default:
      return false;
  }
}

// An id its store does not hold is ignored without an error.
void set_logic_membership_flag(Simulation& world, std::uint64_t id, ObjectKind kind, bool value) {
  switch (kind) {
    case ObjectKind::Entity:
      if (world.substrate.store.contains(id)) world.substrate.store.get_mut(id)->seldom->logic_member = value;
      return;
    case ObjectKind::VoxelAnim:
      if (auto* anim = world.substrate.voxel_anims.get_mut(id)) anim->in_logic_vector = value;
      return;
    case ObjectKind::Projectile:
      if (world.substrate.projectiles.contains(id)) world.substrate.projectiles.get_mut(id)->in_logic_vector = value;
      return;
    case ObjectKind::Anim:
      // Presentation animations never join.
      if (anim_class::object::is_presentation_id(id)) return;
      if (auto* anim = world.substrate.anims.get_mut(id)) anim->in_logic_vector = value;
      return;
    case ObjectKind::ParticleSystem:
      // Presented systems never join.
      if (particles::records::is_presented_particle_id(id)) return;
      if (auto* system = world.substrate.particle_systems.get_mut(id)) system->in_logic_vector = value;
      return;
    default:
      // Only setting the flag on a Smudge or Particle breaks the invariant. Clearing it is a quiet
      // no-op, as is either value for Spotlight, Terrain and Wave.
      if (value && never_joins(kind)) {
        util::invariant_failed(std::string(kind_name(kind)) + " " + std::to_string(id) + " never joins Logic");
      }
      return;
  }
}

bool register_logic_object(Simulation& world, std::uint64_t id) {
  const std::optional<ObjectKind> kind = classify_object(world, id);
  if (!kind || never_joins(*kind)) return false;
  // A set flag answers at once without touching the list, so true means the object is a member
  // now, not that this call added it.
  if (logic_membership_flag(world, id, *kind)) return true;
  // An id already listed (joined before its flag was kept) is a member: only
  // its flag is missing.
  if (!world.logic.join(id) && !world.logic.membership(id)) return false;
  set_logic_membership_flag(world, id, *kind, true);
  return true;
}

bool leave_logic(Simulation& world, std::uint64_t id) {
  const std::optional<ObjectKind> kind = classify_object(world, id);
  // An id found in no store returns before the list is touched, so an object has to leave while
  // its store still holds it.
  if (!kind) return false;
  // The list is asked whatever the flag says, so an id listed without its flag is dropped too.
  const bool listed = world.logic.leave(id);
  if (logic_membership_flag(world, id, *kind)) set_logic_membership_flag(world, id, *kind, false);
  return listed;
}

// Accepts entities only; without the store test, an id of another kind would be registered as
// well.
bool register_open_topped_passenger(Simulation& world, std::uint64_t id) {
  return world.substrate.store.contains(id) && register_logic_object(world, id);
}

bool reveal_voxel_anim(Simulation& world, std::uint64_t id) {
  auto* anim = world.substrate.voxel_anims.get_mut(id);
  // A missing or dead animation is refused before its limbo and mark flags change.
  if (anim == nullptr || !anim->lifecycle.object_alive) return false;
  anim->lifecycle.in_limbo = false;
  anim->lifecycle.cell_marked = true;
  return register_logic_object(world, id);
}

// The layer argument has no effect on the outcome.
bool register_projectile(Simulation& world, std::uint64_t id, bool /*low_layer*/) {
  if (!world.substrate.projectiles.contains(id)) return false;
  return register_logic_object(world, id);
}

}  // namespace sim::world::lifecycle::logic_objects
