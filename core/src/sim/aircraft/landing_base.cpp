/*
 * Works out an aircraft's landing height by a chain of early returns whose order is the rule.
 * Passengers are tested before radio contacts, so a loaded carryall gets the raised height even
 * while it enters a pad. The two helpers then decide together whether it is docking, and only if
 * it is not can a filled slot raise it. Nothing is modified.
 */
#include "sim/aircraft/landing_base.h"

#include <algorithm>

#include "rules/mission_data.h"
#include "rules/object_type.h"
#include "sim/entity_store/entity_store.h"
#include "sim/game_entity/game_entity.h"

namespace sim::aircraft::landing_base {

namespace {

using map::entities::EntityCategory;

constexpr std::int32_t kRaisedBase = 100;

bool entering(const game_entity::GameEntity& e) {
  return e.mission.current_or_queued() == static_cast<std::int32_t>(rules::mission_data::MissionType::Enter);
}

// The first contact slot holds a repair bay or a helipad.
bool docking_at_pad(const entity_store::EntityStore& store, const TypeOf& type_of,
                    const radio::contacts::Contacts& contacts) {
  // The empty test must come first, because front() on an empty list is undefined.
  if (contacts.slots.empty() || !contacts.slots.front()) return false;
  const game_entity::GameEntity* dock = store.get(*contacts.slots.front());
  if (dock == nullptr || dock->category != EntityCategory::Structure) return false;
  const rules::object_type::ObjectType* type = type_of(*dock);
  return type != nullptr && (type->behaviour.unit_repair || type->behaviour.helipad);
}

}  // namespace

std::int32_t landing_base(const entity_store::EntityStore& store, const TypeOf& type_of, std::uint64_t aircraft) {
  const game_entity::GameEntity* e = store.get(aircraft);
  if (e == nullptr || e->category != EntityCategory::Aircraft) return 0;
  const rules::object_type::ObjectType* type = type_of(*e);
  if (type == nullptr || !type->movement.carryall) return 0;
  if (e->passenger_role.is_present() && passenger::PassengerRole::passenger_count(*e->passenger_role) != 0) {
    return kRaisedBase;
  }
  if (!e->seldom->radio_contacts.is_present()) return 0;
  const radio::contacts::Contacts& contacts = *e->seldom->radio_contacts;
  // With a helipad in the first slot and an Enter mission the result is 0; with the helipad in the
  // second slot only, it is 100.
  if (entering(*e) && docking_at_pad(store, type_of, contacts)) return 0;
  const bool in_contact = std::ranges::any_of(contacts.slots, [](const auto& slot) { return slot.has_value(); });
  return in_contact ? kRaisedBase : 0;
}

}  // namespace sim::aircraft::landing_base
