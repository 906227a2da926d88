#pragma once

// Read-only queries over every stored entity on the worker pool. Each
// answers the list a plain pass over the slots in increasing order would
// build, whatever the number of threads; nothing is recorded.

#include <cstddef>
#include <optional>
#include <vector>

#include "sim/parallel/operations.h"

namespace sim::entity_store {

// Below this many slots the owner-filtered query is a plain pass.
inline constexpr std::size_t kOwnerQueryPoolThreshold = 4096;

// f(id, entity) for every stored entity.
template <class F>
auto EntityStore::par_map(const F& f) const {
  std::vector<StoredItem> items;
  items.reserve(len());
  for (const StoredItem item : stored()) items.push_back(item);
  return parallel::map(items, [&f](const StoredItem& item) { return f(item.id, item.entity); });
}

// The present results of f(id, entity) over the slots.
template <class F>
auto EntityStore::par_filter_map(const F& f) const {
  const Columns& c = columns_;
  return parallel::filter_map_indices(c.slot_count(), [&c, &f](std::size_t slot) -> decltype(f(0, *c.entities[0])) {
    const GameEntity* entity = c.entities[slot].get();
    if (entity == nullptr) return std::nullopt;
    return f(c.ids[slot], *entity);
  });
}

// The ids of the entities for which f(id, entity) holds.
template <class F>
std::vector<std::uint64_t> EntityStore::par_select(const F& f) const {
  const Columns& c = columns_;
  const std::vector<std::size_t> slots = parallel::select_indices(c.slot_count(), [&c, &f](std::size_t slot) {
    const GameEntity* entity = c.entities[slot].get();
    return entity != nullptr && f(c.ids[slot], *entity);
  });
  std::vector<std::uint64_t> ids;
  ids.reserve(slots.size());
  for (const std::size_t slot : slots) ids.push_back(c.ids[slot]);
  return ids;
}

// As par_filter_map over the slots whose owner passes owner_test, which is
// asked before the entity is looked at.
template <class OwnerTest, class F>
auto EntityStore::par_filter_map_of_owners(const OwnerTest& owner_test, const F& f) const {
  const Columns& c = columns_;
  auto step = [&c, &owner_test, &f](std::size_t slot) -> decltype(f(0, *c.entities[0])) {
    if (!owner_test(c.owners[slot])) return std::nullopt;
    const GameEntity* entity = c.entities[slot].get();
    if (entity == nullptr) return std::nullopt;
    return f(c.ids[slot], *entity);
  };
  using Result = typename decltype(step(0))::value_type;
  if (c.slot_count() < kOwnerQueryPoolThreshold) {
    std::vector<Result> out;
    for (std::size_t slot = 0; slot < c.slot_count(); ++slot) {
      if (auto result = step(slot)) out.push_back(std::move(*result));
    }
    return out;
  }
  return parallel::filter_map_indices(c.slot_count(), step);
}

}  // namespace sim::entity_store
