/*
 * Lets a hit on a garrisoned building pass through to one of its occupants. damage_occupants
 * checks the building and its pass-through chance, draws an occupant, then either removes it
 * outright or sends it damage through the area damage code; both ways end by correcting the fire
 * index, re-evaluating the raid status and neutering the projectile. A false return means no
 * occupant was touched, though random draws may already have been taken. The draws come from the
 * world's scenario generator, so their number and order affect later results.
 */
#include "sim/combat/garrison_damage.h"

#include <bit>
#include <cmath>
#include <limits>

#include "rules/object_type.h"
#include "rules/onyx_building_type.h"
#include "rules/projectile_type.h"
#include "rules/ruleset/rule_set.h"
#include "sim/combat/damage_area.h"
#include "sim/combat/techno_death.h"
#include "sim/game_entity/game_entity.h"
#include "sim/projectile/store.h"
#include "sim/world/simulation.h"

namespace sim::combat::garrison_damage {

namespace {

double real(rules::saved_real::Real64 value) { return std::bit_cast<double>(value.bits()); }

// A draw in (0, 1): [1, 2^31 - 1] over 2^31.
double unit_draw(world::Simulation& world) {
  // Starting at 1 keeps 0 out, and the largest draw stays just below 1, so a chance of 1 passes
  // every `draw < chance` test.
  return static_cast<double>(world.scenario_rng.next_range_i32_inclusive(1, std::numeric_limits<std::int32_t>::max())) /
         2147483648.0;
}

// An object counts as gone when the store no longer holds it, when it is not alive, or when its
// health is below 1.
bool gone(const world::Simulation& world, std::uint64_t id) {
  const entity_store::GameEntity* e = world.substrate.store.get(id);
  return e == nullptr || !e->is_object_alive() || e->health.current < 1;
}

// The loss notice of an occupant killed inside: none for a building or an
// occupant whose type does not resolve.
void note_loss(const world::Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t occupant,
               death_effects::DeathEffects& death) {
  const entity_store::GameEntity* e = world.substrate.store.get(occupant);
  if (e == nullptr || e->category == entity_store::EntityCategory::Structure) return;
  const auto* type = rules.object(world.interner.name(e->type_ref));
  if (type == nullptr) return;
  auto event = techno_death::death_announcement_event(*type, e->type_ref, 0, e->position.rx, e->position.ry, e->owner,
                                                      rules.onyx_form());
  if (event) death.unit_lost.push_back(std::move(*event));
}

}  // namespace

// Rounds towards positive infinity: 0.5 x 25 = 12.5 gives 13, and -0.5 x 25 gives -12. NaN becomes
// 0 and results beyond 32 bits saturate, because casting an out-of-range double to an integer is
// undefined.
std::int32_t occupant_damage(double multiplier, std::int32_t base_damage) {
  const double product = std::ceil(multiplier * static_cast<double>(base_damage));
  if (std::isnan(product)) return 0;
  if (product >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
  if (product <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(product);
}

bool damage_occupants(world::Simulation& world, receiver_run::ReceiverRun& run, const rules::ruleset::RuleSet& rules,
                      const OccupantHit& hit, damage_area::AreaDamageNeighbours& neighbours,
                      GarrisonOccupants& occupants, death_effects::DeathEffects& death,
                      std::vector<combat_aoe::AreaDamageReceiver>& receivers) {
  const entity_store::GameEntity* building = world.substrate.store.get(hit.building);
  if (building == nullptr || building->category != entity_store::EntityCategory::Structure) return false;
  const auto* type = rules.object(world.interner.name(building->type_ref));
  if (type == nullptr) return false;
  const auto& ext = type->building_type_ext();
  const double pass = real(ext.uc_pass_through);
  // Written as a negated comparison so that NaN is turned away along with zero and negative rates.
  if (!(pass > 0)) return false;
  const std::vector<std::uint64_t> held = occupants.ids(world, hit.building);
  if (held.empty()) return false;
  // A projectile type not subject to trenches always passes.
  const rules::projectile_type::ProjectileType* projectile =
      hit.projectile_type ? rules.projectile(world.interner.name(*hit.projectile_type)) : nullptr;
  // A missing or unresolved projectile type takes the draw too. With a rate of 0.25 a draw of 0.3
  // stops the hit here; an exempt projectile consumes no draw at all.
  if (projectile == nullptr || projectile->onyx_ext.subject_to_trenches) {
    if (!(unit_draw(world) < pass)) return false;
  }
  // The list is known not to be empty, so the upper bound is at least 0; three occupants give an
  // index from 0 to 2.
  const std::int32_t index = world.scenario_rng.next_range_i32_inclusive(0, static_cast<std::int32_t>(held.size()) - 1);
  // The list is read again and the index checked against this copy, which is the one indexed.
  const std::vector<std::uint64_t> current = occupants.ids(world, hit.building);
  if (index < 0 || static_cast<std::size_t>(index) >= current.size()) return false;
  const std::uint64_t occupant = current[static_cast<std::size_t>(index)];
  const double fatal = real(ext.uc_fatal_rate);
  // A fatal rate of 0 or less skips the draw as well as the kill.
  if (fatal > 0 && unit_draw(world) < fatal) {
    occupants.remove_expired(world, hit.building, occupant);
    // The notice reads the occupant's type, owner and position from the store, so it comes before
    // remove_without_exit.
    note_loss(world, rules, occupant, death);
    occupants.garrison_left(world, hit.building, occupant);
    occupants.remove_without_exit(world, occupant);
    occupants.refresh_spatial_threat(world, hit.building);
  } else {
    const combat_aoe::ObjectReceiver receiver{
        .source_house = hit.source_house,
        .target = occupant,
        .firer = hit.firer,
        .damage = occupant_damage(real(ext.uc_damage_multiplier), hit.base_damage),
        .warhead = hit.warhead,
        .distance = 0,
        .forced = 0,
        .crew = 1};
    damage_area::commit_occupant(world, run, receiver, rules, neighbours, death);
    // Only the damage branch reports a receiver; an outright kill adds none.
    receivers.emplace_back(receiver);
    // The body of an occupant the hit killed leaves through the death
    // handling; the list no longer names it.
    if (gone(world, occupant)) occupants.remove_expired(world, hit.building, occupant);
  }
  // Counted after any removal. If the fire index was 2 and two occupants remain, it goes back to
  // 0; an index already at 0 is not written again, even when nobody is left.
  const std::size_t left = occupants.ids(world, hit.building).size();
  if (const std::int32_t fire = occupants.fire_index(world, hit.building);
      fire < 0 || static_cast<std::size_t>(fire) >= left) {
    if (fire != 0) occupants.set_fire_index(world, hit.building, 0);
  }
  occupants.eval_raid_status(world, hit.building);
  world.substrate.projectiles.neuter(hit.projectile);
  return true;
}

}  // namespace sim::combat::garrison_damage
