#pragma once

// The fire coordinates of a techno type per weapon slot.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rules::ini_parser {
class IniSection;
}

namespace rules::weapon_offsets {

// Forward, lateral and height, in leptons.
using Coordinate = std::array<std::int32_t, 3>;

struct WeaponSlotGeometry {
  Coordinate flh{};
  std::int32_t barrel_length = 0;
  std::int32_t barrel_thickness = 0;

  static constexpr std::string_view kSavedName = "WeaponSlotGeometry";
  template <class V>
  void fields(V& v) {
    v.field("flh", flh);
    v.field("barrel_length", barrel_length);
    v.field("barrel_thickness", barrel_thickness);
  }
  friend bool operator==(const WeaponSlotGeometry&, const WeaponSlotGeometry&) = default;
};

inline constexpr std::size_t kSlots = 18;

// Eighteen slots, normal and elite: for a type without turrets slot 0 is the
// primary and slot 1 the secondary weapon, otherwise slot i is weapon i + 1.
struct WeaponOffsets {
  std::array<WeaponSlotGeometry, kSlots> base{};
  std::array<WeaponSlotGeometry, kSlots> elite{};
  std::array<Coordinate, 5> alternate{};
  std::optional<Coordinate> alternate5;
  std::int32_t extra_turret_count = 0;
  std::vector<std::pair<std::uint64_t, Coordinate>> extra_turret_offsets;  // sorted by turret, unique
  std::int32_t burst_per_turret = 0;
  std::optional<bool> alternate_flh_on_turret;
  std::optional<bool> alternate_flh_apply_vehicle;
  std::vector<WeaponSlotGeometry> extra_base;   // slots 18 and up
  std::vector<WeaponSlotGeometry> extra_elite;  // slots 18 and up
  std::array<Coordinate, 4> crawling{};
  std::array<Coordinate, 4> elite_crawling{};

  // Reads one art pass.
  void read_pass(const ini_parser::IniSection& art, std::int32_t turret_count, std::int32_t weapon_count);
  // Reads the numbered keys of weapon slot + 1 into the two slots.
  static void read_numbered(const ini_parser::IniSection& art, std::size_t slot, WeaponSlotGeometry& normal,
                            WeaponSlotGeometry& elite);
  // Reads a vehicle's extra-turret keys; the offset list is rebuilt each pass.
  void read_unit_multi_turret(const ini_parser::IniSection& art);

  static constexpr std::string_view kSavedName = "WeaponOffsets";
  template <class V>
  void fields(V& v) {
    v.field("base", base);
    v.field("elite", elite);
    v.field("alternate", alternate);
    v.field("alternate5", alternate5);
    v.field("extra_turret_count", extra_turret_count);
    v.field("extra_turret_offsets", extra_turret_offsets);
    v.field("burst_per_turret", burst_per_turret);
    v.field("alternate_flh_on_turret", alternate_flh_on_turret);
    v.field("alternate_flh_apply_vehicle", alternate_flh_apply_vehicle);
    v.field("extra_base", extra_base);
    v.field("extra_elite", extra_elite);
    v.field("crawling", crawling);
    v.field("elite_crawling", elite_crawling);
  }
  friend bool operator==(const WeaponOffsets&, const WeaponOffsets&) = default;
};

}  // namespace rules::weapon_offsets
