#pragma once

// Every superweapon of every house: one instance per house and per
// superweapon type of the rules, made once when the house is set up and
// never removed. Walks visit houses in ascending id and, within a house,
// types in ascending id; the state hash and the timer places follow that
// order.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sim/intern/intern.h"
#include "util/error.h"
#include "util/save_codec/forms.h"
#include "util/state_hasher.h"

namespace rules::ruleset {
class RuleSet;
}

namespace sim::superweapon::registry {

using intern::InternedId;

// A pending two-stage paid selection.
struct PaidSuperWeaponSelection {
  InternedId source;
  InternedId destination;
  std::uint64_t sequence = 0;
  friend bool operator==(const PaidSuperWeaponSelection&, const PaidSuperWeaponSelection&) = default;

  static constexpr std::string_view kSavedName = "PaidSuperWeaponSelection";
  template <class V>
  void fields(V& v) {
    v.field("source", source);
    v.field("destination", destination);
    v.field("sequence", sequence);
  }
};

// A providing building with its own frames of charge left.
struct BuildingCharge {
  std::uint64_t building = 0;
  std::int32_t left = 0;
  friend bool operator==(const BuildingCharge&, const BuildingCharge&) = default;

  static constexpr std::string_view kSavedName = "BuildingCharge";
  template <class V>
  void fields(V& v) {
    // Saved signed, as the record has it.
    auto saved = static_cast<std::int64_t>(building);
    v.field("building", saved);
    building = static_cast<std::uint64_t>(saved);
    v.field("left", left);
  }
};

// The charge-drain cycle of a type with UseChargeDrain.
inline constexpr std::int32_t kDrainNone = -1;
inline constexpr std::int32_t kDrainCharging = 0;
inline constexpr std::int32_t kDrainCharged = 1;
inline constexpr std::int32_t kDrainDraining = 2;

struct SuperWeaponInstance {
  // The animation placed at the chronosphere's first cell.
  std::optional<std::uint64_t> placement_anim;
  std::optional<PaidSuperWeaponSelection> paid_selection;
  // The building whose charge drives the timer, and the other providers.
  std::optional<std::uint64_t> charge_owner;
  std::vector<BuildingCharge> building_charges;
  std::optional<std::int32_t> native_unique_id;
  // The place of the timer in the sidebar's timer list; none: not shown.
  std::optional<std::uint32_t> timer_place;
  std::optional<std::int32_t> onyx_last_launch_frame;
  std::uint64_t paid_sequence = 0;
  InternedId type_id;
  InternedId owner;
  // -1: the timer is stopped and `charge_duration` holds the frames left.
  std::int32_t charge_start_tick = -1;
  std::int32_t charge_duration = 0;
  // -1: the type's RechargeTime.
  std::int32_t custom_recharge_time = -1;
  std::int32_t charge_drain_state = kDrainNone;
  std::int32_t ready_tick = -100;
  std::pair<std::uint16_t, std::uint16_t> chrono_cell{};
  // -1: no force-shield fade.
  std::int32_t fade_countdown = -1;
  std::array<std::int32_t, 3> fade_coords{};
  std::int32_t onyx_launch_count = 0;
  bool is_active = false;
  bool is_ready = false;
  bool is_suspended = false;
  // Granted for one use; the loss of buildings does not take it away.
  bool one_time = false;
  // Lost when no building provides it any more.
  bool can_lose = true;

  friend bool operator==(const SuperWeaponInstance&, const SuperWeaponInstance&) = default;

  // The timer's frames left at `now`: the duration while stopped (even a
  // negative one), else the duration less the frames since the start, not
  // below 0.
  std::int32_t charge_remaining(std::int32_t now) const;
  std::pair<std::int32_t, std::array<std::int32_t, 3>> fade() const { return {fade_countdown, fade_coords}; }

  static constexpr std::string_view kSavedName = "SuperWeaponInstance";
  template <class V>
  void fields(V& v) {
    v.field("native_unique_id", native_unique_id);
    v.field("type_id", type_id);
    v.field("owner", owner);
    v.field("is_active", is_active);
    v.field("is_ready", is_ready);
    v.field("is_suspended", is_suspended);
    v.field("one_time", one_time);
    v.field("can_lose", can_lose);
    v.field("charge_start_tick", charge_start_tick);
    v.field("charge_duration", charge_duration);
    v.field("custom_recharge_time", custom_recharge_time);
    v.field("charge_drain_state", charge_drain_state);
    v.field("ready_tick", ready_tick);
    v.field("chrono_cell", chrono_cell);
    v.field("placement_anim", placement_anim);
    v.field("fade_countdown", fade_countdown);
    v.field("fade_coords", fade_coords);
    v.field("timer_place", timer_place);
    v.field("paid_sequence", paid_sequence);
    v.field("paid_selection", paid_selection);
    v.field("onyx_launch_count", onyx_launch_count);
    v.field("onyx_last_launch_frame", onyx_last_launch_frame);
    v.field("charge_owner", charge_owner);
    v.field("building_charges", building_charges);
  }
};

using HouseSupers = std::map<InternedId, SuperWeaponInstance>;

// The native id cursor a house's superweapons take their ids from: the
// last id handed out, and whether the cursor is in a state that hands out
// ids.
struct NativeIdCursor {
  std::int32_t& value;
  bool admitted = false;
};

struct SuperWeapons {
  std::map<InternedId, HouseSupers> houses;
  friend bool operator==(const SuperWeapons&, const SuperWeapons&) = default;

  const HouseSupers* get(InternedId house) const;
  SuperWeaponInstance* instance_mut(InternedId house, InternedId type);
  const SuperWeaponInstance* instance(InternedId house, InternedId type) const;
  // The house's map; a house without one is a broken invariant.
  const HouseSupers& at(InternedId house) const;
  // The selection of the house's first instance, in type order, holding one.
  std::optional<PaidSuperWeaponSelection> paid_selection(InternedId house) const;
  // The load-time check: the message of the first instance that counts
  // launches without a last launch frame, or success.
  util::Result<> validate_onyx_launch_history() const;

  template <class H>
  void hash_state(H& h) const;
};

// Builds the instances of one house, one per name of the rules' list in
// its order (interning names not interned yet), each with a charge timer
// started at `start_tick` and nothing else. With `native_ids` each takes
// the next id of the cursor. Constructing a house twice, a type listed
// twice or a cursor that is not admitted are broken invariants.
void construct_house_supers(intern::StringInterner& interner, std::optional<NativeIdCursor> native_ids,
                            SuperWeapons& supers, std::int32_t start_tick, const rules::ruleset::RuleSet& rules,
                            InternedId house);

// The same over a list of names, for the rules' list.
void construct_house_supers_from_names(intern::StringInterner& interner, std::optional<NativeIdCursor> native_ids,
                                       SuperWeapons& supers, std::int32_t start_tick,
                                       const std::vector<std::string>& names, InternedId house);

template <class H>
void SuperWeapons::hash_state(H& h) const {
  using util::state_hasher::write_tag;
  for (const auto& [house, supers] : houses) {
    h.write_u32(house.value);
    for (const auto& [type, s] : supers) {
      h.write_u32(s.type_id.value);
      h.write_u8(s.is_active ? 1 : 0);
      h.write_u8(s.is_ready ? 1 : 0);
      h.write_u8(s.is_suspended ? 1 : 0);
      h.write_i32(s.charge_start_tick);
      h.write_i32(s.charge_duration);
      h.write_i32(s.charge_drain_state);
      h.write_i32(s.ready_tick);
      if (s.custom_recharge_time != -1) {
        write_tag(h, "super-recharge-time-v377");
        h.write_i32(s.custom_recharge_time);
      }
      if (s.one_time || !s.can_lose) {
        write_tag(h, "super-grant-flags-v1");
        h.write_u8(s.one_time ? 1 : 0);
        h.write_u8(s.can_lose ? 1 : 0);
      }
      if (s.charge_owner || !s.building_charges.empty()) {
        write_tag(h, "super-building-charges-v2");
        h.write_isize(s.charge_owner ? 1 : 0);
        if (s.charge_owner) h.write_usize(*s.charge_owner);
        h.write_usize(s.building_charges.size());
        for (const BuildingCharge& charge : s.building_charges) {
          h.write_usize(charge.building);
          h.write_i32(charge.left);
        }
      }
      if (s.paid_sequence != 0 || s.paid_selection) {
        write_tag(h, "paid-super-selection-v1");
        h.write_usize(s.paid_sequence);
        h.write_isize(s.paid_selection ? 1 : 0);
        if (s.paid_selection) {
          h.write_u32(s.paid_selection->source.value);
          h.write_u32(s.paid_selection->destination.value);
          h.write_usize(s.paid_selection->sequence);
        }
      }
      if (s.onyx_last_launch_frame) {
        write_tag(h, "onyx-super-launch-history-v1");
        h.write_i32(s.onyx_launch_count);
        h.write_i32(*s.onyx_last_launch_frame);
      }
      if (s.native_unique_id) {
        write_tag(h, "super-native-identity-v1");
        h.write_i32(*s.native_unique_id);
      }
      if (s.chrono_cell != std::pair<std::uint16_t, std::uint16_t>{} || s.placement_anim) {
        write_tag(h, "chrono-super-v1");
        h.write_u16(s.chrono_cell.first);
        h.write_u16(s.chrono_cell.second);
        h.write_isize(s.placement_anim ? 1 : 0);
        if (s.placement_anim) h.write_usize(*s.placement_anim);
      }
      if (s.fade_countdown != -1 || s.fade_coords != std::array<std::int32_t, 3>{}) {
        write_tag(h, "force-shield-fade-v1");
        h.write_i32(s.fade_countdown);
        util::state_hasher::hash_value(h, s.fade_coords);
      }
    }
  }
}

}  // namespace sim::superweapon::registry

// Saved as the map from house to the map from type to instance.
template <>
struct util::save_codec::ProxyForm<sim::superweapon::registry::SuperWeapons> {
  using Proxy = std::map<sim::intern::InternedId, sim::superweapon::registry::HouseSupers>;
  static const Proxy& to_proxy(const sim::superweapon::registry::SuperWeapons& supers) { return supers.houses; }
  static void from_proxy(sim::superweapon::registry::SuperWeapons& supers, Proxy&& houses) {
    supers.houses = std::move(houses);
  }
};
