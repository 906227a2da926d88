/*
 * Reads fire coordinates and barrel sizes from an art section into the weapon slots, one pass over
 * the values left by earlier ones. The turret count chooses between the named primary and
 * secondary keys and the numbered weapon keys. In both cases the normal slot is read before its
 * elite twin, and the alternate coordinates come after both, because each later step falls back on
 * what an earlier one has just stored. Extra turrets are read by a separate method that depends on
 * none of the slots.
 */
#include "rules/weapon_offsets.h"

#include <algorithm>
#include <charconv>

#include "rules/ini_parser.h"
#include "rules/ini_value.h"
#include "rules/onyx_switch.h"
#include "util/ascii.h"

namespace rules::weapon_offsets {

namespace {

constexpr std::size_t kCoordinateBuffer = 64;

// A retail coordinate: it changes only when exactly three integers scan.
Coordinate read_coordinate(const ini_parser::IniSection& art, std::string_view key, Coordinate fallback) {
  const auto text = art.read_name(key, kCoordinateBuffer);
  if (!text) return fallback;
  // The scan works on a copy because it may fill some fields before it stops. Text with only two
  // integers, such as "100,20", thus leaves the whole fallback in force.
  Coordinate scanned = fallback;
  return ini_value::scan_int_fields(*text, scanned) == 3 ? scanned : fallback;
}

// The turret number of an "ExtraTurretOffset" key in canonical decimal.
std::optional<std::uint64_t> extra_turret_number(std::string_view key) {
  constexpr std::string_view kPrefix = "ExtraTurretOffset";
  // The prefix ignores case, so two differently cased keys can yield the same turret number.
  if (!util::ascii::starts_with_ignore_case(key, kPrefix)) return std::nullopt;
  const std::string_view digits = key.substr(kPrefix.size());
  // "ExtraTurretOffset0" is turret 0, but "ExtraTurretOffset07" is rejected, as is the bare
  // prefix.
  if (digits.empty() || (digits.size() > 1 && digits.front() == '0')) return std::nullopt;
  if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
  std::uint64_t number = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  // A number too large for 64 bits is reported as an error and the key is then ignored.
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return number;
}

}  // namespace

// Slots count from 0 and keys from 1, so slot 0 reads "Weapon1FLH" and "EliteWeapon1FLH".
void WeaponOffsets::read_numbered(const ini_parser::IniSection& art, std::size_t slot, WeaponSlotGeometry& normal,
                                  WeaponSlotGeometry& elite) {
  const std::string n = std::to_string(slot + 1);
  const std::string weapon = "Weapon" + n;
  const std::string elite_weapon = "EliteWeapon" + n;
  if (onyx_switch::onyx_way()) {
    onyx_switch::not_onyx_read([&] {
      normal.flh = art.read_onyx_coord3(weapon + "FLH", normal.flh);
      normal.barrel_length = art.read_onyx_int(weapon + "BarrelLength", normal.barrel_length);
      normal.barrel_thickness = art.read_onyx_int(weapon + "BarrelThickness", normal.barrel_thickness);
      // The fallback is the normal value just read, not the elite slot's earlier one. A pass that
      // lacks the elite key therefore resets the elite value to the normal one, even if a previous
      // pass had set it. The same holds for the barrel sizes and for the branch below.
      elite.flh = art.read_onyx_coord3(elite_weapon + "FLH", normal.flh);
      elite.barrel_length = art.read_onyx_int(elite_weapon + "BarrelLength", normal.barrel_length);
      elite.barrel_thickness = art.read_onyx_int(elite_weapon + "BarrelThickness", normal.barrel_thickness);
      return 0;
    });
    return;
  }
  normal.flh = read_coordinate(art, weapon + "FLH", normal.flh);
  normal.barrel_length = art.read_int(weapon + "BarrelLength", normal.barrel_length);
  normal.barrel_thickness = art.read_int(weapon + "BarrelThickness", normal.barrel_thickness);
  elite.flh = read_coordinate(art, elite_weapon + "FLH", normal.flh);
  elite.barrel_length = art.read_int(elite_weapon + "BarrelLength", normal.barrel_length);
  elite.barrel_thickness = art.read_int(elite_weapon + "BarrelThickness", normal.barrel_thickness);
}

void WeaponOffsets::read_pass(const ini_parser::IniSection& art, std::int32_t turret_count, std::int32_t weapon_count) {
  // Without turrets only slots 0 and 1 are touched, and the others keep what they held.
  if (turret_count <= 0) {
    WeaponSlotGeometry& primary = base[0];
    WeaponSlotGeometry& secondary = base[1];
    primary.flh = read_coordinate(art, "PrimaryFireFLH", primary.flh);
    primary.barrel_length = art.read_int("PBarrelLength", primary.barrel_length);
    primary.barrel_thickness = art.read_int("PBarrelThickness", primary.barrel_thickness);
    secondary.flh = read_coordinate(art, "SecondaryFireFLH", secondary.flh);
    secondary.barrel_length = art.read_int("SBarrelLength", secondary.barrel_length);
    secondary.barrel_thickness = art.read_int("SBarrelThickness", secondary.barrel_thickness);
    // The primary and secondary slots must be complete by now, since the elite reads use them as
    // fallbacks.
    elite[0].flh = read_coordinate(art, "ElitePrimaryFireFLH", primary.flh);
    elite[0].barrel_length = art.read_int("ElitePBarrelLength", primary.barrel_length);
    elite[0].barrel_thickness = art.read_int("ElitePBarrelThickness", primary.barrel_thickness);
    elite[1].flh = read_coordinate(art, "EliteSecondaryFireFLH", secondary.flh);
    elite[1].barrel_length = art.read_int("EliteSBarrelLength", secondary.barrel_length);
    elite[1].barrel_thickness = art.read_int("EliteSBarrelThickness", secondary.barrel_thickness);
  } else {
    // A negative weapon count becomes 0 before the cast, which would otherwise turn it into a huge
    // loop bound.
    const auto count = static_cast<std::size_t>(std::max(weapon_count, 0));
    std::size_t last = std::min(count, kSlots);
    if (onyx_switch::onyx_way()) {
      // With 20 weapons two extra slots are needed: slots 18 and 19 sit at indices 0 and 1 of the
      // extra lists and read the "Weapon19" and "Weapon20" keys. Outside the Onyx way the loop
      // stops after the eighteen fixed slots.
      const std::size_t extra = count > kSlots ? count - kSlots : 0;
      // The lists only ever grow here, so a later pass with fewer weapons keeps the slots read
      // before.
      if (extra_base.size() < extra) extra_base.resize(extra);
      if (extra_elite.size() < extra) extra_elite.resize(extra);
      last = count;
    }
    for (std::size_t i = 0; i < last; ++i) {
      if (i < kSlots) {
        read_numbered(art, i, base[i], elite[i]);
      } else {
        read_numbered(art, i, extra_base[i - kSlots], extra_elite[i - kSlots]);
      }
    }
  }
  // The fallback is the first slot's coordinate as this pass left it, so an alternate set by an
  // earlier pass is not carried over when its key is missing.
  for (std::size_t i = 0; i < alternate.size(); ++i) {
    alternate[i] = read_coordinate(art, "AlternateFLH" + std::to_string(i), base[0].flh);
  }
  onyx_switch::helios_read([&] {
    alternate5 = art.read_helios_nullable_with<Coordinate>("AlternateFLH5", alternate5,
                                                           [](std::string_view text) -> std::optional<Coordinate> {
                                                             Coordinate c{};
                                                             // Anything but three scanned fields is reported as
                                                             // no value, so a partly filled coordinate never
                                                             // leaves this function.
                                                             if (ini_value::scan_onyx_fields(text, c) != 3) {
                                                               return std::nullopt;
                                                             }
                                                             return c;
                                                           });
    // Text that decides neither way yields no value, which keeps it apart from an explicit "no".
    const auto flag = [](std::string_view text) -> std::optional<bool> {
      const std::uint8_t decision = ini_value::read_bool_decision(text);
      if (decision == ini_value::kDecidesTrue) return true;
      if (decision == ini_value::kDecidesFalse) return false;
      return std::nullopt;
    };
    alternate_flh_on_turret =
        art.read_helios_nullable_with<bool>("AlternateFLH.OnTurret", alternate_flh_on_turret, flag);
    alternate_flh_apply_vehicle =
        art.read_helios_nullable_with<bool>("AlternateFLH.ApplyVehicle", alternate_flh_apply_vehicle, flag);
    return 0;
  });
}

void WeaponOffsets::read_unit_multi_turret(const ini_parser::IniSection& art) {
  onyx_switch::helios_read([&] {
    // The previous count is the fallback, and a negative result becomes 0, which also makes the
    // unsigned cast below valid.
    extra_turret_count = std::max(art.read_int("ExtraTurretCount", extra_turret_count), 0);
    std::vector<std::pair<std::uint64_t, Coordinate>> offsets;
    if (extra_turret_count > 0) {
      for (std::string_view key : art.physical_keys()) {
        const auto number = extra_turret_number(key);
        // Turrets count from 0, so a count of 2 accepts the numbers 0 and 1.
        if (!number || *number >= static_cast<std::uint64_t>(extra_turret_count)) continue;
        const Coordinate coordinate = art.read_helios_coord3(key, Coordinate{});
        // A coordinate of all zeros is not stored, so it neither adds an entry nor replaces one
        // already found for the same turret.
        if (coordinate == Coordinate{}) continue;
        // Keys may come in any order. Inserting at the lower bound keeps the list sorted by
        // turret: 0 arriving after 1 goes in front of it.
        const auto at = std::lower_bound(offsets.begin(), offsets.end(), *number,
                                         [](const auto& entry, std::uint64_t n) { return entry.first < n; });
        if (at != offsets.end() && at->first == *number) {
          // When two keys name the same turret, the later nonzero one wins and the number stays
          // unique.
          at->second = coordinate;
        } else {
          offsets.insert(at, {*number, coordinate});
        }
      }
    }
    // The whole list is replaced, so a count of 0 empties it and offsets from an earlier pass do
    // not linger.
    extra_turret_offsets = std::move(offsets);
    burst_per_turret = art.read_int("BurstPerTurret", burst_per_turret);
    return 0;
  });
}

}  // namespace rules::weapon_offsets
