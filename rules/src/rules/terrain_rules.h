#pragma once

// The land characteristics of a match, one row per land type.

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

#include "util/native_x87.h"

namespace rules::terrain_rules {

using util::native_x87::NativeF32Bits;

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
};

inline constexpr std::size_t kLandTypeCount = 12;

// Rows 2, 3 and 4 (water, rock, wall) are the ground-blocked ones.
constexpr bool ground_blocked_row(std::size_t row) { return row >= 2 && row <= 4; }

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
    const NativeF32Bits zero;
    for (std::size_t i = 0; i < kLandTypeCount; ++i) {
      rows[i].ground_blocked = ground_blocked_row(i);
      rows[i].speed_costs = SpeedCostProfile{zero, zero, zero, zero, zero, zero, zero, zero};
    }
    return rows;
  }
};

}  // namespace rules::terrain_rules
