/*
 * Settles the fate of objects in radio contact with a building that has died. Each contact still
 * in the store is measured in three dimensions against the building's reference point, then either
 * told by radio that the building is gone or given damage through the host. Host calls may change
 * the world, so the loop looks objects up afresh by id. The death effects of the damaged contacts
 * are gathered into one result for the caller.
 */
#include "sim/lifecycle/detach.h"

#include <string>

#include "rules/foundation.h"
#include "rules/ruleset/rule_set.h"
#include "sim/game_entity/game_entity.h"
#include "sim/game_entity/motion/entity_pose.h"
#include "sim/game_entity/motion/ground_pose.h"
#include "sim/world/simulation.h"
#include "sim/world/world_reads.h"
#include "util/ascii.h"

namespace sim::world::lifecycle::detach {

namespace {

struct Point {
  std::int64_t x = 0;
  std::int64_t y = 0;
  std::int64_t z = 0;
};

// A building measures from its foundation's centre, any other object from
// its position.
Point reference_point(const Simulation& world, const rules::ruleset::RuleSet& rules,
                      const game_entity::GameEntity& object) {
  movement::ground_pose::PoseFacts facts = movement::entity_pose::pose_facts(object);
  if (object.category == entity_store::EntityCategory::Structure) {
    // Without a type the facts keep the foundation that pose_facts gave them.
    if (const auto* type = world_reads::type_named(world, rules, object)) {
      const auto [width, height] = rules::foundation::dimensions(type->projected.foundation);
      facts.foundation_width = static_cast<std::uint8_t>(width);
      facts.foundation_height = static_cast<std::uint8_t>(height);
    }
  }
  const auto xy = movement::ground_pose::object_center_xy(facts);
  const auto* terrain = world.resolved_terrain ? &*world.resolved_terrain : nullptr;
  return {xy.x, xy.y, movement::ground_pose::object_world_z_leptons(facts, terrain)};
}

}  // namespace

combat::death_effects::DeathEffects building_now_dead_contacts(Simulation& world, std::uint64_t building,
                                                               std::span<const std::uint64_t> contacts,
                                                               const rules::ruleset::RuleSet& rules,
                                                               DeadContactsHost& host) {
  combat::death_effects::DeathEffects effects;
  const game_entity::GameEntity* dead = world.substrate.store.get(building);
  const auto* type = dead != nullptr ? world_reads::type_named(world, rules, *dead) : nullptr;
  if (type == nullptr) return effects;
  // Taken before the loop, so damage committed to one contact cannot shift the point the next is
  // measured from.
  const Point centre = reference_point(world, rules, *dead);
  const bool helipad = type->behaviour.helipad;
  for (const std::uint64_t id : contacts) {
    const game_entity::GameEntity* contact = world.substrate.store.get(id);
    if (contact == nullptr) continue;
    const Point at = reference_point(world, rules, *contact);
    const std::int64_t dx = at.x - centre.x;
    const std::int64_t dy = at.y - centre.y;
    const std::int64_t dz = at.z - centre.z;
    // The limit is 256 squared: a contact 256 leptons off along x alone gives 65536 and is told,
    // one at 255 gives 65025 and is damaged. Height counts too, and a helipad sends contacts at
    // any distance to the damage below.
    if (dx * dx + dy * dy + dz * dz >= kDestroyedWithinSquared && !helipad) {
      host.receive_radio(world, id, building, kRadioBuildingGone);
      // Looked up again because the host call may have removed the contact.
      if (game_entity::GameEntity* told = world.substrate.store.get_mut(id)) told->pending_entry.id.reset();
      continue;
    }
    const auto* contact_type = world_reads::type_named(world, rules, *contact);
    // The damage is ten times this, so 300 becomes 3000; a contact without a type is still
    // committed, with 0.
    const std::int32_t strength = contact_type != nullptr ? contact_type->role.strength : 0;
    const auto* name = rules.type_references.pointer("C4Warhead");
    const intern::InternedId warhead =
        world.interner.intern(name != nullptr && *name ? util::ascii::uppercase(**name) : std::string());
    effects.append(host.commit_damage(world, id, strength * 10, warhead));
  }
  return effects;
}

}  // namespace sim::world::lifecycle::detach
