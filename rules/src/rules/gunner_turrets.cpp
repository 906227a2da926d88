/*
 * Builds the weapon-to-turret table of a type from its section and answers lookups by weapon
 * number. A pass first reads the two flags, then takes one of two routes depending on the Onyx
 * switch: a fixed key table for the type FV, or the same table plus numbered keys for vehicles
 * with the gunner flag. Values are written over those of earlier passes, so what a pass does not
 * set stays. Lookups split a weapon number between the fixed array and the extra list at 18.
 */
#include "rules/gunner_turrets.h"

#include <algorithm>

#include "rules/ini_parser.h"
#include "rules/onyx_switch.h"
#include "util/ascii.h"

namespace rules::gunner_turrets {

namespace {

struct TurretKeys {
  std::string_view index;
  std::string_view weapon;
  std::int32_t index_default;
};

// Row order matters: when two rows name the same weapon, the later row's index is the one kept.
constexpr std::array<TurretKeys, 17> kTurretKeys{{
    {"NormalTurretIndex", "NormalTurretWeapon", 0},
    {"RepairTurretIndex", "RepairTurretWeapon", 1},
    {"MachineGunTurretIndex", "MachineGunTurretWeapon", 2},
    {"FlakTurretIndex", "FlakTurretWeapon", 3},
    {"PistolTurretIndex", "PistolTurretWeapon", 0},
    {"SniperTurretIndex", "SniperTurretWeapon", 0},
    {"ShockTurretIndex", "ShockTurretWeapon", 0},
    {"ExplodeTurretIndex", "ExplodeTurretWeapon", 0},
    {"BrainBlastTurretIndex", "BrainBlastTurretWeapon", 0},
    {"RadCannonTurretIndex", "RadCannonTurretWeapon", 0},
    {"ChronoTurretIndex", "ChronoTurretWeapon", 0},
    {"TerroristExplodeTurretIndex", "TerroristExplodeTurretWeapon", 0},
    {"CowTurretIndex", "CowTurretWeapon", 0},
    {"InitiateTurretIndex", "InitiateTurretWeapon", 0},
    {"VirusTurretIndex", "VirusTurretWeapon", 0},
    {"ZudoPrimeTurretIndex", "ZudoPrimeTurretWeapon", 0},
    {"GuardianTurretIndex", "GuardianTurretWeapon", 0},
}};

constexpr std::size_t kFixedSlots = 18;
constexpr std::size_t kUiNameBytes = 31;

// Widened to 64 bits so that a very negative count cannot overflow the subtraction. A count of 20
// gives 2, a count of 5 gives 0.
std::size_t extra_count(std::int32_t weapon_count) {
  return static_cast<std::size_t>(std::max<std::int64_t>(static_cast<std::int64_t>(weapon_count) - 18, 0));
}

}  // namespace

void GunnerTurrets::prepare_numbered_read(std::int32_t weapon_count) {
  const std::size_t extra = extra_count(weapon_count);
  extra_turrets.resize(extra, -1);
  ui_names.resize(extra);
}

void GunnerTurrets::apply_pass(std::string_view type_name, const ini_parser::IniSection& section,
                               object_type::ObjectCategory category, std::int32_t weapon_count) {
  gunner = section.read_bool("Gunner", gunner);
  charge_turret = section.read_bool("IsChargeTurret", charge_turret);
  const bool vehicle = category == object_type::ObjectCategory::Vehicle;

  // Stores a turret at a weapon; weapons outside the lists are ignored.
  auto store = [&](std::int32_t weapon, std::int32_t index) {
    if (weapon < 0) return;
    const auto at = static_cast<std::size_t>(weapon);
    if (at < kFixedSlots) {
      turrets[at] = index;
    } else if (at - kFixedSlots < extra_turrets.size()) {
      extra_turrets[at - kFixedSlots] = index;
    }
  };

  if (!onyx_switch::onyx_way()) {
    if (!vehicle || !util::ascii::equals_ignore_case(type_name, "FV")) return;
    for (const TurretKeys& keys : kTurretKeys) {
      const std::int32_t index = section.read_int(keys.index, keys.index_default);
      const std::int32_t weapon = section.read_int(keys.weapon, -1);
      // Weapon -1, which is also the default for a missing key, sends the low byte of the index to
      // the charge flag instead of a slot: 256 clears it, 257 sets it. The last row that ends up
      // here therefore decides the flag, over IsChargeTurret read above.
      if (weapon == -1) {
        charge_turret = (static_cast<std::uint32_t>(index) & 0xFFu) != 0;
      } else if (weapon >= 0 && static_cast<std::size_t>(weapon) < kFixedSlots) {
        turrets[static_cast<std::size_t>(weapon)] = index;
      }
    }
    return;
  }

  if (!vehicle || !gunner) return;
  onyx_switch::onyx_read([&] {
    extra_turrets.resize(extra_count(weapon_count), -1);
    // One name slot per weapon, not just per extra weapon, because the numbered loop below indexes
    // this list directly with i.
    ui_names.resize(static_cast<std::size_t>(std::max(weapon_count, 0)));
    for (const TurretKeys& keys : kTurretKeys) {
      const std::int32_t weapon = onyx_switch::not_onyx_read([&] { return section.read_onyx_int(keys.weapon, -1); });
      if (weapon < 0) continue;
      const std::int32_t index =
          onyx_switch::not_onyx_read([&] { return section.read_onyx_int(keys.index, keys.index_default); });
      if (index >= 0) store(weapon, index);
    }
    // Keys count from 1 and weapons from 0, so WeaponTurretIndex19 sets weapon 18, the first entry
    // of extra_turrets. Running after the named keys, a numbered key wins when both address the
    // same weapon.
    for (std::int32_t i = 0; i < weapon_count; ++i) {
      const std::string number = std::to_string(i + 1);
      const std::optional<std::int32_t> index =
          section.read_onyx_nullable_int("WeaponTurretIndex" + number, std::nullopt);
      if (index && *index >= 0) store(i, *index);
      if (const auto name = section.read_name("WeaponUIName" + number, 2048)) {
        ui_names[static_cast<std::size_t>(i)] = std::string(name->substr(0, kUiNameBytes));
      }
    }
  });
}

// A fixed slot that no key has set gives 0, not -1, since the array starts zeroed; -1 comes from
// unset extra slots and from numbers outside both lists.
std::int32_t GunnerTurrets::turret_for_weapon(std::int32_t weapon) const {
  if (weapon < 0) return -1;
  const auto at = static_cast<std::size_t>(weapon);
  if (at < kFixedSlots) return turrets[at];
  if (at - kFixedSlots < extra_turrets.size()) return extra_turrets[at - kFixedSlots];
  return -1;
}

// The view points into the stored string, so it must not be kept across a later pass or resize.
std::optional<std::string_view> GunnerTurrets::weapon_ui_name(std::int32_t weapon) const {
  if (weapon < 0) return std::nullopt;
  const auto at = static_cast<std::size_t>(weapon);
  if (at >= ui_names.size() || !ui_names[at]) return std::nullopt;
  return std::string_view(*ui_names[at]);
}

}  // namespace rules::gunner_turrets
