// Finding entities and slots, and the write recording every write shares.

#include <algorithm>

#include <fmt/format.h>

#include "sim/entity_store/entity_store.h"
#include "sim/entity_store/write_witness.h"

namespace sim::entity_store {

// Resolves ids and slot handles to entities, and records the writes made through them. A current
// handle is used directly; otherwise focused_slot answers from the one remembered id or asks
// map_slot, and generation 0 stands for no slot. Writes meet in record_write, which notes the
// touch logs and then calls wake_step to end the slot's sleep and settle its owed visits. The
// remembered slot must be refreshed whenever the id's mapping changes.
void EntityStore::index_out_of_range(std::size_t index, std::size_t length) {
  util::invariant_failed(fmt::format("index out of range: the slot index is {} but the len is {}", index, length));
}

std::size_t EntityStore::mapped_slot_or_none(std::uint64_t id) const {
  if (columns_.slot_map.empty()) return kNoSlot;
  const auto found = columns_.slot_map.find(id);
  if (found == columns_.slot_map.end()) return kNoSlot;
  return checked_slot(found->second.index);
}

EntitySlot EntityStore::map_slot(std::uint64_t id) const {
  // A dense guess is final: if its generation is 0 the id counts as not stored, and slot_map is
  // not asked.
  if (const std::size_t guess = dense_guess(id); guess != kNoSlot) {
    const std::uint32_t generation = columns_.generations[guess];
    return generation != 0 ? EntitySlot{generation, static_cast<std::uint32_t>(guess)} : EntitySlot{};
  }
  if (columns_.slot_map.empty()) return {};
  const auto found = columns_.slot_map.find(id);
  return found == columns_.slot_map.end() ? EntitySlot{} : found->second;
}

// Needs ids in ascending order. With ids 3, 7, 9, asking for 7 gives 1, 8 gives 2, and 10 gives 3,
// the length.
std::size_t EntityStore::lower_bound(std::uint64_t id) const {
  return static_cast<std::size_t>(std::lower_bound(columns_.ids.begin(), columns_.ids.end(), id) -
                                  columns_.ids.begin());
}

void EntityStore::wake_step(std::size_t slot) {
  SleepCell& cell = columns_.sleep_cells[checked_slot(slot)];
  write_witness::note(columns_.ids[slot]);
  cell.end_sleep();
  cell.write_stamp = pass_epoch_;
  cell.quiet = 0;
  // Swapped to zero so that the same visits are not paid twice: 3 owed visits take an ai_counter
  // of 10 to 13. On an empty slot they are dropped.
  const std::uint32_t owed = std::exchange(cell.owed_visits, 0);
  if (owed != 0 && columns_.entities[slot]) columns_.entities[slot]->mission.ai_counter += owed;
}

void EntityStore::record_write(std::uint64_t id, std::size_t slot) {
  // An all-touched log notes nothing until its next take: while both are,
  // a write skips the two calls.
  if (!touch_logs_[0].is_all() || !touch_logs_[1].is_all()) {
    touch_logs_.note_kind_at(id, slot, mobile_at(slot), len());
  }
  wake_step(slot);
}

GameEntity* EntityStore::get_mut(std::uint64_t id) {
  const auto slot = find_index(id);
  if (!slot) return nullptr;
  record_write(id, *slot);
  return columns_.entities[*slot].get();
}

// A match on the focus id skips the lookup, even when the remembered answer is no slot.
EntitySlot EntityStore::focused_slot(std::uint64_t id) const {
  if (id == focus_id_) return focus_slot_;
  return map_slot(id);
}

const GameEntity* EntityStore::get_slot(EntitySlot slot) const {
  return current(slot) ? columns_.entities[slot.index].get() : nullptr;
}

EntitySlot EntityStore::resolve_slot(EntitySlot slot, std::uint64_t id) const {
  return current(slot) ? slot : focused_slot(id);
}

// A current handle whose slot holds no entity also falls through to the lookup by id.
std::optional<std::pair<EntitySlot, const GameEntity*>> EntityStore::get_at_slot(EntitySlot slot,
                                                                                 std::uint64_t id) const {
  if (current(slot) && columns_.entities[slot.index]) return std::pair(slot, columns_.entities[slot.index].get());
  return get_in_hot_slot(id);
}

std::optional<std::pair<EntitySlot, const GameEntity*>> EntityStore::get_in_hot_slot(std::uint64_t id) const {
  const EntitySlot slot = focused_slot(id);
  if (slot.generation == 0) return std::nullopt;
  const GameEntity* entity = columns_.entities[checked_slot(slot.index)].get();
  if (entity == nullptr) return std::nullopt;
  return std::pair(slot, entity);
}

const SortedIds& EntityStore::owned_ids(InternedId owner, EntityCategory category) const {
  // Shared empty set, so that a miss can still return a reference.
  static const SortedIds kNone;
  if (columns_.class_registry.empty()) return kNone;
  const auto found = columns_.class_registry.find(ClassKey{owner, category});
  if (found == columns_.class_registry.end()) return kNone;
  return found->second;
}

// Prefetches the entity's own bytes for reading, one 64-byte step at a time, and changes no state.
// Slots with a nonzero wake_frame are passed over.
void EntityStore::warm(std::uint64_t id) const {
  const EntitySlot slot = map_slot(id);
  if (slot.generation == 0) return;
  const std::size_t index = checked_slot(slot.index);
  if (columns_.sleep_cells[index].wake_frame != 0) return;
  const GameEntity* entity = columns_.entities[index].get();
  if (entity == nullptr) return;
  constexpr std::size_t kLine = 64;
  const char* bytes = reinterpret_cast<const char*>(entity);
  for (std::size_t offset = 0; offset < sizeof(GameEntity); offset += kLine) __builtin_prefetch(bytes + offset, 0, 3);
}

void EntityStore::focus_on(std::uint64_t id) {
  if (id == focus_id_) return;
  focus_id_ = id;
  focus_slot_ = map_slot(id);
}

// Needed because focus_on returns early for the same id and so would keep an outdated slot.
void EntityStore::refresh_focus() { focus_slot_ = map_slot(focus_id_); }

GameEntity& EntityStore::into_mut(std::size_t slot) {
  checked_slot(slot);
  if (!columns_.entities[slot]) util::invariant_failed("the walk visits filled slots only");
  record_write(columns_.ids[slot], slot);
  return *columns_.entities[slot];
}

// Empty slots are woken too, so every sleep cell ends up stamped with the current pass.
void EntityStore::wake_and_touch_all() {
  touch_logs_.make_all();
  look_log_.make_all();
  for (std::size_t slot = 0; slot < columns_.sleep_cells.size(); ++slot) wake_step(slot);
}

std::optional<std::uint64_t> DescendingIds::next(const EntityStore& store) {
  const Columns& c = store.columns_;
  std::size_t start = c.ids.size();
  // Resumes from the last id and not from a slot, so the walk survives changes between calls. With
  // ids 3, 7, 9 and 7 just yielded, the search gives 1 and the walk goes on at slot 0; had 7 been
  // removed since, it would still give 1 and reach 3.
  if (yielded_) start = store.lower_bound(last_);
  while (start > 0) {
    const std::size_t slot = --start;
    if (!c.entities[slot] || !test_(c.categories[slot])) continue;
    yielded_ = true;
    last_ = c.ids[slot];
    return last_;
  }
  return std::nullopt;
}

}  // namespace sim::entity_store
