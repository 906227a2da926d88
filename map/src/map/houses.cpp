/*
 * Builds the roster of houses a map defines and answers who is allied with whom.
 * parse_house_roster makes two passes: the first creates the houses, the second turns ally names
 * into bits, which needs the complete roster because a house may name a later one. alliance_map
 * expands the bits into sets of normalized names, and ally_test and is_allied_with query those. A
 * bit number is a roster position modulo 32, so the roster must not be reordered between parsing
 * and alliance_map.
 */
#include "map/houses.h"

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "rules/ini_parser/file.h"
#include "rules/ini_value.h"
#include "rules/onyx_switch.h"
#include "util/ascii.h"
#include "util/log.h"
#include "util/native_string.h"
#include "util/utf8.h"

namespace map::houses {

namespace {

using rules::ini_parser::IniFile;
using rules::ini_parser::IniSection;

constexpr std::string_view kLogTarget = "tilmark_map::map::houses";
// Halved, this gives position 2, the same as kFallbackColorPosition.
constexpr std::int32_t kNoRulesColorCode = 5;
constexpr std::size_t kFallbackColorPosition = 2;

std::optional<std::string> name_of(const IniSection& section, std::string_view key, std::size_t buffer) {
  const auto name = section.read_name(key, buffer);
  if (!name) return std::nullopt;
  return std::string(*name);
}

// Ignores case, and the first of several equal names wins.
std::optional<std::size_t> scheme_position(std::span<const rules::color_scheme::ColorSchemeEntry> schemes,
                                           std::string_view name) {
  for (std::size_t p = 0; p < schemes.size(); ++p) {
    if (util::ascii::equals_ignore_case(schemes[p].name, name)) return p;
  }
  return std::nullopt;
}

// A color code halved gives the default position, and the Color text is then searched among the
// scheme names. If the text matches none, the default position is used, and without one the
// fallback: code 7 gives position 3, but with only three schemes the result is 2.
HouseColorIndex read_color(const IniSection& section, const std::optional<std::string>& country,
                           std::span<const rules::color_scheme::ColorSchemeEntry> schemes,
                           const HouseRosterRules* rules) {
  std::int32_t code = kNoRulesColorCode;
  if (rules != nullptr) {
    const auto resolved =
        rules->scenario_country_name(country ? std::optional<std::string_view>(*country) : std::nullopt);
    // With rules but no resolved country the code is 0, so the default is the first scheme, not
    // the one used without rules.
    code = resolved ? rules->country_color_scheme(*resolved) : 0;
  }
  std::optional<std::size_t> default_position;
  // The sign is tested before halving because division truncates toward zero: -1 / 2 is 0 and
  // would pass as the first scheme.
  if (code >= 0 && static_cast<std::size_t>(code / 2) < schemes.size()) {
    default_position = static_cast<std::size_t>(code / 2);
  }
  const std::string_view default_name = default_position ? std::string_view(schemes[*default_position].name) : "";
  const std::string text = section.read_string("Color", default_name, 32);
  const std::size_t position =
      scheme_position(schemes, text).value_or(default_position.value_or(kFallbackColorPosition));
  return static_cast<HouseColorIndex>(position);
}

ScenarioBasePlanNode read_node(const IniSection& section, std::int32_t k, const HouseRosterRules* rules) {
  ScenarioBasePlanNode node;
  // Keys have three digits with leading zeros: 000, 001, 012. A missing line still returns a
  // default node, which read_base_plan keeps, so a node's index in the plan matches its key.
  const auto value = section.read_name(fmt::format("{:03}", k), 128);
  if (!value) return node;
  auto tokens = rules::ini_value::strtok(*value, ",");
  const auto building = tokens.next();
  const auto x = tokens.next();
  const auto y = tokens.next();
  if (building) {
    // A leading minus marks a number that is stored as it stands; other text is looked up as a
    // building name, with -1 for an unknown one. Without rules a name leaves the field at its
    // default. The first token exists here, so the value is not empty and front() is valid.
    if (value->front() == '-') {
      node.type_or_control = rules::ini_value::crt_atoi(*building);
    } else if (rules != nullptr) {
      node.type_or_control = rules->building_type_index(*building).value_or(-1);
    }
  }
  const auto x_value = static_cast<std::uint32_t>(x ? rules::ini_value::crt_atoi(*x) : 0);
  const auto y_value = static_cast<std::uint32_t>(y ? rules::ini_value::crt_atoi(*y) : 0);
  // Y goes in the high half and X in the low half: X 10 and Y 20 give 1310730. The mask keeps a
  // negative X from overwriting the bits of Y.
  node.packed_cell = (y_value << 16) | (x_value & 0xFFFFu);
  return node;
}

ScenarioBasePlanDefinition read_base_plan(const IniSection& section, const HouseRosterRules* rules) {
  ScenarioBasePlanDefinition plan;
  plan.percent_built = section.read_int("PercentBuilt", 0);
  const std::int32_t count = section.read_int("NodeCount", 0);
  if (count > kMaxBaseNodes) {
    util::log::warn(kLogTarget, "[{}] NodeCount={} asks for more base nodes than the {} read", section.name(), count,
                    kMaxBaseNodes);
  }
  // Never more nodes than the section has lines, so a crafted count costs
  // no more than the text that carries it.
  const auto lines = static_cast<std::int64_t>(section.entry_count());
  // A negative NodeCount makes the minimum negative, and the loop below reads nothing.
  const auto read = static_cast<std::int32_t>(std::min<std::int64_t>({count, kMaxBaseNodes, lines}));
  for (std::int32_t k = 0; k < read; ++k) plan.nodes.push_back(read_node(section, k, rules));
  return plan;
}

// The name trimmed of white space (any character that counts as such).
std::string_view trim_white(std::string_view name) { return util::utf8::trim(name); }

}  // namespace

// A value above the limit drops to 1, not to the limit: with limit 5, 5 stays 5 and 6 becomes 1.
std::int32_t HouseDefinition::scenario_current_iq(std::int32_t limit) const { return iq <= limit ? iq : 1; }

HouseScenarioValues HouseDefinition::read_scenario_parameters(const IniFile& ini,
                                                              std::int32_t default_tech_level) const {
  // A house without its own section reads from the empty one and so gets the defaults below.
  const IniSection& section = ini.section_or_empty(name);
  return HouseScenarioValues{
      .tech_level = section.read_int("TechLevel", default_tech_level),
      .credits = section.read_int("Credits", 0),
      .edge = section.read_edge("Edge", -1),
      .ratio_team_aircraft = section.read_int("RatioTeamAircraft", 75),
      .ratio_team_infantry = section.read_int("RatioTeamInfantry", 75),
      .ratio_team_units = section.read_int("RatioTeamUnits", 75),
  };
}

AllianceMap HouseRoster::alliance_map() const {
  AllianceMap alliances;
  std::vector<std::string> normalized;
  normalized.reserve(houses.size());
  // The roster indexes of each ally bit, so the work follows what is inserted.
  std::array<std::vector<std::size_t>, 32> by_bit;
  // This loop must finish before the next one: it creates a set for every house, even one without
  // allies, and fills the bit table. Bit 3 stands for roster positions 3, 35, 67 and so on.
  for (std::size_t j = 0; j < houses.size(); ++j) {
    normalized.push_back(normalize_house_name(houses[j].name));
    alliances.try_emplace(normalized.back());
    by_bit[j % 32].push_back(j);
  }
  for (std::size_t i = 0; i < houses.size(); ++i) {
    if (houses[i].allies == 0) continue;
    // The lookup cannot fail, since the loop above inserted every normalized name.
    AllySet& set = alliances.find(normalized[i])->second;
    for (std::uint32_t bit = 0; bit < 32; ++bit) {
      if ((houses[i].allies >> bit & 1u) == 0) continue;
      for (std::size_t j : by_bit[bit]) {
        // A house may have its own bit set, so its own position is left out; AllyTest handles the
        // same name by itself.
        if (j != i) set.insert(normalized[j]);
      }
    }
  }
  return alliances;
}

// Keys are the names as written, not normalized as in alliance_map.
ColorMap HouseRoster::color_map() const {
  ColorMap colors;
  for (const HouseDefinition& house : houses) colors.try_emplace(house.name, house.color);
  return colors;
}

HouseRoster parse_house_roster(const IniFile& ini, std::span<const rules::color_scheme::ColorSchemeEntry> schemes,
                               const HouseRosterRules* rules) {
  HouseRoster roster;
  const IniSection* listing = ini.section("Houses");
  if (listing == nullptr) {
    util::log::info(kLogTarget, "No [Houses] section in map \xE2\x80\x94 all entities use default Gold color");
    return roster;
  }
  std::set<std::string, std::less<>> seen;  // accepted names, upper-cased
  for (std::string_view key : listing->keys()) {
    const auto value = listing->read_name(key, 20);
    if (!value) continue;
    // Names that differ only in ASCII case count as repeats. A skipped line takes no roster
    // position, so it does not shift the ally bits of later houses.
    if (!seen.insert(util::ascii::uppercase(*value)).second) {
      util::log::warn(kLogTarget, "[Houses] {}={} repeats an earlier House; skipped", key, *value);
      continue;
    }
    HouseDefinition house;
    house.name = std::string(*value);
    const IniSection* own = ini.section(house.name);
    // The empty section lets a listed house without its own section go through the same reads and
    // still join the roster.
    const IniSection& section = own != nullptr ? *own : IniSection::empty();
    house.country = name_of(section, "Country", 128);
    house.color = read_color(section, house.country, schemes, rules);
    house.side = name_of(section, "Side", 128);
    house.player_control = section.read_bool_value("PlayerControl");
    house.iq = section.read_int("IQ", 0);
    house.ui_name = name_of(section, "UIName", 32);
    if (own != nullptr) house.base_plan = read_base_plan(*own, rules);
    roster.houses.push_back(std::move(house));
  }
  // IniSection::read_houses_list's rule, with the roster indexed by name so
  // that a long roster costs no more than its text.
  std::map<std::string_view, std::uint32_t, std::less<>> first_index;
  // The keys are views into the names held by the roster, so no house may be added or removed
  // while the index is in use. Position 33 maps to bit 1.
  for (std::size_t i = 0; i < roster.houses.size(); ++i) {
    first_index.try_emplace(roster.houses[i].name, static_cast<std::uint32_t>(i % 32));
  }
  const std::size_t list_buffer = rules::onyx_switch::onyx_way() ? 2048 : 128;
  for (HouseDefinition& house : roster.houses) {
    const auto list = ini.section_or_empty(house.name).read_list("Allies", list_buffer);
    if (!list) continue;
    for (std::string_view ally : *list) {
      const auto found = first_index.find(ally);
      // A name not in the roster sets bit 31, the bit that position 31 also uses. This lookup
      // respects case, unlike the repeat check above.
      house.allies |= 1u << (found != first_index.end() ? found->second : 31u);
    }
  }
  util::log::info(kLogTarget, "HouseRoster: {} entries parsed from map", roster.houses.size());
  return roster;
}

// Makes the keys of an AllianceMap. The lookups below trim and upper-case in the same way and must
// change together with this.
std::string normalize_house_name(std::string_view name) { return util::ascii::uppercase(trim_white(name)); }

// A house is its own ally even when the map has no entry for it, so the name test comes first.
bool AllyTest::operator()(std::string_view other) const {
  if (util::ascii::equals_ignore_case(name_, other)) return true;
  if (allies_ == nullptr) return false;
  return util::native_string::with_ascii_uppercase(trim_white(other),
                                                   [&](std::string_view key) { return allies_->contains(key); });
}

// The result points at a set inside alliances, so the map must outlive it. One AllyTest can be
// used for many names and saves finding the first house again each time.
AllyTest ally_test(const AllianceMap& alliances, std::string_view name) {
  const auto found = util::native_string::with_ascii_uppercase(
      trim_white(name), [&](std::string_view key) { return alliances.find(key); });
  return AllyTest(name, found != alliances.end() ? &found->second : nullptr);
}

// Only the set of a is consulted, so the answer can differ when a and b are swapped.
bool is_allied_with(const AllianceMap& alliances, std::string_view a, std::string_view b) {
  return ally_test(alliances, a)(b);
}

}  // namespace map::houses
