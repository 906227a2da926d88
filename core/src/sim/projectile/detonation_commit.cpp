/*
 * Turns one projectile's detonation into the facts the combat code takes, commits them, and passes
 * the resulting deaths on. The deletion step runs last, once the deaths from both sources are in
 * one list.
 */
#include "sim/projectile/detonation_commit.h"

#include <span>
#include <utility>

#include "sim/combat/damage_area.h"
#include "sim/combat/receiver_run.h"
#include "sim/projectile/flight.h"
#include "sim/world/frame_inputs.h"

namespace sim::projectile {

// The target is given twice: as an object id, which is empty when a cell was aimed at, and in
// aimed as the full target, which still tells the cell.
combat::detonation::DetonationFacts detonation_facts(const ProjectileDetonation& detonation) {
  const ProjectilePayload& payload = detonation.payload;
  return {.projectile = detonation.id,
          .source = detonation.source_id,
          .source_house = payload.source_house,
          .projectile_type = payload.projectile_type,
          .warhead = payload.warhead,
          .base_damage = payload.base_damage,
          .damage_multiplier = payload.damage_multiplier,
          .x = detonation.coord.x,
          .y = detonation.coord.y,
          .z = detonation.coord.z,
          .kind_code = detonation.kind,
          .target = object_target_id(detonation.target),
          .aimed = detonation.target};
}

void commit_detonation(world::Simulation& world, roles::FrameInputs& inputs, const ProjectileDetonation& detonation,
                       combat::damage_area::AreaDamageNeighbours& neighbours) {
  const combat::detonation::DetonationFacts facts = detonation_facts(detonation);
  combat::receiver_run::ReceiverRun run = combat::receiver_run::ReceiverRun::open(inputs.effects);
  combat::detonation::CombatEmit emit =
      combat::detonation::commit_projectiles(world, run, std::span(&facts, 1), inputs.rules, neighbours);
  // Deaths collected in the run go behind those the commit returned, so a single call below
  // handles them all.
  emit.death.append(std::move(run.death));
  combat::damage_area::commit_death_effects(world, std::move(emit.death), neighbours);
}

}  // namespace sim::projectile
