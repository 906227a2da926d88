#pragma once

// Mission types: what an object is currently doing. None is -1 and the 32
// missions carry the mission numbers 0 to 31; the saved index is the value
// plus one. The name of each value is its text form, its saved variant name
// and its JSON form.

#include <array>
#include <cstdint>
#include <string_view>

#include "util/save_codec/forms.h"

namespace rules::mission_data {

enum class MissionType : std::int8_t {
  None = -1,
  Sleep = 0,
  Attack,
  Move,
  QMove,
  Retreat,
  Guard,
  Sticky,
  Enter,
  Capture,
  Eaten,
  Harvest,
  AreaGuard,
  Return,
  Stop,
  Ambush,
  Hunt,
  Unload,
  Sabotage,
  Construction,
  Selling,
  Repair,
  Rescue,
  Missile,
  Harmless,
  Open,
  Patrol,
  ParadropApproach,
  ParadropOverfly,
  Deliberate,
  AttackMove,
  SpyplaneApproach,
  SpyplaneOverfly,
};

inline constexpr std::size_t kMissionTypeCount = 33;

// In saved-index order (None first).
inline constexpr std::array<std::string_view, kMissionTypeCount> kMissionNames = {"None",
                                                                                  "Sleep",
                                                                                  "Attack",
                                                                                  "Move",
                                                                                  "QMove",
                                                                                  "Retreat",
                                                                                  "Guard",
                                                                                  "Sticky",
                                                                                  "Enter",
                                                                                  "Capture",
                                                                                  "Eaten",
                                                                                  "Harvest",
                                                                                  "AreaGuard",
                                                                                  "Return",
                                                                                  "Stop",
                                                                                  "Ambush",
                                                                                  "Hunt",
                                                                                  "Unload",
                                                                                  "Sabotage",
                                                                                  "Construction",
                                                                                  "Selling",
                                                                                  "Repair",
                                                                                  "Rescue",
                                                                                  "Missile",
                                                                                  "Harmless",
                                                                                  "Open",
                                                                                  "Patrol",
                                                                                  "ParadropApproach",
                                                                                  "ParadropOverfly",
                                                                                  "Deliberate",
                                                                                  "AttackMove",
                                                                                  "SpyplaneApproach",
                                                                                  "SpyplaneOverfly"};

// The mission of a mission number: 0 to 31 give that mission, any other
// number None.
constexpr MissionType from_id(std::uint8_t id) {
  return id <= 31 ? static_cast<MissionType>(static_cast<std::int8_t>(id)) : MissionType::None;
}

// Whether a stored mission number (-1 for none) is the mission.
constexpr bool is_mission(std::int32_t id, MissionType mission) {
  return id >= 0 && id <= 31 && from_id(static_cast<std::uint8_t>(id)) == mission;
}

// The text form.
constexpr std::string_view name(MissionType mission) {
  const auto index = static_cast<std::int32_t>(mission) + 1;
  return index >= 0 && index < static_cast<std::int32_t>(kMissionTypeCount)
             ? kMissionNames[static_cast<std::size_t>(index)]
             : std::string_view("None");
}

}  // namespace rules::mission_data

template <>
struct util::save_codec::EnumForm<rules::mission_data::MissionType> {
  static constexpr std::string_view kName = "MissionType";
  static constexpr std::array<std::string_view, rules::mission_data::kMissionTypeCount> kVariants =
      rules::mission_data::kMissionNames;
  static constexpr std::array<rules::mission_data::MissionType, rules::mission_data::kMissionTypeCount> kValues = [] {
    std::array<rules::mission_data::MissionType, rules::mission_data::kMissionTypeCount> values{};
    for (std::size_t i = 0; i < values.size(); ++i) {
      values[i] = static_cast<rules::mission_data::MissionType>(static_cast<std::int8_t>(static_cast<int>(i) - 1));
    }
    return values;
  }();
};
