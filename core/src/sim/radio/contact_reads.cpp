/*
 * Answers questions about an object's radio slots and tether by id, looking the object up in the
 * store on each call and turning a missing one into none, zero or false.
 */
#include "sim/radio/contact_reads.h"

#include "sim/entity_store/entity_store.h"
#include "sim/game_entity/game_entity.h"

namespace sim::radio::contact_reads {

std::optional<std::uint64_t> first_contact(const entity_store::EntityStore& store, std::uint64_t id) {
  return broadcast_slot(store, id, 0);
}

std::optional<std::uint64_t> broadcast_slot(const entity_store::EntityStore& store, std::uint64_t id,
                                            std::size_t slot) {
  const auto* e = store.get(id);
  if (e == nullptr) return std::nullopt;
  // The path through seldom and radio_contacts is not tested, so a stored object must carry both.
  const auto& slots = e->seldom->radio_contacts->slots;
  if (slot >= slots.size()) return std::nullopt;
  return slots[slot];
}

std::size_t contact_capacity(const entity_store::EntityStore& store, std::uint64_t id) {
  const auto* e = store.get(id);
  return e == nullptr ? 0 : e->seldom->radio_contacts->slots.size();
}

bool as_techno(const entity_store::EntityStore& store, std::uint64_t id) { return store.contains(id); }

std::optional<std::uint64_t> tether_partner(const entity_store::EntityStore& store, std::uint64_t id) {
  const auto* e = store.get(id);
  // None can also mean a stored object without a partner.
  return e == nullptr ? std::nullopt : e->seldom->tether.partner;
}

}  // namespace sim::radio::contact_reads
