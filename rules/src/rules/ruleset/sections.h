#pragma once

// Records of the general rules sections that the registry keeps.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rules::ruleset::sections {

// "DetailMinFrameRateNormal", "DetailMinFrameRateMovie", "DetailBufferZoneWidth".
struct DetailRules {
  std::int32_t min_frame_rate_normal = 0;
  std::int32_t min_frame_rate_movie = 0;
  std::int32_t buffer_zone_width = 0;

  static constexpr std::string_view kSavedName = "DetailRules";
  template <class V>
  void fields(V& v) {
    v.field("min_frame_rate_normal", min_frame_rate_normal);
    v.field("min_frame_rate_movie", min_frame_rate_movie);
    v.field("buffer_zone_width", buffer_zone_width);
  }
  friend bool operator==(const DetailRules&, const DetailRules&) = default;
};

// One difficulty row; the multipliers are plain doubles.
struct DifficultyRules {
  double firepower = 1.0;
  double ground_speed = 1.0;
  double air_speed = 1.0;
  double armor = 1.0;
  double rof = 1.0;
  double cost = 1.0;
  double build_time = 1.0;
  double repair_delay = 1.0;
  double build_delay = 1.0;
  bool destroy_walls = false;

  static constexpr std::string_view kSavedName = "DifficultyRules";
  template <class V>
  void fields(V& v) {
    v.field("firepower", firepower);
    v.field("ground_speed", ground_speed);
    v.field("air_speed", air_speed);
    v.field("armor", armor);
    v.field("rof", rof);
    v.field("cost", cost);
    v.field("build_time", build_time);
    v.field("repair_delay", repair_delay);
    v.field("build_delay", build_delay);
    v.field("destroy_walls", destroy_walls);
  }
  friend bool operator==(const DifficultyRules&, const DifficultyRules&) = default;
};

struct PrismSupportRules {
  std::int32_t modifier = 0;
  std::int32_t npatch_modifier = 0;
  std::int32_t max = 0;
  std::int32_t delay = 0;
  std::int32_t duration = 0;

  static constexpr std::string_view kSavedName = "PrismSupportRules";
  template <class V>
  void fields(V& v) {
    v.field("modifier", modifier);
    v.field("npatch_modifier", npatch_modifier);
    v.field("max", max);
    v.field("delay", delay);
    v.field("duration", duration);
  }
  friend bool operator==(const PrismSupportRules&, const PrismSupportRules&) = default;
};

struct GeneralBuildingTypes {
  std::optional<std::string> ash_gate_one;
  std::optional<std::string> ash_gate_two;
  std::optional<std::string> elm_gate_one;
  std::optional<std::string> elm_gate_two;
  std::optional<std::string> wall_tower;
  std::optional<std::string> ash_power_plant;
  std::optional<std::string> elm_regular_power;
  std::optional<std::string> elm_advanced_power;
  std::optional<std::string> third_power_plant;
  std::vector<std::optional<std::string>> side_gate_one;
  std::vector<std::optional<std::string>> side_gate_two;
  std::vector<std::uint8_t> overlay_walls;
  std::optional<std::uint32_t> playable_countries;

  static constexpr std::string_view kSavedName = "GeneralBuildingTypes";
  template <class V>
  void fields(V& v) {
    v.field("ash_gate_one", ash_gate_one);
    v.field("ash_gate_two", ash_gate_two);
    v.field("elm_gate_one", elm_gate_one);
    v.field("elm_gate_two", elm_gate_two);
    v.field("wall_tower", wall_tower);
    v.field("ash_power_plant", ash_power_plant);
    v.field("elm_regular_power", elm_regular_power);
    v.field("elm_advanced_power", elm_advanced_power);
    v.field("third_power_plant", third_power_plant);
    v.field("side_gate_one", side_gate_one);
    v.field("side_gate_two", side_gate_two);
    v.field("overlay_walls", overlay_walls);
    v.field("playable_countries", playable_countries);
  }
  friend bool operator==(const GeneralBuildingTypes&, const GeneralBuildingTypes&) = default;
};

}  // namespace rules::ruleset::sections
