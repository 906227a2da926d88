/*
 * Fills a techno type's weapon slots from its rules section and gives prism towers their support
 * weapons. The slot read uses the turret count to choose between the four named weapon keys and
 * the numbered ones, and applies the clear flag last. The prism step searches the slots stored in
 * the building for a free one, so it belongs after the slot read, which could otherwise fill a
 * slot already picked as free. Both find the type again by family and index instead of holding a
 * reference across a resolve.
 */
#include <algorithm>
#include <string>
#include <utility>

#include "rules/native_processing/pass_techno/steps.h"
#include "rules/onyx_switch.h"
#include "util/log.h"

namespace rules::native_processing::pass_techno {

namespace {

using processed_type::kWeaponSlotCount;
using processed_type::OptionalText;
using processed_type::ProcessedType;
using processed_type::WeaponSlots;

// Bounds the numbered loop and the extra slots from above: a WeaponCount of 5000 becomes 1024. A
// negative count passes through unchanged and gives no numbered reads.
constexpr std::int32_t kWeaponCountCap = 1024;

processed_type::ProcessedType& member(RulesPassProcessor& processor, RulesTypeFamily family, std::size_t index) {
  return processed_type::read_member(processor.registry.families, family, index);
}

// A numbered weapon value: empty keeps the slot (nothing), none empties it,
// a name is found or constructed.
std::optional<OptionalText> numbered_weapon(RulesPassProcessor& processor, const IniSection& section,
                                            const std::string& key, std::size_t buffer) {
  const std::string value = section.read_string(key, "", buffer);
  if (value.empty()) return std::nullopt;
  if (pass_processor::is_none_name(value)) return OptionalText();
  // Weapons have no construction bound.
  const auto weapon = processor.find_or_construct_within_bound(RulesTypeFamily::Weapon, value);
  return OptionalText(processor.resolved_type_key(RulesTypeFamily::Weapon, *weapon));
}

// An engaged value is written even when it holds no name, which is how a none empties the slot;
// nullopt leaves the slot alone.
void store(OptionalText& slot, const std::optional<OptionalText>& value) {
  if (value) slot = *value;
}

}  // namespace

void read_weapon_slots(RulesPassProcessor& processor, RulesTypeFamily family, std::size_t index,
                       const IniSection& section, TechnoReaderHost& readers) {
  // Worked on apart from the type and put back at the end.
  WeaponSlots slots = std::exchange(member(processor, family, index).weapon_slots, WeaponSlots{});
  const bool onyx = onyx_switch::onyx_way();
  // The stored values serve as defaults, so a section that lacks one of these keys keeps what an
  // earlier read left.
  slots.turret_count = section.read_int("TurretCount", slots.turret_count);
  slots.weapon_count = std::min(section.read_int("WeaponCount", slots.weapon_count), kWeaponCountCap);
  slots.clear_all_weapons = section.read_bool("ClearAllWeapons", slots.clear_all_weapons);
  if (slots.turret_count <= 0) {
    if (!slots.clear_all_weapons) {
      constexpr std::array<std::pair<std::string_view, bool>, 4> kRetail = {
          {{"Primary", false}, {"Secondary", false}, {"ElitePrimary", true}, {"EliteSecondary", true}}};
      for (std::size_t i = 0; i < kRetail.size(); ++i) {
        const TypeKey resolved = processor.resolve_scalar_from(section, kRetail[i].first, RulesTypeFamily::Weapon, 128);
        auto& row = kRetail[i].second ? slots.elite : slots.base;
        // The flag picks the row and i % 2 the slot: EliteSecondary, at i = 3, lands in elite[1].
        apply_type_key(row[i % 2], resolved);
      }
    }
  } else {
    std::size_t buffer = 128;
    if (onyx) {
      // The turret table sits in the type, which no weapon construction moves.
      readers.prepare_numbered_read(member(processor, family, index).gunner_turrets, slots.weapon_count);
      const std::size_t extra =
          static_cast<std::size_t>(std::max<std::int32_t>(slots.weapon_count - std::int32_t{kWeaponSlotCount}, 0));
      // A smaller count than before drops the surplus slots; a larger one keeps the earlier
      // weapons and adds empty slots.
      slots.extra_base.resize(extra);
      slots.extra_elite.resize(extra);
      buffer = 2048;
    }
    // Keys count from 1 and slots from 0, so Weapon1 fills slot 0. The weapons are resolved before
    // the slot is checked, so without the onyx way a number above kWeaponSlotCount still finds or
    // constructs its weapon, though no slot takes it.
    for (std::int32_t i = 1; i <= slots.weapon_count; ++i) {
      const std::string number = std::to_string(i);
      const auto normal = numbered_weapon(processor, section, "Weapon" + number, buffer);
      const auto elite = numbered_weapon(processor, section, "EliteWeapon" + number, buffer);
      const auto slot = static_cast<std::size_t>(i - 1);
      if (slot < kWeaponSlotCount) {
        store(slots.base[slot], normal);
        store(slots.elite[slot], elite);
      } else if (onyx) {
        store(slots.extra_base[slot - kWeaponSlotCount], normal);
        store(slots.extra_elite[slot - kWeaponSlotCount], elite);
      }
    }
  }
  // Runs after the reads, so it also discards a Weapon1 and Weapon2 read just above. Slots from
  // the third on keep their weapons.
  if (slots.clear_all_weapons) {
    for (std::size_t i = 0; i < 2; ++i) {
      slots.base[i].reset();
      slots.elite[i].reset();
    }
  }
  // Until here the type holds empty slots, so a return added above this line would lose its
  // weapons.
  member(processor, family, index).weapon_slots = std::move(slots);
}

void place_prism_support_weapons(RulesPassProcessor& processor, std::size_t index, const IniSection& section,
                                 TechnoReaderHost& readers) {
  constexpr std::array<std::pair<std::string_view, bool>, 2> kKeys = {
      {{"PrismForwarding.SupportWeapon", false}, {"PrismForwarding.EliteSupportWeapon", true}}};
  auto building = [&]() -> ProcessedType& { return member(processor, RulesTypeFamily::Building, index); };
  for (const auto& [key, elite] : kKeys) {
    const TypeKey resolved = processor.resolve_scalar_from(section, key, RulesTypeFamily::Weapon, 2048);
    // An absent key and a none both stop here, so neither takes away a support weapon placed
    // earlier.
    if (resolved.kind != TypeKey::Kind::Key) continue;
    // A slot recorded before is used again, so reading the key twice does not take a second slot.
    std::int32_t slot = readers.prism_support_index(building().building_type_ext, elite);
    if (slot < 0) {
      const auto unused = building().weapon_slots.unused_prism_slot(elite);
      if (!unused) {
        util::log::error(kLogTarget,
                         "BuildingType [{}] is a Prism Tower however there are no free weapon slots to assign the "
                         "{}support weapon to",
                         building().native_stored_id, elite ? "elite " : "");
        continue;
      }
      slot = static_cast<std::int32_t>(*unused);
      readers.set_prism_support_index(building().building_type_ext, elite, slot);
    }
    if (static_cast<std::size_t>(slot) < kWeaponSlotCount) {
      WeaponSlots& slots = building().weapon_slots;
      const auto at = static_cast<std::size_t>(slot);
      (elite ? slots.elite : slots.base)[at] = resolved.key;
      // Entry 0 serves the normal weapon and entry 1 the elite one. An alternate of 0, 0, 0 counts
      // as not set, and the support weapon then takes the coordinate of slot 0 in its own row.
      const FireCoordinate alternate = readers.alternate_coordinate(slots.offsets, elite ? 1 : 0);
      readers.set_fire_coordinate(
          slots.offsets, elite, at,
          alternate == FireCoordinate{} ? readers.fire_coordinate(slots.offsets, elite, 0) : alternate);
    }
    const auto weapon = processor.find_existing(RulesTypeFamily::Weapon, resolved.key);
    if (!weapon) continue;
    // This warhead is a fallback for a support weapon that has none; a weapon with its own warhead
    // keeps it. It is looked up among existing types, so nothing is constructed here.
    const auto c4 = processor.registry.rules_type_references.pointers.find("C4Warhead");
    std::optional<std::size_t> warhead;
    if (c4 != processor.registry.rules_type_references.pointers.end()) {
      warhead = processor.find_existing(RulesTypeFamily::Warhead, c4->second);
    }
    ProcessedType& type = member(processor, RulesTypeFamily::Weapon, *weapon);
    if (!type.weapon.warhead && warhead) type.weapon.warhead = *warhead;
    // The flag goes into the weapon's accumulated section, where code that reads that section will
    // find it.
    IniSection never_use(type.native_stored_id);
    never_use.set("NeverUse", "yes");
    type.body.overlay_rules_pass(never_use);
  }
}

}  // namespace rules::native_processing::pass_techno
