/*
 * Links a stored bullet to the object it was launched from and copies that object's owner into the
 * bullet, looking the source up by the id that the bullet holds at the time of the call.
 */
#include "sim/projectile/launch_record.h"

#include "rules/projectile_type.h"
#include "rules/ruleset/rule_set.h"
#include "sim/game_entity/game_entity.h"
#include "sim/world/simulation.h"

namespace sim::projectile {

bool record_launch(world::Simulation& world, std::uint64_t bullet, std::uint64_t launched) {
  Projectile* p = world.substrate.projectiles.get_mut(bullet);
  if (p == nullptr) return false;
  p->source_id = launched;
  return true;
}

void construct_bullet_scheme(world::Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t bullet) {
  const Projectile* p = world.substrate.projectiles.get(bullet);
  if (p == nullptr) return;
  const game_entity::GameEntity* firer = world.substrate.store.get(p->source_id);
  const rules::projectile_type::ProjectileType* type = nullptr;
  // The type name is looked up only for an id the interner has issued; otherwise the type counts
  // as unknown.
  if (p->payload.projectile_type && world.interner.issued(*p->payload.projectile_type)) {
    type = rules.projectile(world.interner.name(*p->payload.projectile_type));
  }
  Projectile& written = *world.substrate.projectiles.get_mut(bullet);
  written.firer_house =
      firer != nullptr && type != nullptr && type->firers_palette ? std::optional(firer->owner) : std::nullopt;
  // Without a stored firer this house keeps its earlier value, whereas firer_house is cleared
  // above.
  if (firer != nullptr) written.helios_firer_house = firer->owner;
}

}  // namespace sim::projectile
