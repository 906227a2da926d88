#pragma once

// One hot value of a stored object, read in place: the frame's per-object
// reads take a single value where hot_of would copy the whole row.

#include <cstdint>
#include <optional>
#include <vector>

#include "sim/entity_store/entity_store.h"
#include "util/panic.h"

namespace sim::entity_store {

// The column's entry for the stored id, the value hot_of(id) holds in its
// row; none when the id is not stored.
template <class T>
std::optional<T> hot_value(const EntityStore& store, std::uint64_t id, std::vector<T> HotComponents::*column) {
  const EntitySlot slot = store.focused_slot(id);
  if (slot.generation == 0) return std::nullopt;
  const std::vector<T>& values = store.columns().hot.*column;
  if (slot.index >= values.size()) util::invariant_failed("a stored slot indexes the hot columns");
  return values[slot.index];
}

}  // namespace sim::entity_store
