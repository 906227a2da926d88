/*
 * Defines the mission numbers and the conversions between them and the two kinds of names. Numbers
 * from stored data enter through from_id or is_mission, section and map texts through
 * from_map_name, and name gives the text back. The text names are indexed by the value plus one,
 * the map names and the control entries by the value itself, so the enum and both tables have to
 * keep the same order. The save form at the end is built from the same text names.
 */
#pragma once

// Mission types: what an object is currently doing. None is -1 and the 32
// missions carry the mission numbers 0 to 31; the saved index is the value
// plus one. The name of each value is its text form, its saved variant name
// and its JSON form.

#include <array>
#include <cstdint>
#include <string_view>

#include "rules/ini_parser.h"
#include "util/ascii.h"
#include "util/save_codec/forms.h"

namespace rules::mission_data {

// The values double as array positions and as stored numbers, so a mission inserted in the middle
// renumbers those after it, and both name tables need the new entry at the matching place. The
// signed base type is what lets None be -1.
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

// The 32 missions plus None. An array of this size with too many names does not compile, but one
// with too few does, and is filled up with empty names at its end.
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
  // The range test keeps out numbers that have no enumerator: 31 gives SpyplaneOverfly, 32 gives
  // None, and 200 would otherwise be cast to -56.
  return id <= 31 ? static_cast<MissionType>(static_cast<std::int8_t>(id)) : MissionType::None;
}

// The names maps and the rules use, by mission number 0 to 31.
inline constexpr std::array<std::string_view, 32> kMissionMapNames = {"Sleep",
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
                                                                      "Area Guard",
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
                                                                      "Paradrop Approach",
                                                                      "Paradrop Overfly",
                                                                      "Wait",
                                                                      "Attack Move",
                                                                      "Spyplane Approach",
                                                                      "Spyplane Overfly"};

// The mission whose map name the trimmed text is, ASCII case ignored, tried
// in mission order; None for an empty or unknown text.
constexpr MissionType from_map_name(std::string_view text) {
  // Spaces are trimmed at the ends but count inside the name: " area guard " gives AreaGuard,
  // while "AreaGuard" without the space matches no map name and gives None. Likewise "Wait" gives
  // Deliberate, and the text "Deliberate" gives None.
  const std::string_view name = util::ascii::trim(text);
  if (name.empty()) return MissionType::None;
  for (std::size_t i = 0; i < kMissionMapNames.size(); ++i) {
    // The position is at most 31, so the narrowing loses nothing and from_id does not fall back to
    // None.
    if (util::ascii::equals_ignore_case(name, kMissionMapNames[i])) return from_id(static_cast<std::uint8_t>(i));
  }
  return MissionType::None;
}

// Whether a stored mission number (-1 for none) is the mission.
constexpr bool is_mission(std::int32_t id, MissionType mission) {
  // The range is tested before the narrowing, since 256 would wrap to 0 and pass for Sleep. A
  // stored -1 gives false even when asked about None, so this cannot be used to test for having no
  // mission.
  return id >= 0 && id <= 31 && from_id(static_cast<std::uint8_t>(id)) == mission;
}

// The text form.
constexpr std::string_view name(MissionType mission) {
  // Adding one moves None to position 0 and Attack, which is 1, to position 2. The sum is done in
  // 32 bits, and a value cast from outside the enum fails the range test below and reads as "None"
  // instead of indexing past the table.
  const auto index = static_cast<std::int32_t>(mission) + 1;
  return index >= 0 && index < static_cast<std::int32_t>(kMissionTypeCount)
             ? kMissionNames[static_cast<std::size_t>(index)]
             : std::string_view("None");
}

// How one mission is run: its re-evaluation rates in frames and its flags.
struct MissionControlEntry {
  // 14 frames is what the default rate of 0.016 comes to in from_ini, so a default entry equals
  // that of a mission without a section. from_ini sets the two rates by position, which is why
  // they have to stay the first members.
  std::int32_t rate = 14;
  // After from_ini this equals the rate unless the section gives an AARate other than zero.
  std::int32_t aa_rate = 14;
  // from_ini passes the flags' current values as the fallbacks of its reads, so these initial
  // values are also what a section gets for a key it leaves out. Changing one here changes the
  // parsed rules.
  bool no_threat = false;
  bool zombie = false;
  bool recruitable = true;
  bool paralyzed = false;
  bool retaliate = true;
  bool scatter = true;
  friend bool operator==(const MissionControlEntry&, const MissionControlEntry&) = default;
};

// The entries of the 32 missions, by mission number.
struct MissionControl {
  // Indexed by the mission number itself, without the plus one of the text names: Sleep is entry 0
  // and None has no entry. A default table equals the one from_ini gives for rules that have none
  // of the mission sections.
  std::array<MissionControlEntry, 32> entries{};

  // Each mission's section, named by its map name, over the defaults.
  static MissionControl from_ini(const ini_parser::IniFile& rules);
  // The entry of a mission other than None.
  const MissionControlEntry& entry(MissionType mission) const;
  friend bool operator==(const MissionControl&, const MissionControl&) = default;
};

}  // namespace rules::mission_data

// Gives the save codec two parallel arrays: the name at a position belongs to the value at the
// same position. The values are spelled out because the enum starts at -1, so a position is not
// the value itself.
template <>
struct util::save_codec::EnumForm<rules::mission_data::MissionType> {
  static constexpr std::string_view kName = "MissionType";
  // The same table that name reads, so renaming a mission there also renames it in saved data.
  static constexpr std::array<std::string_view, rules::mission_data::kMissionTypeCount> kVariants =
      rules::mission_data::kMissionNames;
  static constexpr std::array<rules::mission_data::MissionType, rules::mission_data::kMissionTypeCount> kValues = [] {
    std::array<rules::mission_data::MissionType, rules::mission_data::kMissionTypeCount> values{};
    for (std::size_t i = 0; i < values.size(); ++i) {
      // Position 0 gives None, 1 gives Sleep and 32 gives SpyplaneOverfly. The position is made an
      // int first because it is unsigned, and 0 minus 1 would wrap.
      values[i] = static_cast<rules::mission_data::MissionType>(static_cast<std::int8_t>(static_cast<int>(i) - 1));
    }
    return values;
  }();
};
