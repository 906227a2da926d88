#pragma once

// Conditional, slot-addressed and walking writes, each recording exactly
// what a write of its kind records.

#include <cstddef>
#include <optional>
#include <type_traits>
#include <utility>

namespace sim::entity_store {

// The entity for writing only when test(entity) holds; a failing test
// records nothing.
template <class Test>
GameEntity* EntityStore::get_mut_if(std::uint64_t id, const Test& test) {
  const auto slot = find_index(id);
  if (!slot) return nullptr;
  GameEntity* entity = columns_.entities[*slot].get();
  if (entity == nullptr || !test(static_cast<const GameEntity&>(*entity))) return nullptr;
  record_write(id, *slot);
  return entity;
}

// Applies a planned write at the remembered slot while it is current, else
// at the id's slot. Recorded in the blocker log only, never in the names
// log.
template <class Write>
auto EntityStore::with_non_expiry_mut_at_slot(EntitySlot handle, std::uint64_t id, Write&& write)
    -> std::optional<std::invoke_result_t<Write&, GameEntity&>> {
  std::size_t slot = 0;
  if (current(handle)) {
    slot = handle.index;
  } else {
    const auto found = find_index(id);
    if (!found) return std::nullopt;
    slot = *found;
  }
  touch_logs_[0].note_at(id, slot, mobile_at(slot), len());
  wake_step(slot);
  GameEntity* entity = columns_.entities[slot].get();
  if (entity == nullptr) return std::nullopt;
  return write(*entity);
}

template <class Write>
auto EntityStore::write_held_anim(std::uint64_t id, Write&& write)
    -> std::optional<std::invoke_result_t<Write&, GameEntity&>> {
  const auto slot = find_index(id);
  if (!slot) return std::nullopt;
  touch_logs_.note(id, len());
  wake_step(*slot);
  GameEntity* entity = columns_.entities[*slot].get();
  if (entity == nullptr) return std::nullopt;
  entity->names_unread = true;
  auto result = write(*entity);
  hold_anims_of(*slot);
  return result;
}

// For every occupied slot in slot order whose id passes the test: the
// entry for writing, recorded as get_mut records it.
template <class Test, class Action>
void EntityStore::for_each_entry_mut(const Test& test, Action&& action) {
  for (std::size_t slot = 0; slot < columns_.slot_count(); ++slot) {
    if (!columns_.entities[slot] || !test(columns_.ids[slot])) continue;
    action(into_mut(slot));
  }
}

// action(store, slot) for every animated slot whose category passes the
// test, in slot order; the action takes its own access.
template <class Test, class Action>
void EntityStore::for_each_animated_entry_mut(const Test& test, Action&& action) {
  if (columns_.animated_count == 0) return;
  for (std::size_t slot = 0; slot < columns_.slot_count(); ++slot) {
    if (columns_.animated[slot] == 0 || !columns_.entities[slot]) continue;
    if (test(columns_.categories[slot])) action(*this, slot);
  }
}

}  // namespace sim::entity_store
