#pragma once

// Each house's power account: output and drain of its buildings, low power,
// the blackout and radar-outage timers, and whether it has radar. Events
// that can change power mark the account dirty; the late region reassesses
// a dirty account once per frame. The assessments read one fact record per
// building of the house's list (read from the world by power_world).

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sim/components/timer.h"
#include "sim/intern/intern.h"
#include "util/save_codec/forms.h"

namespace util::state_hasher {
class StateHasher;
}

namespace sim::house::power_system {

struct OnyxHousePower {
  std::int32_t aux_power = 0;
  std::int32_t battery_count = 0;
  std::vector<std::string> keep_online{};
  std::vector<std::string> overpower{};
  friend bool operator==(const OnyxHousePower&, const OnyxHousePower&) = default;

  static constexpr std::string_view kSavedName = "OnyxHousePower";
  template <class V>
  void fields(V& v) {
    v.field("aux_power", aux_power);
    v.field("battery_count", battery_count);
    v.field("keep_online", keep_online);
    v.field("overpower", overpower);
  }
};

struct PowerState {
  OnyxHousePower onyx{};
  timer::CdTimer blackout_timer{0, 0};
  timer::CdTimer radar_outage_timer{0, 0};
  std::int32_t total_output = 0;
  std::int32_t total_drain = 0;
  std::int32_t surplus_drain = 0;
  bool has_drained_power_source = false;
  bool is_low_power = false;
  bool power_dirty = true;
  bool radar_dirty = true;
  bool radar_available = false;
  friend bool operator==(const PowerState&, const PowerState&) = default;

  bool low_power() const { return is_low_power; }
  std::int32_t blackout_remaining(std::int32_t frame) const { return blackout_timer.time_left(frame); }

  // A battery superweapon starts or ends; 32-bit wrapping sums. Ending one
  // removes the first equal entry (byte for byte) of each given name.
  void activate_battery(std::int32_t amount, std::span<const std::string> keep_online,
                        std::span<const std::string> overpower);
  void deactivate_battery(std::int32_t amount, std::span<const std::string> keep_online,
                          std::span<const std::string> overpower);

  void hash_assessment_state(util::state_hasher::StateHasher& h) const;

  static constexpr std::string_view kSavedName = "PowerState";
  template <class V>
  void fields(V& v) {
    v.field("total_output", total_output);
    v.field("total_drain", total_drain);
    v.field("has_drained_power_source", has_drained_power_source);
    v.field("is_low_power", is_low_power);
    v.field("blackout_timer", blackout_timer);
    v.field("power_dirty", power_dirty);
    v.field("radar_dirty", radar_dirty);
    v.field("radar_outage_timer", radar_outage_timer);
    v.field("radar_available", radar_available);
    v.field("onyx", onyx);
    v.field("surplus_drain", surplus_drain);
  }
};

// One account per house, in ascending house id. Saved as the map itself.
class PowerStates {
 public:
  PowerStates() = default;
  explicit PowerStates(std::map<intern::InternedId, PowerState> states) : states_(std::move(states)) {}

  const PowerState* get(intern::InternedId house) const;
  // Inserts a new account first when the house has none.
  PowerState& house_mut(intern::InternedId house);
  const std::map<intern::InternedId, PowerState>& states() const { return states_; }
  bool empty() const { return states_.empty(); }

  // Each house: its id, the totals, the assessment state and, for a
  // drained source, "House.DrainedPowerSource". Nothing when empty.
  void hash_state(util::state_hasher::StateHasher& h) const;

  friend bool operator==(const PowerStates&, const PowerStates&) = default;

 private:
  std::map<intern::InternedId, PowerState> states_{};
};

// The drain link of a producing building being drained: the roles of the
// draining entity's type and of the building's own type (false and 0 when
// the drainer or its type is gone).
struct DrainFacts {
  bool drainer_local = false;
  std::int32_t drainer_amount = 0;
  bool own_local = false;
  std::int32_t own_amount = 0;
};

// What the assessments read of one building of the house's list.
struct PowerBuilding {
  // Stored, marked on its cells, out of limbo, discovered when that is
  // asked, its type resolved and online.
  bool qualifies = false;
  bool being_warped_out = false;
  // The type's Power, the positive and negative halves of ExtraPower.
  std::int32_t power = 0;
  std::int32_t extra_output = 0;
  std::int32_t extra_drain = 0;
  bool absorbs_passengers = false;
  // Passengers of its transport role; 0 when it has none.
  std::int32_t passengers = 0;
  bool supercharged = false;
  // Power of each upgrade type in its slots, when its upgrade count is not 0.
  std::vector<std::int32_t> upgrade_powers{};
  std::int32_t health = 0;
  std::int32_t strength = 0;
  std::int32_t emp_remaining = 0;
  std::optional<DrainFacts> drained{};
  // The radar scan.
  bool owned_by_house = false;
  bool dying = false;
  bool selling = false;
  bool radar = false;
  bool jammed = false;
};

struct PowerRules {
  bool onyx_form = false;
  // Helios plays, EnablePowerSurplus is on and
  // PowerSurplus.ScaleToDrainAmount is at least 1.
  bool surplus_scaling = false;
};

// The drain of one building: 0 when warped out, offline or unresolved.
std::int32_t building_power_drain(const PowerBuilding& building);

// Recomputes a dirty account; whether it did. Leaves radar dirty after a
// recomputation.
bool assess_house_power(PowerState& state, std::span<const PowerBuilding> buildings, const PowerRules& rules,
                        std::int32_t frame);
// Reassesses dirty radar; whether it did.
bool assess_house_radar_projection(PowerState& state, std::span<const PowerBuilding> buildings, const PowerRules& rules,
                                   bool free_radar, std::int32_t frame);

// Whether a building that needs power has it: false only for a Powered type
// that drains, of an owner whose account is short (output below a drain of
// at least 1).
bool is_building_powered(const PowerState* owner, bool type_drains, bool type_powered);

}  // namespace sim::house::power_system

template <>
struct util::save_codec::ProxyForm<sim::house::power_system::PowerStates> {
  using Proxy = std::map<sim::intern::InternedId, sim::house::power_system::PowerState>;
  static const Proxy& to_proxy(const sim::house::power_system::PowerStates& states) { return states.states(); }
  static void from_proxy(sim::house::power_system::PowerStates& states, Proxy&& saved) {
    states = sim::house::power_system::PowerStates(std::move(saved));
  }
};
