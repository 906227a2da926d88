#pragma once

// Records of the unit and building AI kept on objects.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "sim/game_entity/combat/combat_weapon.h"
#include "sim/game_entity/combat/projectile.h"
#include "util/save_codec/forms.h"

namespace sim::world::techno_ai {

// A patrol post: an optional cell.
struct PatrolPost {
  std::optional<std::pair<std::uint16_t, std::uint16_t>> cell;
  friend bool operator==(const PatrolPost&, const PatrolPost&) = default;

  static constexpr std::string_view kSavedName = "PatrolPost";
  template <class V>
  void fields(V& v) {
    v.field("cell", cell);
  }
};

// A delayed shot of the weapon in the slot.
struct DelayedWeapon {
  combat::combat_weapon::WeaponSlot slot = combat::combat_weapon::WeaponSlot::Primary;
  friend bool operator==(const DelayedWeapon&, const DelayedWeapon&) = default;
};
// A prism support beam drawn to the point.
struct SupportBeam {
  projectile::ProjectileCoord to;
  friend bool operator==(const SupportBeam&, const SupportBeam&) = default;

  template <class V>
  void fields(V& v) {
    v.field("to", to);
  }
};
// What a building releases when its delay runs out (variants 0 and 1).
using DelayedFire = std::variant<DelayedWeapon, SupportBeam>;

// A fire armed on a building, released after the remaining frames.
struct PendingBuildingFire {
  DelayedFire fire = DelayedWeapon{};
  std::int32_t remaining_ticks = 0;
  friend bool operator==(const PendingBuildingFire&, const PendingBuildingFire&) = default;

  static constexpr std::string_view kSavedName = "PendingBuildingFire";
  template <class V>
  void fields(V& v) {
    v.field("remaining_ticks", remaining_ticks);
    v.field("fire", fire);
  }
};

// A building's pending delayed fire; none when nothing is armed. Saved as
// the option itself.
struct BuildingDelayedFire {
  std::optional<PendingBuildingFire> pending;
  friend bool operator==(const BuildingDelayedFire&, const BuildingDelayedFire&) = default;
};

// Prism forwarding of the Onyx extension.
struct OnyxPrismForwarding {
  std::vector<std::uint64_t> senders;
  std::optional<std::uint64_t> support_target;
  std::int32_t charge_delay = 0;
  std::int32_t damage_reserve = 0;
  std::int64_t modifier_reserve = 0;
  friend bool operator==(const OnyxPrismForwarding&, const OnyxPrismForwarding&) = default;

  static constexpr std::string_view kSavedName = "OnyxPrismForwarding";
  template <class V>
  void fields(V& v) {
    v.field("senders", senders);
    v.field("support_target", support_target);
    v.field("charge_delay", charge_delay);
    v.field("damage_reserve", damage_reserve);
    v.field("modifier_reserve", modifier_reserve);
  }
};

}  // namespace sim::world::techno_ai

template <>
struct util::save_codec::EnumForm<sim::combat::combat_weapon::WeaponSlot> {
  static constexpr std::string_view kName = "WeaponSlot";
  static constexpr std::array<std::string_view, 3> kVariants = {"Primary", "Secondary", "BunkerAir"};
};

// Saved as its slot, the enumeration itself.
template <>
struct util::save_codec::ProxyForm<sim::world::techno_ai::DelayedWeapon> {
  using Proxy = sim::combat::combat_weapon::WeaponSlot;
  static Proxy to_proxy(const sim::world::techno_ai::DelayedWeapon& v) { return v.slot; }
  static void from_proxy(sim::world::techno_ai::DelayedWeapon& v, Proxy&& slot) { v.slot = slot; }
};

template <>
struct util::save_codec::VariantForm<sim::world::techno_ai::DelayedFire> {
  static constexpr std::string_view kName = "DelayedFire";
  static constexpr std::array<VariantInfo, 2> kVariants = {
      {{"Weapon", VariantKind::Newtype}, {"SupportBeam", VariantKind::Struct}}};
};

template <>
struct util::save_codec::ProxyForm<sim::world::techno_ai::BuildingDelayedFire> {
  using Proxy = std::optional<sim::world::techno_ai::PendingBuildingFire>;
  static const Proxy& to_proxy(const sim::world::techno_ai::BuildingDelayedFire& v) { return v.pending; }
  static void from_proxy(sim::world::techno_ai::BuildingDelayedFire& v, Proxy&& pending) {
    v.pending = std::move(pending);
  }
};
