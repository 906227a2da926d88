/*
 * Creates a carrier's spawn record and applies small changes to it without running its turn. The
 * init step turns away unfit owner types before it interns a name, then lays out a row of slots
 * that the other functions here only read. The target calls touch the queued target and leave the
 * current one alone, and the timer calls pause, resume or restart the record's two timers. Counts
 * and ids are worked out anew on each call, so no tally has to be kept in step with the slots.
 */
#include "sim/spawn_manager/manager_ops.h"

#include <algorithm>
#include <string>

#include "rules/object_type.h"
#include "rules/object_type/category.h"
#include "rules/object_type/combat.h"
#include "rules/ruleset/rule_set.h"
#include "sim/intern/intern.h"
#include "util/ascii.h"

namespace sim::spawn_manager::manager_ops {

namespace {

constexpr std::uint32_t kAircraftRow = static_cast<std::uint32_t>(rules::object_type::ObjectCategory::Aircraft);

// Negative values become 0 before the cast, so -1 gives 0 and not 4294967295.
std::uint32_t non_negative(std::int32_t v) { return v < 0 ? 0U : static_cast<std::uint32_t>(v); }

bool running(const timer::CdTimer& t) { return t.start_frame != timer::CdTimer::kStopped; }

void pause_timer(timer::CdTimer& t, std::int32_t frame) {
  if (!running(t)) return;
  // The time left has to be taken before the start is overwritten. A timer already stopped returns
  // above, so a second pause keeps the duration of the first.
  t.duration = t.time_left(frame);
  t.start_frame = timer::CdTimer::kStopped;
}

void resume_timer(timer::CdTimer& t, std::int32_t frame) {
  // A running timer keeps its start, so resuming twice does not lengthen it. Paused with 15 left
  // and resumed at frame 300, it has start 300 and duration 15.
  if (!running(t)) t.start_frame = frame;
}

}  // namespace

std::optional<SpawnManagerState> init_spawn_manager(const rules::object_type::ObjectType& owner_type,
                                                    const rules::ruleset::RuleSet& rules,
                                                    intern::StringInterner& interner, std::int32_t frame) {
  const auto& combat = owner_type.combat;
  if (!owner_type.spawns || combat.spawns_number <= 0) return std::nullopt;
  const std::string& spawn_name = *owner_type.spawns;
  if (rules.object_in_category(kAircraftRow, spawn_name) == nullptr) return std::nullopt;
  // Having a wait at all, even one of 0 frames, marks the slots below as missile spawns; with
  // none, 0 is stored.
  const std::optional<std::int32_t> wait = rules.spawn_missile_wait_frames(spawn_name);
  SpawnManagerState m;
  m.spawn_type = interner.intern(util::ascii::uppercase(spawn_name));
  m.missile_family = rules.missile_spawn.family_of(spawn_name);
  m.regen_rate = non_negative(combat.spawn_regen_rate);
  m.reload_rate = non_negative(combat.spawn_reload_rate);
  m.kamikaze_wait_frames = non_negative(wait.value_or(0));
  // The check above has ruled out 0 and below, so the cast to a size cannot wrap.
  const std::int32_t count = std::min(combat.spawns_number, rules::object_type::kMaxSpawnsOrSlaves);
  m.slots.assign(static_cast<std::size_t>(count), SpawnSlot{.spawn = std::nullopt,
                                                            .state = SpawnSlotState::Regenerating,
                                                            .timer = timer::CdTimer::started(frame, 0),
                                                            .is_missile_spawn = wait.has_value()});
  m.update_timer = timer::CdTimer::started(frame, kFirstTurnDelay);
  m.spawn_timer = timer::CdTimer::started(frame, 0);
  return m;
}

void clear_spawn_manager_target(SpawnManagerState& m) {
  if (m.current_target) m.queued_target.reset();
}

void note_fired_at(SpawnManagerState& m, const std::optional<TargetKind>& target) {
  // An empty target differs from a set current one and so empties the queue. Firing at the current
  // target leaves an earlier queued one in place.
  if (target != m.current_target) m.queued_target = target;
}

void pause_or_resume(SpawnManagerState& m, bool pause, std::int32_t frame) {
  for (timer::CdTimer* t : {&m.spawn_timer, &m.update_timer}) {
    if (pause) {
      pause_timer(*t, frame);
    } else {
      resume_timer(*t, frame);
    }
  }
}

void resume_update_timer(SpawnManagerState& m, std::int32_t frame) { resume_timer(m.update_timer, frame); }

// Both timers start with nothing left, even if they were stopped, so the first-turn delay of a new
// record does not apply.
void restart_after_player_load(SpawnManagerState& m, std::int32_t frame) {
  m.update_timer = timer::CdTimer::started(frame, 0);
  m.spawn_timer = timer::CdTimer::started(frame, 0);
}

std::int32_t count_alive_spawns(const SpawnManagerState& m) {
  return static_cast<std::int32_t>(
      std::ranges::count_if(m.slots, [](const SpawnSlot& s) { return s.state != SpawnSlotState::Regenerating; }));
}

std::int32_t count_docked_spawns(const SpawnManagerState& m) {
  return static_cast<std::int32_t>(std::ranges::count_if(m.slots, [](const SpawnSlot& s) {
    return s.state == SpawnSlotState::ReadyDocked || s.state == SpawnSlotState::Reloading;
  }));
}

std::int32_t count_launching_spawns(const SpawnManagerState& m) {
  // Leaves KamikazeWait, InFlight, Attacking and ComingHome. With 1 Regenerating, 2 ReadyDocked, 1
  // Reloading and 1 InFlight slot that is 4 - 3 = 1.
  return count_alive_spawns(m) - count_docked_spawns(m);
}

std::vector<std::uint64_t> expiry_names(const SpawnManagerState& m) {
  std::vector<std::uint64_t> ids;
  for (const auto* target : {&m.current_target, &m.queued_target}) {
    if (!*target) continue;
    if (const auto* e = std::get_if<combat::attack_target::EntityTarget>(&**target)) ids.push_back(e->id);
  }
  for (const SpawnSlot& s : m.slots) {
    if (s.spawn) ids.push_back(*s.spawn);
  }
  return ids;
}

bool refers_to(const SpawnManagerState& m, std::uint64_t id) {
  const std::vector<std::uint64_t> ids = expiry_names(m);
  return std::ranges::find(ids, id) != ids.end();
}

}  // namespace sim::spawn_manager::manager_ops
