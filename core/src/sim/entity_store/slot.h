#pragma once

// A cheap handle of a store slot: the slot's generation when the handle was
// made and its index. Generation 0 names no slot; a handle stops matching
// once its entity leaves the slot.

#include <cstdint>

namespace sim::entity_store {

struct EntitySlot {
  std::uint32_t generation = 0;
  std::uint32_t index = 0;

  constexpr bool names_a_slot() const { return generation != 0; }
  friend constexpr bool operator==(const EntitySlot&, const EntitySlot&) = default;

  template <class H>
  void hash_state(H& h) const {
    h.write_u32(generation);
    h.write_u32(index);
  }
};

}  // namespace sim::entity_store
