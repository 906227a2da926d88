#include "rules/terrain_rules.h"

#include <fmt/format.h>

#include "util/ascii.h"

namespace rules::terrain_rules {

std::optional<LandType> land_type_from_name(std::string_view name) {
  for (std::size_t i = 0; i < kLandTypeNames.size(); ++i) {
    if (util::ascii::equals_ignore_case(name, kLandTypeNames[i])) return static_cast<LandType>(i);
  }
  return std::nullopt;
}

std::optional<NativeF32Bits> SpeedCostProfile::cost_for_speed_type(locomotor_type::SpeedType speed_type) const {
  using S = locomotor_type::SpeedType;
  switch (speed_type) {
    case S::Foot:
      return foot;
    case S::Track:
      return track;
    case S::Wheel:
      return wheel;
    case S::Hover:
      return hover;
    case S::Winged:
      return winged;
    case S::Float:
      return float_;
    case S::Amphibious:
      return amphibious;
    case S::FloatBeach:
      return float_beach;
    default:
      return std::nullopt;
  }
}

namespace {

std::string cost_text(const std::optional<NativeF32Bits>& cost) {
  return cost ? fmt::format("Some({:08X})", cost->bits()) : std::string("None");
}

}  // namespace

std::string SpeedCostProfile::debug() const {
  return fmt::format(
      "SpeedCostProfile {{ foot: {}, track: {}, wheel: {}, float: {}, amphibious: {}, float_beach: {}, hover: {}, "
      "winged: {} }}",
      cost_text(foot), cost_text(track), cost_text(wheel), cost_text(float_), cost_text(amphibious),
      cost_text(float_beach), cost_text(hover), cost_text(winged));
}

std::string LandTypeSemantics::debug() const {
  return fmt::format("LandTypeSemantics {{ buildable: {}, ground_blocked: {}, speed_costs: {} }}", buildable,
                     ground_blocked, speed_costs.debug());
}

std::string TerrainRules::debug() const {
  std::string text = "TerrainRules { rows: [";
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (i != 0) text += ", ";
    text += rows[i].debug();
  }
  text += "] }";
  return text;
}

std::array<SpeedCostProfile, kLandTypeCount> land_speed_cost_profiles(const TerrainRules* rules) {
  std::array<SpeedCostProfile, kLandTypeCount> profiles{};
  if (rules == nullptr) return profiles;
  for (std::size_t i = 0; i < kLandTypeCount; ++i) profiles[i] = rules->rows[i].speed_costs;
  return profiles;
}

}  // namespace rules::terrain_rules
