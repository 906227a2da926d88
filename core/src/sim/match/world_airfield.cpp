/*
 * Runs one visit of an airfield's reload mission and returns a frame count. Each visit walks the
 * dock slots and talks to the aircraft there by radio: finished ones are released, awake ones are
 * put to sleep, sleeping ones are rearmed or repaired. If no slot was busy, the airfield queues
 * Guard for itself. The two visit forms share these steps through Reload but pace them
 * differently, one by the returned delay, the other by a timer for each slot kept on the airfield.
 */
#include "sim/match/world_airfield.h"

#include <optional>

#include "rules/mission_data.h"
#include "rules/object_type.h"
#include "rules/ruleset/rule_set.h"
#include "sim/entity_store/entity_store.h"
#include "sim/game_entity/game_entity.h"
#include "sim/match/world_radio.h"
#include "sim/radio/contact_reads.h"
#include "sim/world/simulation.h"
#include "sim/world/world_spawn/construction.h"
#include "util/native_x87/masked.h"

namespace sim::match::world_airfield {

namespace {

using game_entity::GameEntity;
using radio::RadioMessage;
using rules::mission_data::MissionType;
using X = util::native_x87::MaskedX87Chop53;

// Compared with and written to the raw mission fields, so these numbers must stay equal to the
// mission numbering used there.
constexpr std::int32_t kSleep = 0;
constexpr std::int32_t kGuard = 5;
constexpr std::int32_t kEnter = 7;
constexpr std::int32_t kSelling = 19;

// Holds off the Guard orders in release and queue_guard.
constexpr std::int32_t kDeliberate = 28;

std::int32_t id_of(MissionType mission) { return static_cast<std::int32_t>(mission); }

// An aircraft in no airstrike on a retreat, a paradrop or a spy plane run:
// the airfield leaves its mission alone.
bool deaf(const GameEntity& e) {
  // Objects of other categories are never deaf, so this test cannot hold back an airfield that is
  // a building.
  if (e.category != map::entities::EntityCategory::Aircraft) return false;
  // Presence is tested before the link is read. An aircraft with a link still takes orders, even
  // on one of the missions below.
  if (e.seldom->airstrike.is_present() && e.seldom->airstrike->link) return false;
  const std::int32_t current = e.mission.current;
  return current == id_of(MissionType::Retreat) || current == id_of(MissionType::ParadropApproach) ||
         current == id_of(MissionType::ParadropOverfly) || current == id_of(MissionType::SpyplaneApproach) ||
         current == id_of(MissionType::SpyplaneOverfly);
}

std::uint32_t now(const world::Simulation& world) { return world.session.binary_frame; }

// The reload host of one airfield: its dock slots and the aircraft in them.
struct Reload {
  world::Simulation& world;
  const rules::ruleset::RuleSet& rules;
  std::uint64_t airfield;
  // May be empty; release tests it before the call.
  const EnterIdle& enter_idle;

  std::size_t capacity() const { return radio::contact_reads::contact_capacity(world.substrate.store, airfield); }
  // A slot whose id is no longer in the store counts as empty, so the visits skip it.
  std::optional<std::uint64_t> contact(std::size_t slot) const {
    const auto id = radio::contact_reads::broadcast_slot(world.substrate.store, airfield, slot);
    return id && world.substrate.store.get(*id) != nullptr ? id : std::nullopt;
  }
  bool full_strength(std::uint64_t id) const {
    const GameEntity* e = world.substrate.store.get(id);
    const auto* type =
        e == nullptr ? nullptr : world::world_spawn::construction::entity_object_type(world.interner, *e, rules);
    // Exact equality: with a strength of 150, a health of 149 is not full. A missing object or
    // type is not full either.
    return type != nullptr && e->health.current == type->role.strength;
  }
  std::int32_t mission(std::uint64_t id) const {
    const GameEntity* e = world.substrate.store.get(id);
    // The -1 for a missing object matches none of the mission constants above.
    return e == nullptr ? -1 : e->mission.current_or_queued();
  }
  RadioMessage send(std::uint64_t id, RadioMessage message) const {
    return world_radio::transmit(world, rules, airfield, id, message);
  }
  // Off the pad: the aircraft enters idle mode, then, unless it is deaf or
  // on a Deliberate mission, commences Guard at once.
  void release(std::uint64_t id) const {
    // Idle mode comes first so that the Guard fields written below have the last word. The entity
    // is fetched only afterwards, since a pointer taken before the callback could be stale.
    if (enter_idle) enter_idle(id);
    GameEntity* e = world.substrate.store.get_mut(id);
    if (e == nullptr || deaf(*e) || e->mission.current == kDeliberate) return;
    auto& m = e->mission;
    // Writes the current mission directly instead of queueing it, so the handler state, start
    // frame and counters are reset by hand. The timer starts now with length 0 and is therefore
    // already due.
    m.current = kGuard;
    m.queued = -1;
    m.handler_state = 0;
    m.mission_start_frame = now(world);
    m.dispatch_timer = timer::CdTimer::started(static_cast<std::int32_t>(now(world)), 0);
    m.ai_counter = 0;
    m.movement_bypass_latch = 0;
  }
  // Guard queued for the airfield, unless a Deliberate mission, a sale or
  // a Guard already set holds.
  void queue_guard() const {
    GameEntity* e = world.substrate.store.get_mut(airfield);
    if (e == nullptr || deaf(*e)) return;
    auto& m = e->mission;
    if (m.current == kDeliberate || m.current == kSelling) return;
    // Guard counts as set only if nothing else is queued: with current 5 and queued 0, the queued
    // mission is still replaced by 5.
    if (m.current == kGuard && (m.queued == -1 || m.queued == kGuard)) return;
    m.queued = kGuard;
    m.movement_bypass_latch = 0;
  }
  // Sleep, unless it is deaf, on a sale or asleep with nothing else queued.
  void put_to_sleep(std::uint64_t id) const {
    GameEntity* e = world.substrate.store.get_mut(id);
    if (e == nullptr || deaf(*e)) return;
    auto& m = e->mission;
    const std::int32_t current = m.current;
    if (current == kSelling) return;
    // A sleeper with another mission queued is not left alone; current 0 with queued 5 becomes
    // queued 0.
    if (current == kSleep && (m.queued == kSleep || m.queued == -1)) return;
    m.queued = kSleep;
    m.movement_bypass_latch = 0;
  }
  // The aircraft type's Onyx reload rate in minutes, else ReloadRate.
  util::native_x87::NativeF64Bits reload_rate(std::uint64_t id) const {
    const GameEntity* e = world.substrate.store.get(id);
    const auto* type =
        e == nullptr ? nullptr : world::world_spawn::construction::entity_object_type(world.interner, *e, rules);
    if (type == nullptr) return rules.general.reload_rate;
    return type->techno_combat().ammo.reload_rate(rules.general.reload_rate);
  }
  // One reload step: the repair-and-reload message goes to the aircraft's
  // own dispatcher.
  RadioMessage reload_step(std::uint64_t id) const { return send(id, RadioMessage::RepairStep); }
};

std::int32_t frames_of(util::native_x87::NativeF64Bits minutes) {
  // A minute is 900 frames and the fraction is cut off: 0.5 gives 450, and 0.126 gives 113.4, so
  // 113.
  return X::ftol_i32_low_masked(X::mul(X::load_f64(minutes.bits()), X::load_i32(900)));
}

}  // namespace

std::int32_t reload_visit(world::Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t airfield,
                          const EnterIdle& enter_idle) {
  const Reload host{world, rules, airfield, enter_idle};
  bool busy = false;
  for (std::size_t slot = 0; slot < host.capacity(); ++slot) {
    const auto aircraft = host.contact(slot);
    if (!aircraft) continue;
    const std::uint64_t a = *aircraft;
    // Full ammunition alone does not free the aircraft; a damaged one stays for the repair step.
    // Its strength is read only after a Roger.
    if (host.send(a, RadioMessage::AmmoFull) == RadioMessage::Roger && host.full_strength(a)) {
      host.release(a);
      continue;
    }
    // An aircraft still entering, or one that does not answer the ready query with Roger, does not
    // make the airfield busy.
    if (host.mission(a) == kEnter) continue;
    if (host.send(a, RadioMessage::ReadyQuery) != RadioMessage::Roger) continue;
    // Falling asleep takes up this visit; rearming waits for a later one that finds the aircraft
    // asleep.
    if (host.mission(a) != kSleep) {
      host.put_to_sleep(a);
      busy = true;
      continue;
    }
    busy = true;
    // Rearming goes first and a Roger ends the slot's turn. Otherwise a repair step is tried, and
    // if that is refused too, the aircraft leaves even below full strength.
    if (host.send(a, RadioMessage::RearmStep) == RadioMessage::Roger) continue;
    if (host.reload_step(a) != RadioMessage::Roger) host.release(a);
  }
  // The delay itself is the reload pace: a rate of 0.5 brings a step every 450 frames.
  if (busy) return frames_of(rules.general.reload_rate);
  host.queue_guard();
  return 3;
}

std::int32_t onyx_reload_visit(world::Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t airfield,
                               const EnterIdle& enter_idle) {
  const Reload host{world, rules, airfield, enter_idle};
  const auto frame = static_cast<std::int32_t>(now(world));
  // Fetches the timers anew on each call, so no reference is held across messages and callbacks.
  // The airfield must be in the store. Slots added by the resize start at 0.
  const auto set_timer = [&](std::size_t slot, std::int32_t value) {
    auto& timers = world.substrate.store.get_mut(airfield)->seldom->onyx.write().onyx_dock_reload_timers;
    if (timers.size() <= slot) timers.resize(slot + 1, 0);
    timers[slot] = value;
  };
  const auto timer = [&](std::size_t slot) {
    const auto& timers = world.substrate.store.get(airfield)->seldom->onyx->onyx_dock_reload_timers;
    return slot < timers.size() ? timers[slot] : 0;
  };
  bool busy = false;
  for (std::size_t slot = 0; slot < host.capacity(); ++slot) {
    const auto aircraft = host.contact(slot);
    if (!aircraft) continue;
    const std::uint64_t a = *aircraft;
    if (host.send(a, RadioMessage::AmmoFull) == RadioMessage::Roger && host.full_strength(a)) {
      host.release(a);
      set_timer(slot, -1);
      continue;
    }
    if (host.mission(a) == kEnter) continue;
    if (host.send(a, RadioMessage::ReadyQuery) != RadioMessage::Roger) continue;
    if (host.mission(a) != kSleep) {
      // 0 marks a wait not yet begun, the same value that a slot beyond the list reads as.
      set_timer(slot, 0);
      host.put_to_sleep(a);
      busy = true;
      continue;
    }
    busy = true;
    const std::int32_t due = timer(slot);
    // A step needs the timer to match the frame exactly. With rate 0.5 at frame 1000, a timer of 0
    // is past, so it becomes 1450 and no step is taken. At 1450 it matches, is moved to 1900, and
    // the step runs. A visit that came late would only start a new wait.
    if (due > frame) continue;
    set_timer(slot, frame + frames_of(host.reload_rate(a)));
    if (due != frame) continue;
    if (host.send(a, RadioMessage::RearmStep) != RadioMessage::Roger && host.reload_step(a) != RadioMessage::Roger) {
      host.release(a);
      // -1 lies before any normal frame, so the slot's next wait starts afresh.
      set_timer(slot, -1);
    }
  }
  // Visits must come every frame while busy, or the exact match on a slot's timer could be missed.
  if (busy) return 1;
  host.queue_guard();
  return 3;
}

std::int32_t mission_reload(world::Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t airfield,
                            const EnterIdle& enter_idle) {
  // Both forms take the same arguments and return a frame count, so the caller need not know which
  // one ran.
  return rules.onyx_form() ? onyx_reload_visit(world, rules, airfield, enter_idle)
                           : reload_visit(world, rules, airfield, enter_idle);
}

}  // namespace sim::match::world_airfield
