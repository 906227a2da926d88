// The store's accessors of single hot columns and the estimated health
// rules.

#include <algorithm>

#include "sim/entity_store/entity_store.h"

namespace sim::entity_store {

// Reads and writes single hot columns by entity id: each call resolves the id to a slot, then
// indexes the column with it. The const readers return copies and leave the slot's sleep state
// alone. The pointer-returning writers go through hot_mut, which wakes the slot but notes nothing
// in the touch logs, while the get_mut_with_ calls also hand out the entity and so use
// record_write, which does both. Estimated health has its own rules: debits lower it at once, and
// recover_at moves it back towards real health.
std::optional<HotRow> EntityStore::hot_of(std::uint64_t id) const {
  const auto slot = find_index(id);
  if (!slot) return std::nullopt;
  return columns_.hot.row(*slot);
}

std::optional<EstimatedHealth> EntityStore::estimated_health(std::uint64_t id) const {
  const auto slot = find_index(id);
  if (!slot) return std::nullopt;
  return columns_.hot.estimated_health[*slot];
}

std::optional<StageClass> EntityStore::stage(std::uint64_t id) const {
  const auto slot = find_index(id);
  if (!slot) return std::nullopt;
  return columns_.hot.stage[*slot];
}

std::optional<PassiveScan> EntityStore::passive_scan(std::uint64_t id) const {
  const auto slot = find_index(id);
  if (!slot) return std::nullopt;
  return columns_.hot.passive_scan[*slot];
}

// Gives the active flag alone; the countdown stored beside it is not reported.
std::optional<bool> EntityStore::move_sound(std::uint64_t id) const {
  const auto slot = find_index(id);
  if (!slot) return std::nullopt;
  return columns_.hot.move_sound[*slot].active;
}

std::optional<std::uint32_t> EntityStore::body_frame_counter(std::uint64_t id) const {
  const auto slot = find_index(id);
  if (!slot) return std::nullopt;
  return columns_.hot.body_frame_counter[*slot];
}

// An id without a slot reads as false, the same answer as a suspended occupation.
bool EntityStore::foot_occupation_enabled(std::uint64_t id) const {
  const auto slot = find_index(id);
  return slot && columns_.hot.foot_occupation_enabled[*slot] != 0;
}

// Waking comes before the caller's write, so owed visits are paid and the slot is stamped even if
// the caller then changes nothing.
std::optional<std::size_t> EntityStore::wake_slot(std::uint64_t id) {
  const auto slot = find_index(id);
  if (slot) wake_step(*slot);
  return slot;
}

// The pointer aims straight into the column's vector, so use it before anything can resize that
// column. It is null when the id has no slot.
template <class T>
T* EntityStore::hot_mut(std::uint64_t id, std::vector<T> HotComponents::*column) {
  const auto slot = wake_slot(id);
  return slot ? &(columns_.hot.*column)[*slot] : nullptr;
}

EstimatedHealth* EntityStore::estimated_health_mut(std::uint64_t id) {
  return hot_mut(id, &HotComponents::estimated_health);
}
StageClass* EntityStore::stage_mut(std::uint64_t id) { return hot_mut(id, &HotComponents::stage); }
PassiveScan* EntityStore::passive_scan_mut(std::uint64_t id) { return hot_mut(id, &HotComponents::passive_scan); }
MoveSoundState* EntityStore::move_sound_mut(std::uint64_t id) { return hot_mut(id, &HotComponents::move_sound); }
std::uint32_t* EntityStore::body_frame_counter_mut(std::uint64_t id) {
  return hot_mut(id, &HotComponents::body_frame_counter);
}
std::uint32_t* EntityStore::turret_anim_frame_mut(std::uint64_t id) {
  return hot_mut(id, &HotComponents::turret_anim_frame);
}
std::uint8_t* EntityStore::turret_rotate_latch_mut(std::uint64_t id) {
  return hot_mut(id, &HotComponents::turret_rotate_latch);
}
std::uint32_t* EntityStore::unit_firing_counter_mut(std::uint64_t id) {
  return hot_mut(id, &HotComponents::unit_firing_counter);
}
std::uint32_t* EntityStore::unit_death_counter_mut(std::uint64_t id) {
  return hot_mut(id, &HotComponents::unit_death_counter);
}
LastFireFrame* EntityStore::last_fire_frame_mut(std::uint64_t id) {
  return hot_mut(id, &HotComponents::last_fire_frame);
}
AirstrikeTintState* EntityStore::airstrike_tint_mut(std::uint64_t id) {
  return hot_mut(id, &HotComponents::airstrike_tint);
}
ProduceCash* EntityStore::produce_cash_mut(std::uint64_t id) { return hot_mut(id, &HotComponents::produce_cash); }
Flashing* EntityStore::flashing_mut(std::uint64_t id) { return hot_mut(id, &HotComponents::flashing); }

// The entity itself is handed out for writing here, so the touch logs must hear of it and a bare
// wake_step would not do. A filled result vouches for the slot, and the entity pointer is passed
// on as stored.
std::optional<std::pair<GameEntity*, StageClass*>> EntityStore::get_mut_with_stage(std::uint64_t id) {
  const auto slot = find_index(id);
  if (!slot) return std::nullopt;
  record_write(id, *slot);
  return std::pair(columns_.entities[*slot].get(), &columns_.hot.stage[*slot]);
}

std::optional<std::pair<GameEntity*, PassiveScan*>> EntityStore::get_mut_with_passive_scan(std::uint64_t id) {
  const auto slot = find_index(id);
  if (!slot) return std::nullopt;
  record_write(id, *slot);
  return std::pair(columns_.entities[*slot].get(), &columns_.hot.passive_scan[*slot]);
}

std::optional<std::pair<GameEntity*, ProduceCash*>> EntityStore::get_mut_with_produce_cash(std::uint64_t id) {
  const auto slot = find_index(id);
  if (!slot) return std::nullopt;
  record_write(id, *slot);
  return std::pair(columns_.entities[*slot].get(), &columns_.hot.produce_cash[*slot]);
}

// Zeroes value_ and leaves the stage's other state in place, unlike restart_native_stage, which
// goes through restart.
void EntityStore::set_native_stage_value(std::uint64_t id) {
  if (StageClass* stage = stage_mut(id)) stage->value_ = 0;
}

void EntityStore::restart_native_stage(std::uint64_t id, std::int32_t value, std::uint32_t frame, std::int32_t rate) {
  if (StageClass* stage = stage_mut(id)) stage->restart(value, static_cast<std::int32_t>(frame), rate);
}

void EntityStore::suspend_foot_occupation(std::uint64_t id) {
  if (const auto slot = wake_slot(id)) columns_.hot.foot_occupation_enabled[*slot] = 0;
}

// A current handle saves the id lookup, and the id is then not consulted; a stale one falls back
// to the lookup by id.
void EntityStore::suspend_foot_occupation_at_slot(EntitySlot slot, std::uint64_t id) {
  if (!current(slot)) {
    suspend_foot_occupation(id);
    return;
  }
  wake_step(slot.index);
  columns_.hot.foot_occupation_enabled[slot.index] = 0;
}

void EntityStore::resume_foot_occupation(std::uint64_t id) {
  if (const auto slot = wake_slot(id)) columns_.hot.foot_occupation_enabled[*slot] = 1;
}

void EntityStore::debit_estimated_health(std::uint64_t id, std::int32_t amount) {
  const auto slot = find_index(id);
  if (!slot) return;
  // wake_step overwrites write_stamp with the current pass, so the old stamp is kept and put back:
  // a debit wakes the slot and pays its owed visits without marking it as written in this pass.
  const std::uint16_t stamp = columns_.sleep_cells[*slot].write_stamp;
  wake_step(*slot);
  columns_.sleep_cells[*slot].write_stamp = stamp;
  std::int32_t& estimate = columns_.hot.estimated_health[*slot].value;
  // The subtraction runs unsigned because signed overflow is undefined; it wraps instead. The
  // estimate may go below zero: 5 less 8 gives -3.
  estimate = static_cast<std::int32_t>(static_cast<std::uint32_t>(estimate) - static_cast<std::uint32_t>(amount));
}

// The entity decides, but the death counter it needs lives in the hot column and has to be passed
// in.
bool EntityStore::is_under_emp(std::uint64_t id) const {
  const auto slot = find_index(id);
  if (!slot || !columns_.entities[*slot]) return false;
  return columns_.entities[*slot]->is_under_emp(static_cast<std::int32_t>(columns_.hot.unit_death_counter[*slot]));
}

// Returns whether the estimate changed. One above health drops to it on any frame, while one below
// rises only when bit 2 of the frame is set: not on frames 0 to 3, but on 4 to 7, and so on. With
// health 100, an estimate of 120 becomes 100 at once, and 40 becomes 41 on frame 5 but stays 40 on
// frame 8.
bool EntityStore::recover_at(std::size_t slot, std::int32_t health, std::uint32_t frame) {
  std::int32_t& estimate = columns_.hot.estimated_health[slot].value;
  const bool recover_bit = ((frame >> 2) & 1) != 0;
  if (estimate == health || (estimate < health && !recover_bit)) return false;
  // Reached only when the estimate will change, so a settled one does not disturb sleep. The cell
  // is reset here directly and not through wake_step, so owed_visits stays as it is.
  SleepCell& cell = columns_.sleep_cells[slot];
  cell.write_stamp = pass_epoch_;
  cell.end_sleep();
  cell.quiet = 0;
  const bool below = estimate < health;
  estimate = std::min(estimate, health);
  // Deep negatives are lifted to -30 before the step, so -50 becomes -29 in one go, while -10
  // becomes -9.
  if (below && recover_bit) estimate = std::max(estimate, -30) + 1;
  return true;
}

bool EntityStore::recover_estimated_health(std::uint64_t id, std::uint32_t frame) {
  const auto slot = find_index(id);
  if (!slot || !columns_.entities[*slot]) return false;
  return recover_at(*slot, columns_.entities[*slot]->health.current, frame);
}

// The caller's health counts only while the handle is current; with a stale handle it is dropped
// and the entity's own current health is read.
bool EntityStore::apply_estimated_health_recover_at_slot(EntitySlot slot, std::uint64_t id, std::int32_t health,
                                                         std::uint32_t frame) {
  if (!current(slot)) return recover_estimated_health(id, frame);
  return recover_at(slot.index, health, frame);
}

}  // namespace sim::entity_store
