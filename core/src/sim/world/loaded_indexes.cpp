// The restore check of the indexes an entity keeps into its type's tables.

#include "sim/world/loaded_indexes.h"

#include "rules/object_type.h"
#include "sim/entity_store/entity_store.h"
#include "sim/game_entity/game_entity.h"
#include "sim/intern/intern.h"
#include "sim/world/world_spawn/construction.h"

namespace sim::game_entity::loaded_indexes {

util::Result<> check_entity(const GameEntity& entity, const intern::StringInterner& interner,
                            const rules::ruleset::RuleSet& rules) {
  // The type is looked up afresh in the rules passed in, so the saved indexes are measured against
  // those tables.
  const rules::object_type::ObjectType* type =
      world::world_spawn::construction::entity_object_type(interner, entity, rules);
  if (type == nullptr) return {};
  const gunner::TurretSelection& selection = entity.seldom->turret_selection;
  // With a turret count of 4, -1 and 0 to 3 pass by themselves. A 5 passes only when
  // turret_for_weapon gives 5 for the current weapon number, so both saved values have to be
  // restored before this runs.
  const std::int32_t turret = selection.current_turret_index;
  // The weapon's own turret, or one the charge turret steps through.
  const bool turret_known = turret == -1 || (turret >= 0 && turret < type->projected.turret_count) ||
                            turret == type->projected.gunner_turrets.turret_for_weapon(selection.current_weapon_number);
  if (!turret_known) {
    return util::fail("turret index {} names no turret of type {} (turret count {})", turret,
                      interner.name(entity.type_ref), type->projected.turret_count);
  }
  const std::uint8_t slot = entity.seldom->onyx->onyx_wave_weapon_slot;
  // With 3 weapon records, slots 1 and 2 pass and 3 fails. Slot 0 passes even for a type without
  // weapon records.
  if (slot != 0 && slot >= type->weapon_record_count()) {
    return util::fail("wave weapon slot {} names no weapon of type {} ({} weapons)", slot,
                      interner.name(entity.type_ref), type->weapon_record_count());
  }
  return {};
}

util::Result<> check_store(const entity_store::EntityStore& store, const intern::StringInterner& interner,
                           const rules::ruleset::RuleSet& rules) {
  for (const GameEntity& entity : store.values()) {
    if (auto checked = check_entity(entity, interner, rules); !checked) {
      // The inner message names only the type, so the stable id is added to tell which record
      // failed.
      return util::fail("entity record {}: {}", entity.stable_id, checked.error().message());
    }
  }
  return {};
}

}  // namespace sim::game_entity::loaded_indexes
