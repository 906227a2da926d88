/*
 * Sends objects along their waypoint lists by queuing follow-ups instead of changing the list at
 * once. The idle path and the area-guard path both require an empty NavCom, so an object that
 * already has a target is not redirected, and both end in send_to_navigation_head. That queues the
 * assignment of the head before its pop, and apply_head_pop later does the removal.
 */
#include "sim/movement/nav_list.h"

#include <variant>

#include "rules/mission_data.h"
#include "sim/entity_store/entity_store.h"
#include "sim/game_entity/game_entity.h"
#include "sim/game_entity/motion/navcom.h"
#include "util/log.h"

namespace sim::movement::nav_list {

namespace {

constexpr std::int32_t kGuard = static_cast<std::int32_t>(rules::mission_data::MissionType::Guard);

bool is_self(const game_entity::GameEntity& object, const NavTargetRef& target) {
  const auto* o = std::get_if<components::NavObject>(&target.value);
  return o != nullptr && o->id == object.stable_id;
}

// The same object id, or the same cell.
bool same_target(const NavTargetRef& head, const combat::attack_target::TargetKind& target) {
  if (const auto* o = std::get_if<components::NavObject>(&head.value)) {
    const auto* entity = std::get_if<combat::attack_target::EntityTarget>(&target);
    return entity != nullptr && entity->id == o->id;
  }
  // Whatever is not an object must be a cell; a third alternative in the variant would make this
  // std::get throw.
  const auto& cell = std::get<components::NavCell>(head.value);
  const auto* other = std::get_if<combat::attack_target::CellTarget>(&target);
  return other != nullptr && other->x == cell.rx && other->y == cell.ry;
}

}  // namespace

void queue_navigation_list(entity_store::EntityStore& store, NavListHost& host, std::uint64_t id,
                           const NavTargetRef& target) {
  game_entity::GameEntity* object = store.get_mut(id);
  if (object == nullptr) return;
  navcom::queue_nav_list(*object, target, is_self(*object, target));
  if (!object->navigation.nav_com && object->mission.current_or_queued() == kGuard &&
      !host.in_contact_with_weapons_factory(*object)) {
    host.queue_idle(id);
  }
}

void handle_navigation_list(entity_store::EntityStore& store, NavListHost& host, std::uint64_t id) {
  const game_entity::GameEntity* object = store.get(id);
  if (object == nullptr || object->navigation.nav_com || object->navigation.nav_list().empty()) return;
  send_to_navigation_head(host, id, object->navigation.nav_list().front());
}

void send_to_navigation_head(NavListHost& host, std::uint64_t id, const NavTargetRef& head) {
  // A refused head is popped all the same, so one entry that cannot be taken does not hold up the
  // rest of the list.
  if (auto allowed = host.preflight_represented(id, kListHeadSetter, head); allowed) {
    host.queue_assign_head(id, kListHeadSetter, head);
  } else {
    util::log::debug(kLogTarget, "Foot {} navigation list head: {}", id, allowed.error().message());
  }
  host.queue_pop_head(id, kListHeadSetter, head);
}

void area_guard_navigation_head(entity_store::EntityStore& store, NavListHost& host, std::uint64_t id) {
  const game_entity::GameEntity* object = store.get(id);
  if (object == nullptr) return;
  // An owner house that is not found is treated like a human one: the object is not sent.
  const auto human = host.owner_is_human(*object);
  if (!human || *human || object->navigation.nav_com || object->navigation.nav_list().empty()) return;
  const NavTargetRef head = object->navigation.nav_list().front();
  const auto& response = object->archive_target();
  if (!response || !same_target(head, *response)) return;
  send_to_navigation_head(host, id, head);
}

// Stored wholesale, so a list popped back to the default drops the
// overflow; nothing observable depends on its allocation.
void apply_head_pop(game_entity::GameEntity& object, const NavTargetRef& head) {
  object.names_unread = true;
  navcom::NavOverflow overflow = object.navigation.overflow();
  // The entry put at the back is the carried head, not the one just erased. With entries A, B, C
  // and head A, a looping list becomes B, C, A and a plain one B, C. An empty list that loops
  // still gains the head.
  if (!overflow.nav_list.empty()) overflow.nav_list.erase(overflow.nav_list.begin());
  if (overflow.nav_list_loops) overflow.nav_list.push_back(head);
  object.navigation.store_overflow(std::move(overflow));
}

}  // namespace sim::movement::nav_list
