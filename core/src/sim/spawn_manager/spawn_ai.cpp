/*
 * Runs a carrier's spawns through their life: built, docked, launched, sent at a target, brought
 * home and reloaded. A turn, paced by the update timer, first visits the slots, each a small state
 * machine, and then steps the mode of the whole group, which decides when to take a target, when
 * to attack together and when to start over. All state sits in the host's manager record and is
 * fetched again after host calls. Expiry comes in two steps: pointer_expired_arms edits the record
 * and answers what is left to do, and follow_expiry does it.
 */
#include "sim/spawn_manager/spawn_ai.h"

#include <algorithm>
#include <array>

#include "rules/object_type.h"

namespace sim::spawn_manager::spawn_ai {

namespace {

using combat::attack_target::EntityTarget;

bool names_entity(const std::optional<TargetKind>& target, std::uint64_t id) {
  if (!target) return false;
  const auto* e = std::get_if<EntityTarget>(&*target);
  return e != nullptr && e->id == id;
}

bool missile_spawn_type(const rules::object_type::ObjectType* type) {
  return type != nullptr && type->combat.missile_spawn;
}

// The reference points into the manager's slot vector, so fetch it again after a host call instead
// of holding it across one.
SpawnSlot& slot(SpawnHost& host, std::size_t i) { return host.manager().slots[i]; }

std::size_t slot_count(SpawnHost& host) { return host.manager().slots.size(); }

void promote_queued(SpawnHost& host) {
  SpawnManagerState& m = host.manager();
  // With nothing queued the current target stays, so callers may run this on any visit without
  // losing it.
  if (!m.queued_target) return;
  m.current_target = m.queued_target;
  m.queued_target.reset();
}

void send_home(SpawnHost& host, std::uint64_t child) {
  host.set_destination(child, ToOwner{});
  host.assign_target(child, std::nullopt);
  host.queue_mission(child, kMissionMove);
}

void attack_with(SpawnHost& host, std::uint64_t child, const std::optional<TargetKind>& target) {
  host.assign_target(child, target);
  host.queue_mission(child, kMissionAttack);
}

// Tries to launch one docked spawn; after a refusal the slot stays ReadyDocked and is tried again
// next turn. The spawn timer belongs to the whole pool, so one launch also holds back the other
// docked slots.
void launch_docked(SpawnHost& host, std::size_t i, std::uint64_t child) {
  const std::int32_t now = host.frame();
  {
    const SpawnManagerState& m = host.manager();
    if (!m.current_target || !m.spawn_timer.has_run_out(now) || m.mode == SpawnManagerMode::Returning) return;
  }
  const bool missile_slot = slot(host, i).is_missile_spawn;
  // Only missile slots are held back by a moving owner; the others may launch on the move.
  if (missile_slot && (host.owner_is_moving() || host.owner_is_moving_now())) return;
  if (host.owner_locomotor_swap()) return;

  const std::int32_t interval = missile_spawn_type(host.owner_type()) ? kMissileLaunchInterval : kLaunchInterval;
  host.manager().spawn_timer = timer::CdTimer::started(now, interval);
  bool burst = false;
  if (missile_slot) {
    const std::optional<std::int32_t> b = host.owner_weapon_burst();
    // A burst counts only for missile slots and only above 1; no answer from the host counts as no
    // burst.
    burst = b && *b > 1;
  }
  slot(host, i).state = SpawnSlotState::InFlight;
  // The slot's parity goes along: slots 0, 2 and 4 pass 0, slots 1 and 3 pass 1.
  host.launch(child, burst, static_cast<std::int32_t>(i % 2));
  if (host.pool_is_cmisl()) host.takeoff_anim(child);
  if (burst) host.reset_owner_burst_index();
  // Other spawns gather beside the owner until hand_out_launched sends them in. A missile heads
  // straight for the target, so a queued one is taken up first.
  SpawnDestination destination = NearOwner{kRallyDirection};
  if (missile_slot) {
    promote_queued(host);
    destination = ToTarget{host.manager().current_target};
  }
  host.set_destination(child, destination);
  host.queue_mission(child, kMissionMove);
}

void visit_slot(SpawnHost& host, std::size_t i) {
  const std::int32_t now = host.frame();
  const SpawnSlot s = slot(host, i);
  const bool expired = s.timer.has_run_out(now);
  if (!s.spawn) {
    if (s.state == SpawnSlotState::Regenerating && expired) fill_slot(host, i);
    return;
  }
  // The switch works on the copied slot, while changes go through a fresh slot() call, as the host
  // calls in between may alter the record.
  const std::uint64_t c = *s.spawn;
  switch (s.state) {
    case SpawnSlotState::ReadyDocked:
      launch_docked(host, i, c);
      return;
    case SpawnSlotState::KamikazeWait:
      // Once the wait is over the child is treated as expired. Missile slots are not kept, so
      // pointer_expired_arms empties the slot and starts its regeneration.
      if (expired) follow_expiry(host, pointer_expired_arms(host, c));
      return;
    case SpawnSlotState::InFlight:
      // A missile got its destination at launch. The others are told again on each visit to hold
      // near the owner, or turn back when the target is gone.
      if (s.is_missile_spawn) return;
      promote_queued(host);
      if (host.manager().current_target) {
        host.set_destination(c, NearOwner{kWaitDirection});
        host.queue_mission(c, kMissionMove);
      } else {
        send_home(host, c);
        slot(host, i).state = SpawnSlotState::ComingHome;
      }
      return;
    case SpawnSlotState::Attacking:
      promote_queued(host);
      // Only an ammo count of exactly 0 ends the attack here; ComingHome asks for more than 0
      // before it goes back to attacking.
      if (host.manager().current_target && host.child_ammo(c) != 0) {
        attack_with(host, c, host.manager().current_target);
      } else {
        send_home(host, c);
        slot(host, i).state = SpawnSlotState::ComingHome;
      }
      return;
    case SpawnSlotState::ComingHome: {
      promote_queued(host);
      if (host.manager().current_target && host.child_ammo(c) > 0) {
        slot(host, i).state = SpawnSlotState::Attacking;
        attack_with(host, c, host.manager().current_target);
        return;
      }
      const auto [child_z, owner_z] = host.child_height_over_owner(c);
      // If either height is unknown, the cell alone decides. A child lower than the owner gives a
      // negative difference and may dock.
      const bool above = child_z && owner_z && *child_z - *owner_z >= kDockHeight;
      if (host.child_cell(c) != host.owner_cell() || above) {
        send_home(host, c);
        return;
      }
      host.limbo(c);
      SpawnManagerState& m = host.manager();
      m.slots[i].state = SpawnSlotState::Reloading;
      m.slots[i].timer = timer::CdTimer::started(now, static_cast<std::int32_t>(m.reload_rate));
      return;
    }
    case SpawnSlotState::Reloading:
      if (expired) {
        slot(host, i).state = SpawnSlotState::ReadyDocked;
        host.refill(c);
      }
      return;
    case SpawnSlotState::Regenerating:
      return;
  }
}

bool any_slot_in(SpawnHost& host, std::initializer_list<SpawnSlotState> states) {
  return std::ranges::any_of(host.manager().slots,
                             [&](const SpawnSlot& s) { return std::ranges::find(states, s.state) != states.end(); });
}

// Sends the gathered group in together. Missile types go to the kamikaze list, and their slot then
// waits or is expired at once; the others get the target and start Attacking.
void hand_out_launched(SpawnHost& host) {
  const std::int32_t now = host.frame();
  bool handed_missiles = false;
  for (std::size_t i = 0; i < slot_count(host); ++i) {
    const SpawnSlot s = slot(host, i);
    if (!s.spawn || s.state != SpawnSlotState::InFlight) continue;
    const std::uint64_t c = *s.spawn;
    // Copied for this slot, since follow_expiry can clear the manager's target while the loop
    // runs.
    const std::optional<TargetKind> t = host.manager().current_target;
    if (missile_spawn_type(host.child_type(c))) {
      host.kamikaze_push(c, t);
      host.restart_kamikaze_timer(kKamikazeRestart);
      if (s.is_missile_spawn) {
        SpawnManagerState& m = host.manager();
        m.slots[i].state = SpawnSlotState::KamikazeWait;
        m.slots[i].timer = timer::CdTimer::started(now, static_cast<std::int32_t>(m.kamikaze_wait_frames));
      } else {
        follow_expiry(host, pointer_expired_arms(host, c));
      }
      handed_missiles = true;
    } else {
      slot(host, i).state = SpawnSlotState::Attacking;
      attack_with(host, c, t);
    }
  }
  // This sets the mode to Idle, so Returning has to be set after it. Slots already moved to
  // KamikazeWait are no longer InFlight and are not pushed a second time.
  if (handed_missiles) clear_all_targets(host);
  host.manager().mode = SpawnManagerMode::Returning;
}

void run_mode(SpawnHost& host) {
  switch (host.manager().mode) {
    case SpawnManagerMode::Idle: {
      // Slots are visited before the mode, so docked spawns first act on a target promoted here in
      // the next turn.
      promote_queued(host);
      const std::optional<TargetKind> target = host.manager().current_target;
      if (!target) return;
      if (!host.can_fire_at(*target)) {
        clear_all_targets(host);
        return;
      }
      host.manager().mode = SpawnManagerMode::Launching;
      return;
    }
    case SpawnManagerMode::Launching:
      if (!host.manager().current_target) {
        clear_all_targets(host);
        return;
      }
      // One slot that is neither up nor empty holds back the whole group: InFlight, InFlight,
      // Reloading waits, while InFlight, InFlight, Regenerating goes ahead.
      if (std::ranges::any_of(host.manager().slots, [](const SpawnSlot& s) {
            return s.state != SpawnSlotState::InFlight && s.state != SpawnSlotState::Regenerating;
          })) {
        return;
      }
      hand_out_launched(host);
      return;
    case SpawnManagerMode::Returning:
      // Missile waits and reloading do not count, so a group of missiles alone is Idle again one
      // turn after it was handed out.
      if (!any_slot_in(host, {SpawnSlotState::Attacking, SpawnSlotState::ComingHome})) {
        host.manager().mode = SpawnManagerMode::Idle;
      }
      return;
  }
}

}  // namespace

// Steps to one of eight neighbours, from (0, -1) at direction 0 round to (-1, -1) at 7; higher
// directions wrap, so 9 counts as 1. Results are held at 0 or above with no upper limit: (0, 5) in
// direction 6 gives (0, 5) again and not (-1, 5).
std::pair<std::int32_t, std::int32_t> cell_beside(std::int32_t x, std::int32_t y, std::uint8_t direction) {
  static constexpr std::array<std::pair<std::int32_t, std::int32_t>, 8> kOffsets = {
      {{0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}}};
  const auto [dx, dy] = kOffsets[direction & 7U];
  return {std::max(x + dx, 0), std::max(y + dy, 0)};
}

void ai(SpawnHost& host) {
  const std::int32_t now = host.frame();
  {
    SpawnManagerState& m = host.manager();
    if (m.update_timer.time_left(now) > 0) return;
    m.update_timer = timer::CdTimer::started(now, kTurnInterval);
  }
  // The slots go first so that the mode sees this turn's states: when the last docked spawn
  // launches here, run_mode can hand out the group in the same turn.
  for (std::size_t i = 0; i < slot_count(host); ++i) visit_slot(host, i);
  run_mode(host);
}

void fill_slot(SpawnHost& host, std::size_t index, bool limbo_after) {
  const std::optional<std::uint64_t> child = host.construct_child();
  // The slot is left as it was, so a Regenerating one with an expired timer tries again next turn.
  if (!child) return;
  const bool missile = host.pool_is_spawn_missile();
  {
    SpawnSlot& s = slot(host, index);
    s.spawn = *child;
    s.is_missile_spawn = missile;
  }
  if (limbo_after) host.limbo(*child);
  slot(host, index).state = SpawnSlotState::ReadyDocked;
}

// Fills empty slots at once, whatever their timers say, and skips the limbo step. A slot whose
// child cannot be built stays empty.
void commit_pool(SpawnHost& host) {
  const std::size_t count = slot_count(host);
  for (std::size_t i = 0; i < count; ++i) {
    if (!slot(host, i).spawn) fill_slot(host, i, false);
  }
}

void kill_all_spawns(SpawnHost& host) {
  const std::int32_t now = host.frame();
  // With a living owner the emptied slots may be rebuilt on its next turn; otherwise they wait the
  // full regen_rate.
  const std::int32_t delay = host.object_health(host.owner()) >= 1 && host.owner_is_alive()
                                 ? 0
                                 : static_cast<std::int32_t>(host.manager().regen_rate);
  for (std::size_t i = slot_count(host); i-- > 0;) {
    const SpawnSlot s = slot(host, i);
    if (s.state == SpawnSlotState::Regenerating) continue;
    // The slot is reset before the child goes, so an expiry the removal
    // reports finds no slot holding it.
    {
      SpawnSlot& live = slot(host, i);
      live.spawn.reset();
      live.state = SpawnSlotState::Regenerating;
      live.timer = timer::CdTimer::started(now, delay);
    }
    if (!s.spawn) continue;
    switch (s.state) {
      case SpawnSlotState::InFlight:
      case SpawnSlotState::Attacking:
      case SpawnSlotState::ComingHome:
        host.kamikaze_push(*s.spawn, host.manager().current_target);
        break;
      case SpawnSlotState::KamikazeWait:
        // The list lets go of the child before the child itself is removed.
        host.remove_kamikaze_node(*s.spawn);
        host.uninit(*s.spawn);
        break;
      case SpawnSlotState::ReadyDocked:
      case SpawnSlotState::Reloading:
        host.uninit(*s.spawn);
        break;
      case SpawnSlotState::Regenerating:
        break;
    }
  }
}

// Missiles still in flight are pushed with the current target first, which is why the targets are
// reset only after the loop.
void clear_all_targets(SpawnHost& host) {
  for (std::size_t i = 0; i < slot_count(host); ++i) {
    const SpawnSlot s = slot(host, i);
    if (!s.spawn || s.state != SpawnSlotState::InFlight || !missile_spawn_type(host.child_type(*s.spawn))) continue;
    host.kamikaze_push(*s.spawn, host.manager().current_target);
    host.restart_kamikaze_timer(kKamikazeRestart);
    // The push may already have emptied the slot. follow_expiry can lead back into this method, by
    // then with the current target reset.
    if (slot(host, i).spawn) follow_expiry(host, pointer_expired_arms(host, *s.spawn));
  }
  SpawnManagerState& m = host.manager();
  m.mode = SpawnManagerMode::Idle;
  m.current_target.reset();
  m.queued_target.reset();
}

// Handles the first match only: current target, queued target, slots from last to first, then the
// owner. It edits just the record, so the caller has to pass the answer to follow_expiry for the
// rest to happen.
ExpiryAnswer pointer_expired_arms(SpawnHost& host, std::uint64_t expired) {
  {
    SpawnManagerState& m = host.manager();
    if (names_entity(m.current_target, expired)) {
      m.current_target.reset();
      // With a queued target waiting to be promoted the group still has an aim, so nothing needs
      // clearing.
      return m.queued_target ? ExpiryAnswer::Done : ExpiryAnswer::LostTarget;
    }
    if (names_entity(m.queued_target, expired)) {
      m.queued_target.reset();
      return ExpiryAnswer::Done;
    }
  }
  std::optional<std::size_t> found;
  for (std::size_t i = slot_count(host); i-- > 0;) {
    if (slot(host, i).spawn == expired) {
      found = i;
      break;
    }
  }
  if (!found) return expired == host.owner() ? ExpiryAnswer::OwnerGone : ExpiryAnswer::Done;
  // Being named does not cost a child its slot while it has health, is not in the kamikaze list
  // and is no missile; failing one of these, the slot starts to regenerate.
  const bool keeps =
      host.object_health(expired) > 0 && !host.in_kamikaze_list(expired) && !slot(host, *found).is_missile_spawn;
  if (!keeps) {
    SpawnManagerState& m = host.manager();
    SpawnSlot& s = m.slots[*found];
    s.spawn.reset();
    s.state = SpawnSlotState::Regenerating;
    s.timer = timer::CdTimer::started(host.frame(), static_cast<std::int32_t>(m.regen_rate));
  }
  return ExpiryAnswer::Done;
}

void follow_expiry(SpawnHost& host, ExpiryAnswer answer) {
  switch (answer) {
    case ExpiryAnswer::LostTarget:
      clear_all_targets(host);
      return;
    case ExpiryAnswer::OwnerGone:
      // The spawns go first because kill_all_spawns passes the current target on to those in the
      // field; clearing before it would send them out with none.
      kill_all_spawns(host);
      clear_all_targets(host);
      return;
    case ExpiryAnswer::Done:
      return;
  }
}

}  // namespace sim::spawn_manager::spawn_ai
