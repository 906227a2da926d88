#pragma once

// The land characteristics of a match, one row per land type.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "rules/locomotor_type.h"
#include "util/native_x87.h"
#include "util/native_x87/masked.h"

namespace rules::ini_parser {
class IniFile;
}

namespace rules::terrain_rules {

using util::native_x87::NativeF32Bits;
using util::native_x87::NativeF64Bits;

// The land types by the numbers that index the terrain rules' rows.
enum class LandType : std::uint8_t {
  Clear = 0,
  Road = 1,
  Water = 2,
  Rock = 3,
  Wall = 4,
  Tiberium = 5,
  Beach = 6,
  Rough = 7,
  Ice = 8,
  Railroad = 9,
  Tunnel = 10,
  Weeds = 11,
};

inline constexpr std::array<std::string_view, 12> kLandTypeNames = {
    "Clear", "Road", "Water", "Rock", "Wall", "Tiberium", "Beach", "Rough", "Ice", "Railroad", "Tunnel", "Weeds"};

// The name of the land type's rules section.
constexpr std::string_view name(LandType land) { return kLandTypeNames[static_cast<std::size_t>(land)]; }
// The land type a name gives, ASCII case ignored; nothing for any other name.
std::optional<LandType> land_type_from_name(std::string_view name);

constexpr std::uint8_t as_index(LandType land) { return static_cast<std::uint8_t>(land); }
// The land type of an index; nothing for 12 and above.
constexpr std::optional<LandType> land_type_from_index(std::uint8_t index) {
  if (index >= 12) return std::nullopt;
  return static_cast<LandType>(index);
}
// The land type of a terrain tile's terrain code; Clear for codes 16 and up.
LandType tmp_terrain_to_land_type(std::uint8_t code);

// A cost compared with the double nearest 0.01 in the x87.
util::native_x87::MaskedX87Ordering compare_speed_to_one_percent(NativeF32Bits cost);

struct SpeedCostProfile {
  std::optional<NativeF32Bits> foot;
  std::optional<NativeF32Bits> track;
  std::optional<NativeF32Bits> wheel;
  std::optional<NativeF32Bits> float_;
  std::optional<NativeF32Bits> amphibious;
  std::optional<NativeF32Bits> float_beach;
  std::optional<NativeF32Bits> hover;
  std::optional<NativeF32Bits> winged;

  static constexpr std::string_view kSavedName = "SpeedCostProfile";
  template <class V>
  void fields(V& v) {
    v.field("foot", foot);
    v.field("track", track);
    v.field("wheel", wheel);
    v.field("float", float_);
    v.field("amphibious", amphibious);
    v.field("float_beach", float_beach);
    v.field("hover", hover);
    v.field("winged", winged);
  }
  friend bool operator==(const SpeedCostProfile&, const SpeedCostProfile&) = default;

  bool all_present() const { return foot && track && wheel && float_ && amphibious && float_beach && hover && winged; }

  // The field of the speed type's name; nothing for the invalid speed type.
  std::optional<NativeF32Bits> cost_for_speed_type(locomotor_type::SpeedType speed_type) const;
  // The speed type's cost (1.0 when absent) widened to a double, and exactly
  // 1.0 for a cost above 1; a NaN is passed on.
  NativeF64Bits native_speed_multiplier_for(locomotor_type::SpeedType speed_type) const;

  // Per field in declared order: the presence tag as a machine word (0 or
  // 1), then the present value's bits.
  template <class H>
  void hash_state(H& h) const {
    for (const std::optional<NativeF32Bits>* cost :
         {&foot, &track, &wheel, &float_, &amphibious, &float_beach, &hover, &winged}) {
      h.write_isize(cost->has_value() ? 1 : 0);
      if (*cost) h.write_u32((*cost)->bits());
    }
  }

  // "SpeedCostProfile { foot: Some(3F800000), track: None, ... }", the bits
  // in hexadecimal.
  std::string debug() const;
};

struct LandTypeSemantics {
  bool buildable = false;
  bool ground_blocked = false;
  SpeedCostProfile speed_costs;

  static constexpr std::string_view kSavedName = "LandTypeSemantics";
  template <class V>
  void fields(V& v) {
    v.field("buildable", buildable);
    v.field("ground_blocked", ground_blocked);
    v.field("speed_costs", speed_costs);
  }
  friend bool operator==(const LandTypeSemantics&, const LandTypeSemantics&) = default;

  // Every cost 0.0, not buildable, ground-blocked as the land type is.
  static LandTypeSemantics zero(LandType land);

  std::optional<NativeF32Bits> cost_for_speed_type(locomotor_type::SpeedType speed_type) const {
    return speed_costs.cost_for_speed_type(speed_type);
  }

  template <class H>
  void hash_state(H& h) const {
    h.write_u8(buildable ? 1 : 0);
    h.write_u8(ground_blocked ? 1 : 0);
    speed_costs.hash_state(h);
  }

  std::string debug() const;
};

inline constexpr std::size_t kLandTypeCount = 12;

// Rows 2, 3 and 4 (water, rock, wall) are the ground-blocked ones.
constexpr bool ground_blocked_row(std::size_t row) { return row >= 2 && row <= 4; }

inline LandTypeSemantics LandTypeSemantics::zero(LandType land) {
  const NativeF32Bits zero;
  return LandTypeSemantics{false, ground_blocked_row(as_index(land)),
                           SpeedCostProfile{zero, zero, zero, zero, zero, zero, zero, zero}};
}

struct TerrainRules {
  // Every row not buildable with all eight costs present at 0.0; the
  // ground-blocked rows marked.
  std::array<LandTypeSemantics, kLandTypeCount> rows = cold_rows();

  static constexpr std::string_view kSavedName = "TerrainRules";
  template <class V>
  void fields(V& v) {
    v.field("rows", rows);
  }
  friend bool operator==(const TerrainRules&, const TerrainRules&) = default;

  const LandTypeSemantics& row(LandType land) const { return rows[static_cast<std::size_t>(land)]; }
  // The row of a raw index; nothing for 12 and above.
  const LandTypeSemantics* semantics_for_land_type(std::uint8_t index) const {
    return index < kLandTypeCount ? &rows[index] : nullptr;
  }

  // The default table with one pass of `ini` applied.
  static TerrainRules from_ini(const ini_parser::IniFile& ini);
  // Replaces the row of every land type whose section the pass holds: the
  // seven costs read with the default 1.0, clamped to at most 1.0 (NaN and
  // infinities of the wrong sign giving 0.0), stored as chopped singles;
  // winged always 1.0; Buildable with the default false.
  void apply_pass(const ini_parser::IniFile& pass);

  // The row count, then the rows in order.
  template <class H>
  void hash_state(H& h) const {
    h.write_usize(kLandTypeCount);
    for (const LandTypeSemantics& row : rows) row.hash_state(h);
  }

  std::string debug() const;

  // The derived ground blocking is set exactly on rows 2 to 4 and every row
  // has all eight costs.
  static bool valid_saved_state(const TerrainRules& rules) {
    for (std::size_t i = 0; i < kLandTypeCount; ++i) {
      const LandTypeSemantics& row = rules.rows[i];
      if (row.ground_blocked != ground_blocked_row(i) || !row.speed_costs.all_present()) return false;
    }
    return true;
  }

 private:
  static std::array<LandTypeSemantics, kLandTypeCount> cold_rows() {
    std::array<LandTypeSemantics, kLandTypeCount> rows{};
    for (std::size_t i = 0; i < kLandTypeCount; ++i) rows[i] = LandTypeSemantics::zero(static_cast<LandType>(i));
    return rows;
  }
};

// The speed costs of the twelve land types in number order, as the resolved
// terrain grid takes them; without terrain rules every profile is empty.
std::array<SpeedCostProfile, kLandTypeCount> land_speed_cost_profiles(const TerrainRules* rules);

}  // namespace rules::terrain_rules
