/*
 * Gathers what the rearm delay of a shot depends on and passes it to get_rof.
 * fireat_get_rof_for_occupant reads the live particle flags, has rof_inputs fill in the rest and
 * supplies the scenario's random generator. Rank and garrison come from the snapshot, while
 * ammunition, crate levels and type are read from the firer as it is now.
 */
#include "sim/combat/occupant_rof.h"

#include <bit>

#include "rules/object_type.h"
#include "rules/ruleset/rule_set.h"
#include "sim/combat/fire_error_world.h"
#include "sim/game_entity/game_entity.h"
#include "sim/world/simulation.h"

namespace sim::combat::occupant_rof {

namespace {

double as_double(util::native_x87::NativeF64Bits bits) { return std::bit_cast<double>(bits.bits()); }

// Turns the rank number into a step: 0 to 99 gives 0, 100 to 199 gives 1, and 200 or more gives 2.
std::uint8_t rank_level(std::uint16_t rank) {
  if (rank > 199) return 2;
  return rank > 99 ? 1 : 0;
}

}  // namespace

rof::RofInputs rof_inputs(const world::Simulation& world, const rules::ruleset::RuleSet& rules,
                          const RofSnapshot& snapshot, const rules::weapon_type::WeaponType& weapon,
                          std::int32_t burst_index, LiveParticles particles) {
  const game_entity::GameEntity* firer = world.entities().get(snapshot.id);
  // A type is found only for a firer that exists, so a non-null type below also proves the firer
  // is there.
  const auto* type = firer != nullptr ? fire_error_world::type_of(world, rules, *firer) : nullptr;
  rof::RofInputs in;
  // Only the address is kept, so the weapon must outlive the returned inputs.
  in.weapon = &weapon;
  if (rules.onyx_plays) {
    in.onyx_rof_multiplier = firer != nullptr ? as_double(firer->seldom->onyx->attach_effects.rof_multiplier) : 1.0;
  }
  if (firer != nullptr && firer->category == map::entities::EntityCategory::Structure && firer->seldom->ammo) {
    in.building_with_ammo = true;
    in.building_ammo = firer->seldom->ammo->current;
  }
  in.garrison = snapshot.garrison;
  if (firer != nullptr) {
    const std::uint16_t c = firer->seldom->crate_multipliers->extra_levels[1];
    // Each crate level adds a quarter to the divisor: level 0 gives 1.0, level 1 gives 0.8 and
    // level 4 gives 0.5. Working in doubles keeps the quarters that integer division would drop. A
    // missing firer keeps the field's default.
    in.object_rof_factor = 1.0 / (1.0 + static_cast<double>(c) / 4.0);
  }
  in.veteran_rof = as_double(rules.general.veteran_rof);
  if (type != nullptr && firer->category == map::entities::EntityCategory::Unit) {
    in.burst_delays = type->combat.burst_delay;
  }
  in.burst_index = burst_index;
  in.occupy_rof_multiplier = rules.garrison.occupy_rof_multiplier.bits();
  in.bunker_rof_multiplier = rules.garrison.bunker_rof_multiplier.bits();
  in.continuous_veteran = rules.npatch_plays;
  in.spark_active = particles.spark;
  in.fire_active = particles.fire;
  in.railgun_active = particles.railgun;
  if (type != nullptr) {
    const std::uint8_t rank = rank_level(snapshot.rank);
    const auto ability = rules::object_type::Ability::Rof;
    // Abilities add up with rank: an elite firer gets the bonus from either list, a veteran only
    // from the veteran list.
    in.veteran_rof_ability =
        (rank >= 1 && type->veteran_abilities.has(ability)) || (rank == 2 && type->elite_abilities.has(ability));
  }
  return in;
}

std::int32_t fireat_get_rof_for_occupant(world::Simulation& world, const rules::ruleset::RuleSet& rules,
                                         const RofSnapshot& snapshot, const rules::weapon_type::WeaponType& weapon,
                                         std::int32_t burst_index) {
  LiveParticles particles;
  if (const game_entity::GameEntity* firer = world.entities().get(snapshot.id)) {
    const std::uint32_t live = firer->live_particles();
    // Bit 0 is spark, bit 8 fire and bit 16 railgun, in the field order of LiveParticles.
    particles = {(live & 1u) != 0, (live & (1u << 8)) != 0, (live & (1u << 16)) != 0};
  }
  return rof::get_rof(rof_inputs(world, rules, snapshot, weapon, burst_index, particles), world.scenario_rng);
}

}  // namespace sim::combat::occupant_rof
