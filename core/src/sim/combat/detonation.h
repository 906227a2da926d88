#pragma once

// The projectile detonation commit: the detonations of a frame turned into
// effects on the world, one after another in list order, inside the
// caller's receiver run.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "sim/combat/combat_aoe.h"
#include "sim/combat/death_effects.h"
#include "sim/game_entity/combat/projectile.h"
#include "sim/intern/intern.h"

namespace rules::ruleset {
class RuleSet;
}
namespace rules::warhead_type {
struct WarheadType;
}
namespace sim::world {
class Simulation;
}
namespace sim::combat::receiver_run {
struct ReceiverRun;
}
namespace sim::combat::damage_area {
class AreaDamageNeighbours;
}

namespace sim::combat::detonation {

// The facts of one detonation that the commit reads: the projectile's
// payload, its key, its firer and where and how it ended.
struct DetonationFacts {
  std::uint64_t projectile = 0;
  // The firer's stable id; it may name an object that no longer exists.
  std::uint64_t source = 0;
  std::optional<intern::InternedId> source_house = std::nullopt;
  std::optional<intern::InternedId> projectile_type = std::nullopt;
  intern::InternedId warhead{};
  std::int32_t base_damage = 0;
  // In 256ths: 256 is full damage.
  std::int32_t damage_multiplier = 256;
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t z = 0;
  // How the projectile ended; 4 and 5 detonate once without cluster
  // repetition.
  std::uint8_t kind_code = 0;
  // The object the projectile was aimed at (an entity or a terrain object);
  // none for a cell or no target.
  std::optional<std::uint64_t> target = std::nullopt;
  // The projectile's target as it was recorded.
  projectile::ProjectileTarget aimed = projectile::NoTarget{};
};

// The first action whose flag the warhead has; DirectRocker only against a
// vehicle.
projectile::SpecialDetonationAction claimed_action(const rules::warhead_type::WarheadType& warhead,
                                                   bool target_is_unit);

// What a detonation commit leaves for the damage consequences.
struct CombatEmit {
  death_effects::DeathEffects death{};
  std::vector<combat_aoe::AreaDamageReceiver> receivers{};
};

// The damage of a payload: base times multiplier in 32 bits (wrapping),
// shifted right arithmetically by 8.
std::int32_t payload_damage(std::int32_t base_damage, std::int32_t multiplier);

// The number of repetitions of a detonation.
std::int32_t repetitions(const DetonationFacts& detonation, const rules::ruleset::RuleSet& rules,
                         const intern::StringInterner& interner);

// The commit of the whole list. A record whose warhead does not resolve is
// dropped with a warning.
CombatEmit commit_projectiles(world::Simulation& world, receiver_run::ReceiverRun& run,
                              std::span<const DetonationFacts> detonations, const rules::ruleset::RuleSet& rules,
                              damage_area::AreaDamageNeighbours& neighbours);

}  // namespace sim::combat::detonation
