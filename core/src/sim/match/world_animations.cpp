/*
 * Turns explosions, detonations, landings and digging into animation spawns, and runs the local
 * step for particles and animations. A detonation goes through combat::detonation_anim, which
 * places its result through the ExplosionEffects it is given; when that is WorldExplosionEffects,
 * it ends as a combat explosion. Landing and dig animations share one helper instead and report a
 * failed spawn to their caller, whereas the spawns of WorldAnimations return success or nothing.
 */
#include "sim/match/world_animations.h"

#include "sim/anim_world/ai.h"
#include "sim/anim_world/presentation_step.h"
#include "sim/anim_world/spawn.h"
#include "sim/particle_world/system_ai.h"
#include "sim/roles/frame_roles.h"
#include "sim/world/frame_inputs.h"
#include "sim/world/simulation.h"
#include "util/ascii.h"
#include "util/lepton.h"

namespace sim::match::world_animations {

// The type id arrives already interned, so no name is looked up. Level, z and z_adjust stay
// separate values and are not merged into one height here.
void WorldExplosionEffects::spawn(world::Simulation& world, const combat::detonation_anim::PlacedEffect& effect) {
  anim_world::spawn::CombatExplosion explosion;
  explosion.type_id = effect.anim;
  explosion.cell_x = effect.cell_x;
  explosion.cell_y = effect.cell_y;
  explosion.fraction_x = effect.fraction_x;
  explosion.fraction_y = effect.fraction_y;
  explosion.level = effect.level;
  explosion.z = effect.z;
  explosion.z_adjust = effect.z_adjust;
  anim_world::spawn::spawn_combat_explosion_anim_with_z_adjust(world, rules_, explosion);
}

util::Result<void> WorldAnimations::spawn_detonation_anim(world::Simulation& world,
                                                          world::frame_inputs::FrameInputs& inputs,
                                                          intern::InternedId warhead, std::int32_t damage,
                                                          const roles::Coord& at) {
  combat::detonation_anim::spawn_detonation(world, inputs.rules, warhead, damage, {at[0], at[1], at[2]}, effects_);
  return {};
}

// Only the animation store is consulted, so an id that is stored nowhere also answers Other.
world::frame_hosts::NonEntityKind WorldAnimations::non_entity_kind(const world::Simulation& world,
                                                                   std::uint64_t id) const {
  if (world.substrate.anims.contains(id)) return world::frame_hosts::NonEntityKind::Animation;
  return world::frame_hosts::NonEntityKind::Other;
}

void WorldAnimations::spawn_anim(world::Simulation& world, world::frame_inputs::FrameInputs& inputs,
                                 std::string_view name, const roles::Coord& at) {
  anim_world::spawn::spawn_named_anim(world, inputs.rules, name, {at[0], at[1], at[2]}, 0, 0x600, 0);
}

world::frame_hosts::StepResult<> WorldAnimations::local_anims(world::Simulation& world,
                                                              world::frame_inputs::FrameInputs& inputs) {
  // The presented particle systems, then the presentation animations.
  particle_world::system_ai::advance_presented_particle_systems(world, inputs.rules);
  // The weapons role is dereferenced here, so it must be set before this step runs; roles_ is a
  // reference, so filling it after construction is enough.
  anim_world::ai::VisitContext context{inputs, *roles_.weapons};
  anim_world::presentation_step::advance_presentation_anims(world, context);
  return {};
}

namespace {

// Sets only the type and the point; the rest of the request keeps its defaults, so a changed
// default reaches both landing and dig animations.
util::Result<void> spawn_runtime_anim(world::Simulation& world, const rules::ruleset::RuleSet& rules,
                                      intern::InternedId type, const anim_class::object::AnimWorldCoord& at) {
  anim_world::spawn::AnimSpawnRequest request;
  request.type_id = type;
  auto spawned = anim_world::spawn::spawn_anim_at_world_with_constructor(world, rules, request, at,
                                                                         anim_world::spawn::RuntimeConstructor{});
  // Only the message of the spawner's error survives the change to util::Error.
  if (!spawned) return std::unexpected(util::Error(spawned.error().message()));
  return {};
}

}  // namespace

util::Result<void> spawn_landing_anim(world::Simulation& world, const rules::ruleset::RuleSet& rules,
                                      std::string_view name, const components::DriveCoord& at) {
  // Interning the uppercased name gives spellings that differ only in case the same type id.
  const intern::InternedId type = world.interner.intern(util::ascii::uppercase(name));
  return spawn_runtime_anim(world, rules, type, {at.x, at.y, at.z});
}

util::Result<void> spawn_dig_anim(world::Simulation& world, const rules::ruleset::RuleSet& rules,
                                  intern::InternedId anim, std::int16_t cell_x, std::int16_t cell_y,
                                  std::int32_t fraction_x, std::int32_t fraction_y, std::uint8_t level) {
  // The height comes from the level alone: level 3 gives z = 312. Widening to 32 bits first keeps
  // the largest, 255 × 104 = 26520, in range.
  const anim_class::object::AnimWorldCoord at{util::lepton::absolute_lepton_axis(cell_x, fraction_x),
                                              util::lepton::absolute_lepton_axis(cell_y, fraction_y),
                                              std::int32_t{level} * 104};
  return spawn_runtime_anim(world, rules, anim, at);
}

}  // namespace sim::match::world_animations
