#pragma once

// A map's houses: the [Houses] roster with each house's own section, the
// alliance map and colour map a match starts with, and the alliance
// predicate the simulation, the computer player and the interface ask.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "rules/color_scheme.h"

namespace rules::ini_parser {
class IniFile;
}  // namespace rules::ini_parser

namespace map::houses {

// A position in the colour-scheme list.
using HouseColorIndex = std::uint8_t;

// The base nodes read per house at most.
inline constexpr std::int32_t kMaxBaseNodes = 1024;

// What the roster asks of the rules in force. Answers depend only on the
// rules, never on earlier calls.
class HouseRosterRules {
 public:
  virtual ~HouseRosterRules() = default;
  // None for "<random>" in any case or an unknown name; for no name, the
  // first country (none without countries).
  virtual std::optional<std::string> scenario_country_name(std::optional<std::string_view> country) const = 0;
  // The country's colour-scheme code (position code / 2), 0 for no country.
  virtual std::int32_t country_color_scheme(std::string_view country) const = 0;
  virtual std::optional<std::int32_t> building_type_index(std::string_view name) const = 0;
};

struct ScenarioBasePlanNode {
  // A building type index, the number written after "-", or -1.
  std::int32_t type_or_control = -1;
  std::uint32_t packed_cell = 0;  // Y in the high 16 bits, X in the low 16
  bool filled = false;            // set by the base planner during a match
  std::int32_t retry_count = 0;   // counted by the base planner

  friend bool operator==(const ScenarioBasePlanNode&, const ScenarioBasePlanNode&) = default;

  static constexpr std::string_view kSavedName = "ScenarioBasePlanNode";
  template <class V>
  void fields(V& v) {
    v.field("type_or_control", type_or_control);
    v.field("packed_cell", packed_cell);
    v.field("filled", filled);
    v.field("retry_count", retry_count);
  }
};

struct ScenarioBasePlanDefinition {
  std::int32_t percent_built = 0;
  std::vector<ScenarioBasePlanNode> nodes;  // at most kMaxBaseNodes

  friend bool operator==(const ScenarioBasePlanDefinition&, const ScenarioBasePlanDefinition&) = default;

  static constexpr std::string_view kSavedName = "ScenarioBasePlanDefinition";
  template <class V>
  void fields(V& v) {
    v.field("percent_built", percent_built);
    v.field("nodes", nodes);
  }
};

// The six values of a house's scenario start.
struct HouseScenarioValues {
  std::int32_t tech_level = 0;
  std::int32_t credits = 0;
  std::int32_t edge = -1;
  std::int32_t ratio_team_aircraft = 75;
  std::int32_t ratio_team_infantry = 75;
  std::int32_t ratio_team_units = 75;

  friend bool operator==(const HouseScenarioValues&, const HouseScenarioValues&) = default;
};

// The colour index of a house as its saved newtype "HouseColorIndex" (one
// byte), wherever a record saves one.
struct SavedHouseColor {
  HouseColorIndex value = 0;
  friend bool operator==(const SavedHouseColor&, const SavedHouseColor&) = default;
};

struct HouseDefinition {
  std::string name;  // at most 19 characters; also its own section's name
  HouseColorIndex color = 0;
  std::optional<std::string> country;
  std::optional<std::string> side;
  std::optional<bool> player_control;
  std::int32_t iq = 0;
  std::optional<std::string> ui_name;
  // Bit (i mod 32) for the house at roster index i; bit 31 also for a name
  // that matches no house.
  std::uint32_t allies = 0;
  ScenarioBasePlanDefinition base_plan;

  // The IQ when it is within the limit, else 1.
  std::int32_t scenario_current_iq(std::int32_t limit) const;
  // From the house's own section (empty when missing).
  HouseScenarioValues read_scenario_parameters(const rules::ini_parser::IniFile& ini,
                                               std::int32_t default_tech_level) const;

  friend bool operator==(const HouseDefinition&, const HouseDefinition&) = default;

  static constexpr std::string_view kSavedName = "HouseDefinition";
  template <class V>
  void fields(V& v) {
    v.field("name", name);
    SavedHouseColor saved_color{color};
    v.field("color", saved_color);
    // Only a reader changes it; a writer's record is left untouched.
    if (saved_color.value != color) color = saved_color.value;
    v.field("country", country);
    v.field("side", side);
    v.field("player_control", player_control);
    v.field("iq", iq);
    v.field("ui_name", ui_name);
    v.field("allies", allies);
    v.field("base_plan", base_plan);
  }
};

// Normalised names: trimmed of white space, ASCII letters upper-cased.
using AllySet = std::set<std::string, std::less<>>;
// Ordered by bytes; every house has an entry. Directed: B is in A's set
// only when A lists B.
using AllianceMap = std::map<std::string, AllySet, std::less<>>;
// Keyed by the name exactly as in the roster.
using ColorMap = std::unordered_map<std::string, HouseColorIndex>;

struct HouseRoster {
  std::vector<HouseDefinition> houses;  // a house's position is its index

  AllianceMap alliance_map() const;
  ColorMap color_map() const;

  friend bool operator==(const HouseRoster&, const HouseRoster&) = default;

  static constexpr std::string_view kSavedName = "HouseRoster";
  template <class V>
  void fields(V& v) {
    v.field("houses", houses);
  }
};

// Never fails; `rules` may be null.
HouseRoster parse_house_roster(const rules::ini_parser::IniFile& ini,
                               std::span<const rules::color_scheme::ColorSchemeEntry> schemes,
                               const HouseRosterRules* rules);

std::string normalize_house_name(std::string_view name);

// One house tested against many: the name as passed and its ally set.
class AllyTest {
 public:
  AllyTest(std::string_view name, const AllySet* allies) : name_(name), allies_(allies) {}
  // Whether `other` counts as allied with the house.
  bool operator()(std::string_view other) const;

 private:
  std::string_view name_;
  const AllySet* allies_;
};

// The test borrows the name and the map.
AllyTest ally_test(const AllianceMap& alliances, std::string_view name);

// Whether b counts as allied with a: names equal ignoring ASCII case, or b
// in a's ally set.
bool is_allied_with(const AllianceMap& alliances, std::string_view a, std::string_view b);

}  // namespace map::houses

namespace util::save_codec {
template <class T>
struct NewtypeForm;
}  // namespace util::save_codec

template <>
struct util::save_codec::NewtypeForm<map::houses::SavedHouseColor> {
  static constexpr std::string_view kName = "HouseColorIndex";
  using Inner = std::uint8_t;
  static Inner get(const map::houses::SavedHouseColor& v) { return v.value; }
  static void set(map::houses::SavedHouseColor& v, Inner inner) { v.value = inner; }
};
