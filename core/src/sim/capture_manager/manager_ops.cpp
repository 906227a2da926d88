/*
 * Creates a controller's mind-control record from its first weapon and edits or queries the victim
 * list. The node functions work on a bare record, while update_capture_manager and the two
 * capacity queries first look the controller up in the entity store. Adding a node checks neither
 * the limit nor duplicates, so a caller that wants the limit kept asks capture_manager_is_full
 * beforehand.
 */
#include "sim/capture_manager/manager_ops.h"

#include <algorithm>
#include <limits>

#include "rules/object_type.h"
#include "rules/ruleset/rule_set.h"
#include "rules/warhead_type.h"
#include "rules/weapon_type.h"
#include "sim/entity_store/entity_store.h"
#include "sim/game_entity/game_entity.h"

namespace sim::capture_manager::manager_ops {

std::optional<CaptureManagerState> init_capture_manager(const rules::object_type::ObjectType& type,
                                                        const rules::ruleset::RuleSet& rules) {
  // Only weapon slot 0 counts; a mind-control warhead on another slot gives no manager.
  const std::optional<std::string_view> first = type.weapon_at(0);
  if (!first) return std::nullopt;
  const rules::weapon_type::WeaponType* weapon = rules.weapon(*first);
  if (weapon == nullptr) return std::nullopt;
  const rules::warhead_type::WarheadType* warhead = rules.weapon_warhead(*weapon);
  if (warhead == nullptr || !warhead->mind_control) return std::nullopt;
  CaptureManagerState m;
  // The weapon's damage serves as the number of victims: damage 3 allows three. In du2_mode the
  // limit is 1 and the infinite flag is ignored.
  m.max_control = rules.du2_mode ? 1 : weapon->damage;
  m.infinite = !rules.du2_mode && weapon->infinite_mind_control;
  m.overload_countdown = kFirstOverloadCheck;
  return m;
}

void install_capture_manager(game_entity::GameEntity& entity, const rules::object_type::ObjectType& type,
                             const rules::ruleset::RuleSet& rules) {
  // When the type yields no manager, whatever the entity already holds is left alone.
  if (std::optional<CaptureManagerState> m = init_capture_manager(type, rules))
    entity.capture_manager.emplace(std::move(*m));
}

void add_node(CaptureManagerState& m, std::uint64_t victim) { m.nodes.push_back({victim}); }

void remove_node_of(CaptureManagerState& m, std::size_t index, std::uint64_t victim) {
  // Both index and victim must match, so an index gone stale after an earlier erase shifted the
  // list removes nothing instead of another victim.
  if (index < m.nodes.size() && m.nodes[index].victim == victim) {
    m.nodes.erase(m.nodes.begin() + static_cast<std::ptrdiff_t>(index));
  }
}

void remove_node(CaptureManagerState& m, std::size_t index) {
  if (index < m.nodes.size()) m.nodes.erase(m.nodes.begin() + static_cast<std::ptrdiff_t>(index));
}

void drop_expired_victim(CaptureManagerState& m, std::uint64_t victim) {
  // Removes every node of the victim, duplicates included, and keeps the order of the rest.
  std::erase_if(m.nodes, [victim](const ControlNode& n) { return n.victim == victim; });
}

std::int32_t count(const CaptureManagerState& m) {
  constexpr auto kMax = static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());
  return static_cast<std::int32_t>(std::min(m.nodes.size(), kMax));
}

std::vector<std::uint64_t> victims(const CaptureManagerState& m) {
  std::vector<std::uint64_t> ids;
  ids.reserve(m.nodes.size());
  for (const ControlNode& n : m.nodes) ids.push_back(n.victim);
  return ids;
}

bool is_mind_controlled(const MindControlLink& link) { return link.controller.has_value() || link.permanent; }

bool update_capture_manager(entity_store::EntityStore& store, std::uint64_t controller,
                            const std::function<void(CaptureManagerState&)>& operation) {
  const game_entity::GameEntity* e = store.get(controller);
  if (e == nullptr || !e->capture_manager) return false;
  // The operation edits a copy, and the store is asked for mutable access only if the copy ends up
  // different. The controller must still be in the store afterwards, because e is read again. The
  // answer is true even when nothing changed.
  CaptureManagerState record = *e->capture_manager;
  operation(record);
  if (record != *e->capture_manager) *store.get_mut(controller)->capture_manager = std::move(record);
  return true;
}

std::optional<std::int32_t> capture_effective_count(const entity_store::EntityStore& store, std::uint64_t controller) {
  const game_entity::GameEntity* e = store.get(controller);
  // None means there is no manager, as opposed to 0 for a manager without victims.
  if (e == nullptr || !e->capture_manager) return std::nullopt;
  return count(*e->capture_manager);
}

bool capture_manager_is_full(const entity_store::EntityStore& store, std::uint64_t controller) {
  const game_entity::GameEntity* e = store.get(controller);
  if (e == nullptr || !e->capture_manager) return false;
  const CaptureManagerState& m = *e->capture_manager;
  // At or over the limit counts as full, so a limit of 0 is full with no victims. A missing
  // manager answers false, which therefore does not prove that there is room.
  return !m.infinite && count(m) >= m.max_control;
}

}  // namespace sim::capture_manager::manager_ops
