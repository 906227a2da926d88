/*
 * Changes terrain objects in a shared store: damage or repair, fire, and final removal.
 * Destruction takes two steps. receive_damage brings the health to 0 and adds the id to the
 * caller's `destroyed` list but leaves the object linked in the store, and remove_object later
 * unlinks and erases it. Each function makes its refusals before it asks the store for write
 * access, so a call without effect leaves the store unwritten.
 */
#include "sim/terrain/terrain_damage.h"

#include <algorithm>
#include <cstdlib>

#include "rules/ruleset/rule_set.h"
#include "rules/terrain_object_type.h"
#include "rules/warhead_type.h"
#include "sim/combat/damage_kernel.h"
#include "sim/rng/sim_rng.h"
#include "util/panic.h"

namespace sim::terrain_object {

namespace {

const rules::terrain_object_type::TerrainObjectType* type_of(const rules::ruleset::RuleSet& rules,
                                                             const intern::StringInterner& names,
                                                             const TerrainObjectState& object) {
  return rules.terrain_object_type_case_insensitive(names.name(object.type_ref));
}

Cell cell_of(const TerrainObjectState& object) {
  if (const auto* at = std::get_if<CenteredLocation>(&object.location)) return at->cell;
  return {};
}

}  // namespace

TerrainDamageOutcome receive_damage(TerrainObjectStore& store, std::vector<std::uint64_t>& destroyed, std::uint64_t id,
                                    std::int32_t& damage, std::int32_t distance,
                                    const rules::warhead_type::WarheadType& warhead,
                                    const rules::ruleset::RuleSet& rules, const intern::StringInterner& names,
                                    bool suppress, bool raw) {
  const TerrainDamageOutcome unaffected{};
  // An object stays in the store after its destruction, so the list keeps it from being destroyed
  // and reported twice.
  if (std::find(destroyed.begin(), destroyed.end(), id) != destroyed.end()) return unaffected;
  const auto found = store.objects->find(id);
  if (found == store.objects->end()) return unaffected;
  const TerrainObjectState& object = found->second;
  // Only zero is turned away; negative damage goes on and repairs.
  if (object.lifecycle != TerrainObjectLifecycle::Live || object.health < 1 || damage == 0) return unaffected;
  const auto* type = type_of(rules, names, object);
  if (type == nullptr || !warhead.wood || type->immune) return unaffected;

  if (rules.onyx_form()) {
    if (const auto* onyx = warhead.onyx_combat()) {
      if (const auto relative = onyx->combat.relative_damage(rules::onyx_warhead_combat::DamageKind::Terrain,
                                                             object.health, object.max_health)) {
        // The relative amount replaces the size of the damage but keeps its sign: -30 with a
        // relative amount of 50 becomes -50. This happens for `raw` damage too, and before the
        // falloff.
        const std::int32_t magnitude = std::abs(*relative);
        damage = damage < 0 ? -magnitude : magnitude;
      }
    }
  }
  if (!raw) {
    damage = combat::damage_kernel::apply_warhead_damage(
        damage, {warhead.interaction(type->armor_id()).multiplier, warhead.cell_spread, warhead.percent_at_max},
        distance, suppress, rules.combat_damage.max_damage);
  }
  // The falloff can leave nothing, so zero is tested again before the store is written.
  if (damage == 0) return unaffected;

  // Looked up anew through write(), since `object` refers to the read-only view.
  TerrainObjectState& hit = store.objects.write().at(id);
  if (damage < 0) {
    // Subtracting a negative adds health, up to the maximum: 40 with damage -30 and a maximum of
    // 60 gives 60. The 64-bit sum cannot overflow. `damage` stays -30 here, even though only 20
    // was restored.
    hit.health = static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{hit.health} - damage, hit.max_health));
    return {.kind = TerrainDamageKind::Damaged, .health = hit.health};
  }
  // Capped at the health left, so the caller learns the damage really dealt: 50 against 20 health
  // reports 20.
  const std::int32_t applied = std::min(damage, hit.health);
  damage = applied;
  hit.health -= applied;
  if (hit.health >= 1) return {.kind = TerrainDamageKind::Damaged, .health = hit.health};
  hit.health = 0;
  destroyed.push_back(id);
  const Cell cell = cell_of(hit);
  return {.kind = TerrainDamageKind::Destroyed,
          .id = id,
          .cell_x = static_cast<std::int16_t>(cell.first),
          .cell_y = static_cast<std::int16_t>(cell.second),
          .spawns_tiberium = type->spawns_tiberium};
}

bool terrain_catch_fire(TerrainObjectStore& store, const rules::ruleset::RuleSet& rules,
                        const intern::StringInterner& names, rng::SimRng& rng, std::uint64_t id) {
  const auto found = store.objects->find(id);
  if (found == store.objects->end() || found->second.on_fire) return false;
  const auto* type = type_of(rules, names, found->second);
  // Every refusal comes before the draw, so an object that does not catch fire leaves the random
  // sequence where it was.
  if (type == nullptr || type->spawns_tiberium || !type->is_flammable) return false;
  // The pick of the fire animation (index 0 or 1 of the tree fires); the
  // animation itself is the animations' to show.
  (void)rng.next_u32();
  store.objects.write().at(id).on_fire = true;
  return true;
}

std::optional<TerrainObjectState> remove_object(TerrainObjectStore& store, std::uint64_t id) {
  const auto found = store.objects->find(id);
  if (found == store.objects->end()) return std::nullopt;
  // A copy, because the entry is erased below while its link and location are still needed, and it
  // is also the return value.
  TerrainObjectState removed = found->second;
  // The cell grid holds plain ids, with 0 where no object follows.
  const std::uint64_t successor = removed.next_in_cell.value_or(0);

  // Every list that reaches the object skips it.
  auto& objects = store.objects.write();
  // With 5 → 7 → 9 in a cell, removing 7 makes 5 point to 9.
  for (auto& [other_id, other] : objects) {
    if (other.next_in_cell == id) other.next_in_cell = removed.next_in_cell;
  }
  std::vector<Cell> emptied;
  {
    auto& heads = store.cells.write();
    // Erasing already yields the next position, so the iterator is advanced only for entries that
    // stay. A head with a successor passes its cell on to it; one without leaves the cell with no
    // entry.
    for (auto it = heads.begin(); it != heads.end();) {
      if (it->second != id) {
        ++it;
        continue;
      }
      if (removed.next_in_cell) {
        it->second = *removed.next_in_cell;
        ++it;
      } else {
        emptied.push_back(it->first);
        it = heads.erase(it);
      }
    }
  }
  std::replace(store.cell_grid.begin(), store.cell_grid.end(), id, successor);
  objects.erase(id);
  store.animations.erase(id);

  // Only a cell's head decides whether the cell spawns tiberium.
  const Cell own = cell_of(removed);
  // Read after the relinking, so this finds the new head. If the removed object was further down
  // the list, the head is unchanged and the same answer is set again.
  const auto head = store.cells->find(own);
  if (head == store.cells->end()) {
    store.tiberium_spawning_cells.erase(own);
  } else if (const auto next = objects.find(head->second); next != objects.end() && next->second.spawns_tiberium) {
    store.tiberium_spawning_cells.insert(own);
  } else {
    store.tiberium_spawning_cells.erase(own);
  }
  // The object may have headed cells other than its own, and those now have no head that could
  // spawn.
  for (const Cell& cell : emptied) store.tiberium_spawning_cells.erase(cell);
  store.removed.ids.push_back(id);
  return removed;
}

}  // namespace sim::terrain_object
