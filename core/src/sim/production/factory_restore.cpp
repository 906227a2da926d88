/*
 * Checks a factory registry that has been read in against the entity store, the interner and the
 * rules, and returns the first disagreement as an owner and a reason. Two passes run over the same
 * key-ordered map. The first checks each line by itself and gathers the entity ids of the lines'
 * objects in one set; the second looks for those ids among the spawn and slave children of the
 * same objects. No argument is changed, so a failure leaves the registry as it was read.
 */
#include "sim/production/factory_restore.h"

#include <fmt/format.h>

#include <set>
#include <variant>

#include "rules/object_type.h"
#include "rules/ruleset/rule_set.h"
#include "sim/entity_store/entity_store.h"
#include "sim/game_entity/game_entity.h"
#include "sim/production/factory.h"
#include "sim/production/production_category.h"
#include "util/panic.h"

namespace sim::production::factory_restore {

namespace {

using factory::Factory;
using factory::FactoryHolder;
using game_entity::GameEntity;
using production_category::ProductionCategory;
using rules::object_type::BuildCategory;
using rules::object_type::ObjectCategory;

std::unexpected<FactoryRestoreError> fail(intern::InternedId owner, const char* reason) {
  return std::unexpected(FactoryRestoreError{owner, reason});
}

// The type a line of the category may hold under that name; null when the
// name is not interned or names no type of the line's object category.
const rules::object_type::ObjectType* line_type(const intern::StringInterner& interner,
                                                const rules::ruleset::RuleSet& rules, ProductionCategory category,
                                                intern::InternedId type) {
  // A restored id is only a number, so it must be known to this interner before its name is asked
  // for.
  if (!interner.issued(type)) return nullptr;
  return rules.object_in_category(production_category::object_category_of(category), interner.name(type));
}

// A building type belongs in Defense exactly when its BuildCat is combat.
bool fits_line(const rules::object_type::ObjectType& type, ProductionCategory category) {
  // Other types pass at once, because line_type has already looked them up in the line's own
  // object category.
  if (type.category != ObjectCategory::Building) return true;
  const bool combat = type.ownership.build_cat == BuildCategory::Combat;
  // Comparing the two booleans rejects both mix-ups: a combat building in the Building line gives
  // true == false, a non-combat one in Defense gives false == true.
  return combat == (category == ProductionCategory::Defense);
}

bool same_kind(map::entities::EntityCategory entity, ObjectCategory type) {
  using map::entities::EntityCategory;
  // The two enums name some kinds differently: a Vehicle type pairs with a Unit entity, a Building
  // type with a Structure.
  switch (type) {
    case ObjectCategory::Infantry:
      return entity == EntityCategory::Infantry;
    case ObjectCategory::Vehicle:
      return entity == EntityCategory::Unit;
    case ObjectCategory::Aircraft:
      return entity == EntityCategory::Aircraft;
    case ObjectCategory::Building:
      return entity == EntityCategory::Structure;
  }
  return false;
}

}  // namespace

std::string describe(const FactoryRestoreError& error, const intern::StringInterner& interner) {
  // The owner may be the very id that failed the interner check, so the message falls back to "?".
  const std::string_view owner = interner.issued(error.owner) ? interner.name(error.owner) : std::string_view{"?"};
  return fmt::format("factory state for owner {}: {}", owner, error.reason);
}

std::expected<void, FactoryRestoreError> validate_restored_factory_state(const entity_store::EntityStore& store,
                                                                         const intern::StringInterner& interner,
                                                                         const factory::FactoryRegistry& registry,
                                                                         const rules::ruleset::RuleSet& rules) {
  // Entity ids of the objects held by lines; the first pass fills it and the second reads it.
  std::set<std::uint64_t> roots;
  for (const auto& [holder, line] : registry.factories()) {
    const intern::InternedId owner = line.owner;
    // Alternative 1 of the holder is a building's entity id, alternative 0 the house key.
    if (const auto* building = std::get_if<1>(&holder)) {
      const GameEntity* e = store.get(*building);
      if (e == nullptr || e->category != map::entities::EntityCategory::Structure || e->owner != owner) {
        return fail(owner, "factory's building is absent or another house's");
      }
      if (!line.queue.empty()) return fail(owner, "building factory has a queued tail");
      if (line.object && line.object->completion_announced) {
        return fail(owner, "building factory accounted a completion");
      }
    } else {
      const auto& key = std::get<0>(holder);
      // Owner and category are stored both in the key and in the factory. Lookups go by the key,
      // so a mismatch would file the line under the wrong house or category.
      if (key.first != line.owner || key.second != line.category) {
        return fail(owner, "registry key disagrees with factory identity");
      }
    }
    if (!interner.issued(owner)) return fail(owner, "factory owner is absent from the interner");
    for (const auto& entry : line.queue) {
      const auto* type = line_type(interner, rules, line.category, entry.type_ident);
      if (type == nullptr) return fail(owner, "queued type is absent from bound rules");
      if (!fits_line(*type, line.category)) return fail(owner, "queued type disagrees with factory category");
    }
    // A line without an object is valid, and its queue has been checked by now.
    if (!line.object) continue;
    const auto& object = *line.object;
    const auto* type = line_type(interner, rules, line.category, object.type_ident);
    if (type == nullptr) return fail(owner, "active type is absent from bound rules");
    if (!fits_line(*type, line.category)) return fail(owner, "active type disagrees with factory category");
    if (!object.entity_id) return fail(owner, "active object has no constructed identity");
    // The insert fails on an id already present: if two lines hold entity 7, the later one in key
    // order is reported.
    if (!roots.insert(*object.entity_id).second) {
      return fail(owner, "constructed identity belongs to multiple factories");
    }
    const GameEntity* e = store.get(*object.entity_id);
    if (e == nullptr) return fail(owner, "constructed identity is absent from the entity store");
    // The object's own owner needs only to be interned here; it isn't compared with the line's
    // owner.
    if (!interner.issued(e->owner)) return fail(owner, "constructed identity owner is not interned");
    if (e->type_ref != object.type_ident) return fail(owner, "constructed identity disagrees with factory type");
    if (!same_kind(e->category, type->category)) {
      return fail(owner, "constructed identity has the wrong concrete category");
    }
    if (e->seldom->spawn_owner_id.id || e->seldom->slave.is_present()) {
      return fail(owner, "factory root is itself a manager child");
    }
    // An object still held by a line must be in limbo, unmarked on the map and outside the
    // playfield; one flag to the contrary is enough to refuse it.
    if (!e->lifecycle.in_limbo || e->lifecycle.cell_marked || e->in_playfield.value) {
      return fail(owner, "factory object is already admitted to the world");
    }
    // With the flag set, progress 53 is refused and 54 passes; a complete line whose flag is still
    // clear passes too.
    if (object.completion_announced && line.progress != factory::kSteps) {
      return fail(owner, "completion accounting precedes completed progress");
    }
  }
  // This needs a pass of its own, since a child may be the object of a line later in key order,
  // whose id is in the set only once the first pass has ended.
  for (const auto& [holder, line] : registry.factories()) {
    if (!line.object || !line.object->entity_id) continue;
    const GameEntity* e = store.get(*line.object->entity_id);
    // The first pass has already returned an error for a missing entity, so a null here would be a
    // logic error and not bad input.
    util::check_invariant(e != nullptr, "validated factory root");
    const auto held = [&roots](const std::optional<std::uint64_t>& child) { return child && roots.contains(*child); };
    bool aliased = false;
    if (const auto* spawns = e->spawn_manager.get()) {
      for (const auto& slot : spawns->slots) aliased = aliased || held(slot.spawn);
    }
    if (const auto* slaves = e->slave_manager.get()) {
      for (const auto& node : slaves->nodes) aliased = aliased || held(node.slave);
    }
    if (aliased) return fail(line.owner, "factory root aliases a held constructor child");
  }
  return {};
}

}  // namespace sim::production::factory_restore
