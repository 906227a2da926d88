// Sleep cells, owed visits, the pass epoch and the names log.

#include "sim/entity_store/entity_store.h"

namespace sim::entity_store {

// Keeps a sleep cell beside each entity slot and stamps it with the pass epoch when it is written,
// so a later query can tell whether the entity changed in this pass. Advancing the epoch outdates
// all stamps at once without visiting the cells. When the counter wraps to 0, the stamps are
// cleared and it restarts at 1, or a stamp from the previous round could match. Visits are owed in
// the cell, and names are read through a touch log filtered by a flag on the entity.
void EntityStore::advance_pass_epoch() {
  if (++pass_epoch_ == 0) {
    for (SleepCell& cell : columns_.sleep_cells) cell.write_stamp = 0;
    pass_epoch_ = 1;
  }
}

const SleepCell& EntityStore::sleep_cell(std::size_t slot) const { return columns_.sleep_cells[checked_slot(slot)]; }

void EntityStore::wake(std::uint64_t id) {
  if (const auto slot = find_index(id)) wake_step(*slot);
}

void EntityStore::wake_all() {
  for (std::size_t slot = 0; slot < columns_.sleep_cells.size(); ++slot) wake_step(slot);
}

void EntityStore::sleep_until(std::uint64_t id, std::uint32_t wake_frame, std::uint8_t power_note) {
  const auto slot = find_index(id);
  if (!slot) return;
  SleepCell& cell = columns_.sleep_cells[*slot];
  cell.write_stamp = pass_epoch_;
  cell.wake_frame = wake_frame;
  cell.power_note = power_note;
}

// Answers yes when the previous frame asked too. A first call at frame 100 answers no and stores
// 101; a call at 101 answers yes and stores 102; a next call at 103 answers no and starts over.
bool EntityStore::fit_to_sleep(std::uint64_t id, std::uint32_t frame) {
  const auto slot = find_index(id);
  if (!slot) return false;
  SleepCell& cell = columns_.sleep_cells[*slot];
  cell.write_stamp = pass_epoch_;
  const bool fit = cell.fit_frame == frame;
  cell.fit_frame = frame + 1;
  return fit;
}

void EntityStore::unfit_to_sleep(std::uint64_t id) {
  const auto slot = find_index(id);
  if (!slot) return;
  columns_.sleep_cells[*slot].write_stamp = pass_epoch_;
  columns_.sleep_cells[*slot].fit_frame = 0;
}

void EntityStore::owe_visit(std::uint64_t id) {
  const auto slot = find_index(id);
  if (!slot) return;
  columns_.sleep_cells[*slot].write_stamp = pass_epoch_;
  ++columns_.sleep_cells[*slot].owed_visits;
}

// Needs a visit to be owed, as the count is unsigned and would wrap below 0.
void EntityStore::unowe_visit(std::uint64_t id) {
  const auto slot = find_index(id);
  if (!slot) return;
  columns_.sleep_cells[*slot].write_stamp = pass_epoch_;
  --columns_.sleep_cells[*slot].owed_visits;
}

std::uint32_t EntityStore::owed_visits(std::uint64_t id) const {
  const auto slot = find_index(id);
  return slot ? columns_.sleep_cells[*slot].owed_visits : 0;
}

bool EntityStore::written_this_pass(std::uint64_t id) const {
  // Before the first pass the epoch equals the default stamp, so untouched cells would seem
  // written.
  if (pass_epoch_ == 0) return false;
  const auto slot = find_index(id);
  return slot && columns_.sleep_cells[*slot].write_stamp == pass_epoch_;
}

std::optional<std::pair<const GameEntity*, std::uint8_t>> EntityStore::get_and_quiet(std::uint64_t id) const {
  const auto slot = find_index(id);
  if (!slot || !columns_.entities[*slot]) return std::nullopt;
  return std::pair(columns_.entities[*slot].get(), columns_.sleep_cells[*slot].quiet);
}

void EntityStore::mark_quiet(std::uint64_t id) {
  if (const auto slot = find_index(id)) columns_.sleep_cells[*slot].quiet = 1;
}

// Adds its bit to whatever quiet holds, turning 1 into 5, whereas mark_quiet overwrites the whole
// value.
void EntityStore::mark_slope_sample_due(std::uint64_t id) {
  if (const auto slot = find_index(id)) columns_.sleep_cells[*slot].quiet |= 0x04;
}

void EntityStore::count_visit_and_tick_stage_at_slot(EntitySlot handle, std::uint64_t id, bool tick,
                                                     std::uint32_t frame) {
  std::size_t slot = 0;
  // A current handle gives the slot without a lookup; a stale one falls back to the id.
  if (current(handle)) {
    slot = handle.index;
    columns_.sleep_cells[slot].write_stamp = pass_epoch_;
    ++columns_.sleep_cells[slot].owed_visits;
  } else {
    count_mission_ai_visit(id);
    if (!tick) return;
    const auto found = find_index(id);
    if (!found) return;
    slot = *found;
    columns_.sleep_cells[slot].write_stamp = pass_epoch_;
  }
  if (!tick) return;
  SleepCell& cell = columns_.sleep_cells[slot];
  // Ending the sleep leaves owed_visits alone, so the visit just counted is kept.
  cell.end_sleep();
  cell.quiet = 0;
  columns_.hot.stage[slot].advance(static_cast<std::int32_t>(frame));
}

Touched EntityStore::take_unread_names() {
  Touched taken = touch_logs_[1].take();
  if (taken.is_all()) {
    // The log no longer lists single ids, so the flags of all stored entities are cleared to
    // match.
    for (const auto& entity : columns_.entities) {
      if (entity) entity->names_unread = false;
    }
    return taken;
  }
  std::vector<std::uint64_t> kept;
  for (const std::uint64_t id : *taken.listed()) {
    const auto slot = find_index(id);
    GameEntity* entity = slot ? columns_.entities[*slot].get() : nullptr;
    // Clearing the flag at the first sight of an id keeps a repeated one from being returned
    // twice; removed entities drop out here.
    if (entity != nullptr && entity->names_unread) {
      entity->names_unread = false;
      kept.push_back(id);
    }
  }
  return Touched::ids(std::move(kept));
}

}  // namespace sim::entity_store
