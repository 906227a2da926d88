#include "sim/combat/world_damage.h"

#include "rules/ruleset/rule_set.h"
#include "sim/game_entity.h"
#include "sim/house/alliances.h"
#include "sim/roles/frame_roles.h"
#include "sim/roles/object_lifecycle.h"
#include "sim/world/frame_inputs.h"
#include "sim/world/movement_wiring.h"
#include "sim/world/simulation.h"

namespace sim::combat::world_damage {

bool WorldAreaDamage::allied(const world::Simulation& world, intern::InternedId a, intern::InternedId b) {
  return world.house_alliances.is_allied(world.interner, a, b);
}

void WorldAreaDamage::queue_deletion(world::Simulation& world, std::uint8_t ticket, std::uint64_t id) {
  constexpr std::uint8_t kObjectTicket = 0;
  if (ticket == kObjectTicket && removal_ != nullptr && inputs_ != nullptr &&
      world.substrate.store.get(id) != nullptr) {
    removal_->uninit(world, *inputs_, id);
    return;
  }
  roles_.lifecycle->queue_deletion(world, ticket, id);
}

bool WorldAreaDamage::apply(world::Simulation& world, roles::FrameInputs& inputs, const roles::Coord& at,
                            std::int32_t damage, intern::InternedId warhead, std::optional<std::uint64_t> attacker) {
  const auto* type = inputs.rules.warhead(world.interner.name(warhead));
  if (type == nullptr) return false;
  damage_area::DamageSource source{.house = std::nullopt, .attacker = 0, .warhead = warhead};
  if (attacker) {
    if (const entity_store::GameEntity* e = world.substrate.store.get(*attacker)) {
      source.house = e->owner;
      source.attacker = *attacker;
    }
  }
  const Bound bound(*this, inputs);
  const auto result =
      damage_area::apply_area_damage(world, inputs.rules, {at[0], at[1], at[2]}, damage, *type, source, *this);
  return result.changed;
}

}  // namespace sim::combat::world_damage
