#include "sim/combat/detonation.h"

#include <algorithm>

#include "rules/projectile_type.h"
#include "rules/ruleset/rule_set.h"
#include "rules/warhead_type.h"
#include "sim/combat/damage_area.h"
#include "sim/combat/receiver_run.h"
#include "sim/world/simulation.h"
#include "util/log.h"

namespace sim::combat::detonation {

namespace {

inline constexpr std::string_view kLogTarget = "tilmark_core::sim::combat::world_receiver";

}  // namespace

std::int32_t payload_damage(std::int32_t base_damage, std::int32_t multiplier) {
  const auto product =
      static_cast<std::int32_t>(static_cast<std::uint32_t>(base_damage) * static_cast<std::uint32_t>(multiplier));
  // Arithmetic shift (defined for negative values since C++20).
  return product >> 8;
}

std::int32_t repetitions(const DetonationFacts& detonation, const rules::ruleset::RuleSet& rules,
                         const intern::StringInterner& interner) {
  if ((detonation.kind_code & 0b110) == 0b100) return 1;
  if (!detonation.projectile_type) return 1;
  const auto* type = rules.projectile(interner.name(*detonation.projectile_type));
  if (type == nullptr || type->airburst_arm()) return 1;
  return std::max(type->cluster, 0);
}

CombatEmit commit_projectiles(world::Simulation& world, receiver_run::ReceiverRun& run,
                              std::span<const DetonationFacts> detonations, const rules::ruleset::RuleSet& rules,
                              damage_area::AreaDamageNeighbours& neighbours) {
  CombatEmit emit;
  for (const DetonationFacts& d : detonations) {
    const auto* warhead = rules.warhead(world.interner.name(d.warhead));
    if (warhead == nullptr) {
      util::log::warn(kLogTarget, "Projectile {} dropped: missing serialized warhead {}", d.projectile,
                      world.interner.name(d.warhead));
      continue;
    }
    const std::int32_t count = repetitions(d, rules, world.interner);
    for (std::int32_t n = 0; n < count; ++n) {
      // Cluster scatter is not drawn yet: every repetition lands on the
      // record's point.
      const damage_area::DamageSource source{.house = d.source_house, .attacker = d.source, .warhead = d.warhead};
      auto collection = damage_area::collect_area_at(
          world, rules, {d.x, d.y, d.z}, payload_damage(d.base_damage, d.damage_multiplier), *warhead, source);
      damage_area::commit_area_with_dispatch(world, run, collection.receivers, rules, neighbours, emit.death);
      emit.receivers.insert(emit.receivers.end(), collection.receivers.begin(), collection.receivers.end());
    }
  }
  return emit;
}

}  // namespace sim::combat::detonation
