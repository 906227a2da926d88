#pragma once

// Reads of an object's radio contact table over the entity store. A missing
// object gives a neutral answer.

#include <cstddef>
#include <cstdint>
#include <optional>

namespace sim::entity_store {
class EntityStore;
}

namespace sim::radio::contact_reads {

// Slot 0; none when the object is missing, has no slots or slot 0 is empty.
std::optional<std::uint64_t> first_contact(const entity_store::EntityStore& store, std::uint64_t id);
// The slot; none out of range, empty, or for a missing object.
std::optional<std::uint64_t> broadcast_slot(const entity_store::EntityStore& store, std::uint64_t id, std::size_t slot);
// The number of slots; 0 for a missing object.
std::size_t contact_capacity(const entity_store::EntityStore& store, std::uint64_t id);
// Whether the id names a stored object.
bool as_techno(const entity_store::EntityStore& store, std::uint64_t id);
// The object's tether partner; none for a missing object.
std::optional<std::uint64_t> tether_partner(const entity_store::EntityStore& store, std::uint64_t id);

}  // namespace sim::radio::contact_reads
