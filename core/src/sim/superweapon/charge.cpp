/*
 * Grants super weapons to houses, advances their charges each tick and shares one weapon's charge
 * among several buildings. A charge is a start tick and a duration; a start of -1 means stopped,
 * and the duration then holds the frames left. The instance's own timer belongs to charge_owner,
 * while building_charges holds the frames left for the other buildings. The tick turns a finished
 * charge into readiness or the next drain state and returns events for the caller to act on.
 */
#include "sim/superweapon/charge.h"

#include <algorithm>

#include "rules/ruleset/rule_set.h"
#include "rules/superweapon_type.h"

namespace sim::superweapon::charge {

using registry::SuperWeaponInstance;
using rules::superweapon_type::SuperWeaponType;

// Goes through the name because the rules are keyed by name, not by interned id. Callers have to
// handle null for an unknown type.
const SuperWeaponType* type_of(const intern::StringInterner& interner, const rules::ruleset::RuleSet& rules,
                               InternedId type) {
  return rules.super_weapon(interner.name(type));
}

// Only -1 means no custom time; a custom time of 0 is used as it is.
std::int32_t recharge_of(const SuperWeaponInstance& instance, const SuperWeaponType& type) {
  return instance.custom_recharge_time == -1 ? type.recharge_time : instance.custom_recharge_time;
}

// Passes the timer to the waiting building with the fewest frames left and queues the old owner
// with a full recharge. With owner A, recharge 900 and B at 200 and C at 500 waiting, A is queued
// with 900, B becomes owner and 200 is returned.
std::int32_t next_recharge(SuperWeaponInstance& instance, std::int32_t recharge) {
  if (!instance.charge_owner || instance.building_charges.empty()) return recharge;
  auto& waiting = instance.building_charges;
  const auto least = std::ranges::min_element(waiting, {}, &registry::BuildingCharge::left);
  // Copied first, because the erase and the push_back invalidate the iterator.
  const registry::BuildingCharge taken = *least;
  waiting.erase(least);
  waiting.push_back({*instance.charge_owner, std::max(recharge, 0)});
  instance.charge_owner = taken.building;
  return taken.left;
}

// Brings the shared charge in line with the buildings that now exist. A listed owner keeps its
// timer; otherwise the listed waiting building with the least left takes over, and buildings new
// to the list start at a full recharge.
void set_building_count(SuperWeaponInstance& instance, const std::vector<std::uint64_t>& buildings,
                        std::int32_t recharge, std::int32_t now) {
  const auto listed = [&](std::uint64_t id) { return std::ranges::find(buildings, id) != buildings.end(); };
  const auto take_timer = [&](std::int32_t left) {
    // A stopped timer stays stopped and only its frames left change.
    if (instance.charge_start_tick != -1) instance.charge_start_tick = now;
    instance.charge_duration = std::max(left, 0);
  };
  auto& waiting = instance.building_charges;
  // Stays true only when the owner is gone and no waiting building could take over; the first
  // listed building then starts from a full recharge. If there was no owner before, that building
  // adopts the timer as it stands.
  bool dropped = false;
  if (instance.charge_owner && !listed(*instance.charge_owner)) {
    instance.charge_owner.reset();
    dropped = true;
    auto best = waiting.end();
    for (auto it = waiting.begin(); it != waiting.end(); ++it) {
      if (listed(it->building) && (best == waiting.end() || it->left < best->left)) best = it;
    }
    if (best != waiting.end()) {
      instance.charge_owner = best->building;
      take_timer(best->left);
      waiting.erase(best);
      dropped = false;
    }
  }
  // The owner must not wait as well, or it would be counted twice.
  std::erase_if(waiting, [&](const registry::BuildingCharge& each) {
    return !listed(each.building) || each.building == instance.charge_owner;
  });
  if (buildings.empty()) return;
  if (!instance.charge_owner) {
    instance.charge_owner = buildings.front();
    if (dropped) take_timer(recharge);
  }
  for (const std::uint64_t id : buildings) {
    if (id == *instance.charge_owner) continue;
    if (std::ranges::find(waiting, id, &registry::BuildingCharge::building) == waiting.end()) {
      waiting.push_back({id, std::max(recharge, 0)});
    }
  }
}

// Starts the next charge, for a suspended weapon only when its type has pre_click. Returns false
// and changes nothing if the weapon is inactive or already ready.
bool stop_preclick(SuperWeaponInstance& instance, const SuperWeaponType& type, std::int32_t now) {
  if (!instance.is_active || instance.is_ready) return false;
  if (instance.is_suspended && !type.pre_click) return false;
  instance.charge_start_tick = now;
  instance.charge_duration = next_recharge(instance, type.recharge_time);
  if (type.use_charge_drain) instance.charge_drain_state = registry::kDrainCharging;
  return true;
}

// One past the largest place over all houses, or 0 when none is set. Places 0 and 3 give 4; gaps
// are not filled.
std::uint32_t next_timer_place(const SuperWeapons& supers) {
  std::optional<std::uint32_t> largest;
  for (const auto& [house, each] : supers.houses) {
    for (const auto& [type, instance] : each) {
      if (instance.timer_place && (!largest || *instance.timer_place > *largest)) largest = instance.timer_place;
    }
  }
  return largest ? *largest + 1 : 0;
}

namespace {

// Stops a running timer with its frames left at `now` kept as its duration.
void stop_timer(SuperWeaponInstance& instance, std::int32_t now) {
  // The frames left must be read before the start tick is cleared.
  instance.charge_duration = instance.charge_remaining(now);
  instance.charge_start_tick = -1;
}

}  // namespace

bool grant_super(const intern::StringInterner& interner, SuperWeapons& supers, const rules::ruleset::RuleSet& rules,
                 const GrantHouse& house, InternedId type_id, bool one_time, bool low_power, std::int32_t now) {
  const SuperWeaponType* type = type_of(interner, rules, type_id);
  if (type == nullptr) return false;
  const std::uint32_t place = next_timer_place(supers);
  SuperWeaponInstance* instance = supers.instance_mut(house.id, type_id);
  if (instance == nullptr || instance->is_active) return false;
  SuperWeaponInstance& s = *instance;
  s.is_active = true;
  s.one_time = one_time;
  const std::int32_t recharge = recharge_of(s, *type);
  bool start_allowed = false;
  bool stopped_form = false;
  // A lasting grant lifts the suspension only while can_lose is set; otherwise the weapon stays
  // suspended, and only pre_click lets it charge.
  if (!one_time && s.is_suspended && s.can_lose) {
    s.is_suspended = false;
    if (type->manual_control) {
      stopped_form = true;
    } else {
      if (s.charge_start_tick == -1) s.charge_start_tick = now;
      start_allowed = true;
    }
  } else if (type->manual_control) {
    stopped_form = true;
  } else {
    start_allowed = !s.is_suspended;
  }
  // Manual control keeps the full recharge as frames left but does not let it run.
  if (stopped_form) {
    s.charge_start_tick = -1;
    s.charge_duration = std::max(recharge, 0);
  } else if (!s.is_ready && (start_allowed || type->pre_click)) {
    // The Onyx grant charge (initial readiness, virtual charge) is not
    // applied: the classic charge starts in every form.
    s.charge_start_tick = now;
    s.charge_duration = recharge;
    if (type->use_charge_drain) s.charge_drain_state = registry::kDrainCharging;
  }
  // Replaces whatever charge was set above: a one-time grant is ready at once, and low power does
  // not suspend it.
  if (one_time) {
    s.is_ready = true;
    s.charge_start_tick = now;
    s.charge_duration = 0;
    s.ready_tick = now;
    if (type->use_charge_drain) s.charge_drain_state = registry::kDrainCharged;
  } else if (low_power && !s.is_suspended && s.can_lose) {
    stop_timer(s, now);
    s.is_suspended = true;
  }
  s.timer_place = type->show_timer && !house.multiplay_passive ? std::optional(place) : std::nullopt;
  // The placement animation is released with the grant.
  if (!type->manual_control) s.placement_anim.reset();
  return true;
}

// True means that the house has the instance, even if grant_super refused it as already active.
// can_lose is cleared after the grant because grant_super reads it to lift a suspension.
bool trigger_grant_super(const intern::StringInterner& interner, SuperWeapons& supers,
                         const rules::ruleset::RuleSet& rules, const GrantHouse& house, InternedId type, bool one_time,
                         std::int32_t now) {
  if (supers.instance(house.id, type) == nullptr) return false;
  grant_super(interner, supers, rules, house, type, one_time, false, now);
  if (!one_time) supers.instance_mut(house.id, type)->can_lose = false;
  return true;
}

TickEvents tick_house_superweapon_instances(const intern::StringInterner& interner, SuperWeapons& supers,
                                            const rules::ruleset::RuleSet& rules, InternedId house, std::int32_t now) {
  TickEvents out;
  // Walking the rules' list fixes the order of the events.
  for (const std::string& name : rules.super_weapon_type_names()) {
    const auto type_id = interner.get(name);
    if (!type_id) continue;
    SuperWeaponInstance* instance = supers.instance_mut(house, *type_id);
    if (instance == nullptr) continue;
    SuperWeaponInstance& s = *instance;
    const SuperWeaponType* type = rules.super_weapon(name);
    const bool drains = type != nullptr && type->use_charge_drain;
    bool fade_ended = false;
    // The end is reported once: 1 drops to 0, which becomes -1, and -1 is idle.
    if (s.fade_countdown > 0) --s.fade_countdown;
    if (s.fade_countdown == 0) {
      s.fade_countdown = -1;
      fade_ended = true;
    }
    if (s.is_active && !s.is_suspended) {
      for (registry::BuildingCharge& each : s.building_charges) each.left = std::max(each.left - 1, 0);
    }
    bool announce = false;
    // A ready weapon is skipped, so it is announced once; charge-drain types go on, since they
    // also time their drain while ready.
    if (s.is_active && !s.is_suspended && s.charge_start_tick != -1 && (!s.is_ready || drains)) {
      // Worked out in 64 bits so that the subtraction cannot overflow. Duration 900 from tick 100
      // leaves 0 at tick 1000, which counts as done.
      const std::int64_t remaining = std::int64_t{s.charge_duration} - (std::int64_t{now} - s.charge_start_tick);
      if (remaining <= 0) {
        if (!drains) {
          s.is_ready = true;
          s.ready_tick = now;
          announce = true;
        } else if (s.charge_drain_state != registry::kDrainDraining) {
          s.charge_drain_state = registry::kDrainCharged;
          s.is_ready = true;
        } else {
          // The drain is over: the charge starts again. The Onyx battery
          // and firestorm hand-overs are not held.
          s.charge_drain_state = registry::kDrainCharging;
          s.charge_start_tick = now;
          // type is not null here, since drains is true only for a type that was found.
          s.charge_duration = recharge_of(s, *type);
        }
      }
    }
    if (type != nullptr && fade_ended && type->special_sound) {
      out.events.emplace_back(PositionedSound{*type->special_sound, s.fade_coords});
    }
    if (announce) out.events.emplace_back(SuperEvent{kSuperReadyEvent, house, *type_id});
  }
  return out;
}

}  // namespace sim::superweapon::charge
