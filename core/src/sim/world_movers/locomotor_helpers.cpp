/*
 * Three independent helpers for an object's movement step, sharing no state of their own. One
 * looks up the object's type in the rules and reads its freeze flag, one wraps a finished rocket
 * step into the common outcome record, and one passes the slope under the object to its slope
 * record. The first two only read the entity store; the slope sampler is the one that writes to
 * it.
 */
#include "sim/world_movers/locomotor_helpers.h"

#include "rules/ruleset/rule_set.h"
#include "sim/world_movers/active_locomotor.h"

#include "rules/object_type/category.h"
#include "sim/locomotion/slope_transition.h"

namespace sim::world::locomotor_helpers {

using map::entities::EntityCategory;
using map::entities::to_object_category;

bool frozen_for_movement(const entity_store::EntityStore& store, const intern::StringInterner& interner,
                         std::uint64_t id, const rules::ruleset::RuleSet& rules) {
  if (!rules.zavido_plays) return false;
  const auto* entity = store.get(id);
  if (entity == nullptr) return false;
  // By name and category: the interner's type cache gives the same answer.
  if (!interner.issued(entity->type_ref)) return false;
  // The lookup uses category and name together, so a name known only under another category finds
  // nothing and the object counts as not frozen.
  const auto handle = rules.type_handle_in_category(static_cast<std::uint32_t>(to_object_category(entity->category)),
                                                    interner.name(entity->type_ref));
  // The handle's index is checked before it is used: with 10 objects, index 9 is read and index 10
  // answers false.
  if (!handle || handle->index >= rules.objects.size()) return false;
  return rules.objects[handle->index].transport.freeze.frozen;
}

active_locomotor::ActiveLocomotorOutcome process_rocket_locomotor(const entity_store::EntityStore& store,
                                                                  std::uint64_t id, std::uint8_t host_result) {
  const auto* entity = store.get(id);
  // The object is looked up afresh by id, because the rocket step may already have ended it; a
  // missing object and a dead one both count as gone.
  const bool gone = entity == nullptr || !entity->is_object_alive();
  return active_locomotor::ActiveLocomotorOutcome{
      .processed = 1, .cell_flag = host_result, .cell_step_ran = 0, .gone = static_cast<std::uint8_t>(gone)};
}

void sample_ground_locomotor_slope(entity_store::EntityStore& store,
                                   const map::resolved_terrain::grid::ResolvedTerrainGrid* terrain, std::int32_t frame,
                                   std::uint64_t id) {
  const auto* entity = store.get(id);
  if (entity == nullptr || entity->category == EntityCategory::Structure || terrain == nullptr) return;
  if (terrain->width == 0 || terrain->height == 0) return;
  const auto* cell = terrain->cell(entity->position.rx, entity->position.ry);
  if (cell == nullptr) return;
  // The slope record holds only for Drive and Ship payloads; the sample
  // leaves every other object as it is.
  if (!locomotion::slope_transition::phase_for_entity(*entity, frame)) return;
  // The mutable lookup comes last, so refused objects are never opened for writing. It needs no
  // null check, since the same id was found above and nothing in between removes it.
  locomotion::slope_transition::sample_process_entry(*store.get_mut(id), cell->slope_type, frame);
}

}  // namespace sim::world::locomotor_helpers
