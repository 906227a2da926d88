/*
 * Turns per-building facts into a house's output, drain, low-power flag and radar state. Events
 * set the dirty flags; the power assessment consumes its flag, rewrites the totals and marks radar
 * dirty, and the radar assessment then reads the fresh low-power flag. Power therefore has to be
 * assessed before radar within a frame. Both need to run on every frame, since a timer's end is
 * noticed only on the one frame where a single frame remains. Sums wrap at 32 bits instead of
 * overflowing.
 */
#include "sim/house/power_system.h"

#include <algorithm>

#include "util/native_x87.h"
#include "util/state_hasher.h"
#include "util/wrapping.h"

namespace sim::house::power_system {

using util::native_x87::X87Chop53;
using util::state_hasher::StateHasher;
using util::state_hasher::write_tag;

namespace {

// Together with drain_of this splits a signed power: 150 gives output 150 and drain 0, while -50
// gives output 0 and drain 50.
std::int32_t positive(std::int32_t v) { return std::max(v, 0); }
// max(-power, 0), the negation wrapping.
std::int32_t drain_of(std::int32_t power) { return positive(util::wrapping::neg(power)); }

// A timer with exactly one frame left ends now: start = frame, duration 0.
bool end_on_last_frame(timer::CdTimer& t, std::int32_t frame) {
  if (t.time_left(frame) != 1) return false;
  t = timer::CdTimer{frame, 0};
  return true;
}

// Health over strength times the raw output, truncated; 0 where the x87
// gives no finite quotient.
std::int32_t scaled_output(std::int32_t raw, std::int32_t health, std::int32_t strength) {
  // The ratio is formed before the product, so its rounding is part of the result. Health 300 of
  // 400 with raw 150 gives 112.5, cut to 112.
  auto ratio = X87Chop53::div(X87Chop53::load_i32(health), X87Chop53::load_i32(strength));
  if (!ratio) return 0;
  return X87Chop53::ftol_i32_low_masked(X87Chop53::mul(*ratio, X87Chop53::load_i32(raw)));
}

// A positive amount is a ceiling, a negative one a floor. For a value of 200, amount 75 gives 75,
// amount -250 gives 250, and 0 leaves 200.
std::int32_t limit_drain(std::int32_t value, std::int32_t amount) {
  return amount >= 1 ? std::min(value, amount) : std::max(value, util::wrapping::neg(amount));
}

void text(StateHasher& h, std::string_view s) {
  // The closing 0xFF, a byte that UTF-8 text cannot contain, keeps "ab", "c" apart from "a", "bc".
  h.write(std::span(reinterpret_cast<const std::uint8_t*>(s.data()), s.size()));
  h.write_u8(0xFF);
}

void remove_first_each(std::vector<std::string>& list, std::span<const std::string> names) {
  for (const std::string& name : names) {
    // One entry goes per given name, so a name that two batteries added stays listed until both
    // have ended.
    auto it = std::find(list.begin(), list.end(), name);
    if (it != list.end()) list.erase(it);
  }
}

}  // namespace

void PowerState::activate_battery(std::int32_t amount, std::span<const std::string> keep_online,
                                  std::span<const std::string> overpower) {
  onyx.aux_power = util::wrapping::add(onyx.aux_power, amount);
  onyx.battery_count = util::wrapping::add(onyx.battery_count, 1);
  // Duplicates are kept on purpose of the count: each ending battery takes out one copy, so it
  // must be given the same names and amount as at its start.
  onyx.keep_online.insert(onyx.keep_online.end(), keep_online.begin(), keep_online.end());
  onyx.overpower.insert(onyx.overpower.end(), overpower.begin(), overpower.end());
  power_dirty = true;
}

void PowerState::deactivate_battery(std::int32_t amount, std::span<const std::string> keep_online,
                                    std::span<const std::string> overpower) {
  onyx.aux_power =
      static_cast<std::int32_t>(static_cast<std::uint32_t>(onyx.aux_power) - static_cast<std::uint32_t>(amount));
  onyx.battery_count = static_cast<std::int32_t>(static_cast<std::uint32_t>(onyx.battery_count) - 1u);
  remove_first_each(onyx.keep_online, keep_online);
  remove_first_each(onyx.overpower, overpower);
  power_dirty = true;
}

void PowerState::hash_assessment_state(StateHasher& h) const {
  h.write_i32(blackout_timer.start_frame);
  h.write_i32(blackout_timer.duration);
  h.write_u8(power_dirty);
  h.write_u8(radar_dirty);
  h.write_u8(radar_available);
  // The raw fields are tested, not the time left, so an outage that ended on a later frame than 0
  // still writes this block. The tags keep the optional blocks distinct from one another.
  if (radar_outage_timer.start_frame != 0 || radar_outage_timer.duration != 0) {
    write_tag(h, "radar-outage-v1");
    h.write_i32(radar_outage_timer.start_frame);
    h.write_i32(radar_outage_timer.duration);
  }
  if (!onyx.keep_online.empty() || !onyx.overpower.empty() || onyx.aux_power != 0 || onyx.battery_count != 0) {
    write_tag(h, "onyx-house-power-v1");
    h.write_i32(onyx.aux_power);
    h.write_i32(onyx.battery_count);
    for (const auto* list : {&onyx.keep_online, &onyx.overpower}) {
      h.write_u64(list->size());
      for (const std::string& name : *list) text(h, name);
    }
  }
  if (surplus_drain != 0) {
    write_tag(h, "helios-surplus-drain-v1");
    h.write_i32(surplus_drain);
  }
}

const PowerState* PowerStates::get(intern::InternedId house) const {
  auto it = states_.find(house);
  return it == states_.end() ? nullptr : &it->second;
}

// A new account starts with both dirty flags set, so its first assessment computes it in full.
PowerState& PowerStates::house_mut(intern::InternedId house) { return states_[house]; }

void PowerStates::hash_state(StateHasher& h) const {
  for (const auto& [house, state] : states_) {
    h.write_u32(house.value);
    h.write_i32(state.total_output);
    h.write_i32(state.total_drain);
    state.hash_assessment_state(h);
    if (state.has_drained_power_source) write_tag(h, "House.DrainedPowerSource");
  }
}

std::int32_t building_power_drain(const PowerBuilding& b) {
  if (b.being_warped_out || !b.qualifies) return 0;
  // Drain is not scaled by health, unlike output. Power -100, supercharged with an extra drain of
  // 50, and upgrades of -25 and 40 give 100 + 50 + 25 + 0 = 175.
  std::int32_t drain = drain_of(b.power);
  if (b.supercharged) drain = util::wrapping::add(drain, b.extra_drain);
  for (const std::int32_t upgrade : b.upgrade_powers) drain = util::wrapping::add(drain, drain_of(upgrade));
  return drain;
}

bool assess_house_power(PowerState& state, std::span<const PowerBuilding> buildings, const PowerRules& rules,
                        std::int32_t frame) {
  // The timers come before the dirty test, so that a blackout ending now forces a recomputation in
  // which it no longer zeroes the output.
  if (end_on_last_frame(state.blackout_timer, frame)) state.power_dirty = true;
  if (end_on_last_frame(state.radar_outage_timer, frame)) state.radar_dirty = true;
  if (!state.power_dirty) return false;
  state.power_dirty = false;

  std::int32_t output = rules.onyx_form ? positive(state.onyx.aux_power) : 0;
  std::int32_t drain = rules.onyx_form ? drain_of(state.onyx.aux_power) : 0;
  bool drained_source = false;
  for (const PowerBuilding& b : buildings) {
    if (!b.qualifies || b.being_warped_out) continue;
    std::int32_t raw = positive(b.power);
    // Each passenger adds the extra output: power 100 with an extra output of 50 and 3 passengers
    // makes 250 before health scaling.
    if (b.extra_output > 0 && b.absorbs_passengers && b.passengers >= 1) {
      raw = util::wrapping::add(raw, static_cast<std::int32_t>(static_cast<std::uint32_t>(b.extra_output) *
                                                               static_cast<std::uint32_t>(b.passengers)));
    }
    for (const std::int32_t upgrade : b.upgrade_powers) raw = util::wrapping::add(raw, positive(upgrade));
    // In the onyx form EMP stops the output only; the building's drain is still added below.
    const bool produces = raw >= 1 && (!rules.onyx_form || b.emp_remaining <= 0);
    std::int32_t contribution = 0;
    if (produces) {
      contribution = scaled_output(raw, b.health, b.strength);
      output = util::wrapping::add(output, contribution);
    }
    if (contribution > 0 && b.drained) {
      const DrainFacts& d = *b.drained;
      // Without the onyx form, or when neither side has a local role, one drained source zeroes
      // the whole house's output. Otherwise only a limited share is lost: a contribution of 200
      // with a drainer amount of 150 and an own amount of 0 loses 150 and keeps 50.
      if (!rules.onyx_form || (!d.drainer_local && !d.own_local)) {
        drained_source = true;
      } else {
        const std::int32_t y = limit_drain(limit_drain(contribution, d.drainer_amount), d.own_amount);
        output =
            static_cast<std::int32_t>(static_cast<std::uint32_t>(output) - static_cast<std::uint32_t>(positive(y)));
      }
    }
    drain = util::wrapping::add(drain, building_power_drain(b));
  }
  // A negative amount can take more than the building contributed, so the sum may have dropped
  // below 0.
  if (rules.onyx_form) output = positive(output);
  if (state.blackout_timer.time_left(frame) > 0 || drained_source) output = 0;
  state.total_output = output;
  state.total_drain = drain;
  state.has_drained_power_source = drained_source;
  // Equal output and drain is enough power, and a house without drain is never low, even in a
  // blackout.
  state.is_low_power = drain > 0 && output < drain;
  if (rules.surplus_scaling) state.surplus_drain = drain;
  state.radar_dirty = true;
  return true;
}

bool assess_house_radar_projection(PowerState& state, std::span<const PowerBuilding> buildings, const PowerRules& rules,
                                   bool free_radar, std::int32_t frame) {
  if (!state.radar_dirty) return false;
  state.radar_dirty = false;
  const bool outage = state.radar_outage_timer.time_left(frame) > 0;
  // An outage overrides free radar.
  if (free_radar || outage) {
    state.radar_available = !outage;
    return true;
  }
  // In the onyx form a running battery lifts the low-power bar, but a radar building is still
  // needed.
  if (state.is_low_power && (!rules.onyx_form || state.onyx.battery_count < 1)) {
    state.radar_available = false;
    return true;
  }
  for (const PowerBuilding& b : buildings) {
    if (!b.qualifies || !b.owned_by_house || b.dying || b.selling || !b.radar) continue;
    if (rules.onyx_form && (b.jammed || b.emp_remaining > 0)) continue;
    // The first building to pass the tests decides alone, so the list's order matters when it is
    // being warped out.
    state.radar_available = !b.being_warped_out;
    return true;
  }
  state.radar_available = false;
  return true;
}

bool is_building_powered(const PowerState* owner, bool type_drains, bool type_powered) {
  if (!type_drains || !type_powered || owner == nullptr) return true;
  // The totals are compared directly, so a change to them counts at once.
  return !(owner->total_output < owner->total_drain && owner->total_drain >= 1);
}

}  // namespace sim::house::power_system
