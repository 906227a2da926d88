/*
 * Parses the commander's rules out of an INI text and decides, query by query, whether an AI value
 * comes from them or from the match. from_text fills a TilmAiRules in three steps: the lists, the
 * tuning, then the floors under the tuning. AiRules holds pointers to the match's lists and,
 * optionally, to those rules; either falls back to the match, while tilm_only reports none. The
 * spans returned point into those objects, so both must outlive the view and its results.
 * mod_scenario_root is separate and works on a mod's INI root.
 */
#include "rules/tilm_ai.h"

#include <algorithm>
#include <bit>
#include <utility>

#include "rules/ini_parser.h"
#include "rules/ini_value.h"
#include "util/ascii.h"

namespace rules::tilm_ai {

namespace {

using ini_parser::IniSection;
using util::native_x87::NativeF64Bits;

constexpr std::size_t kNameBuffer = 512;

// Keeps a missing key apart from a present one: no value gives nullopt, while a value that yields
// no pieces gives a present but empty list. AiRules::either depends on that difference, since only
// nullopt makes it fall back to the match. "900,1500,3000" becomes the three integers 900, 1500
// and 3000 in that order.
std::optional<IntList> read_int_list(const IniSection& section, std::string_view key) {
  const std::optional<std::string_view> value = section.read_name(key, kNameBuffer);
  if (!value) return std::nullopt;
  IntList list;
  ini_value::Strtok pieces = ini_value::strtok(*value, ",");
  while (const std::optional<std::string_view> piece = pieces.next()) list.push_back(ini_value::crt_atoi(*piece));
  return list;
}

std::optional<std::vector<NativeF64Bits>> read_real_list(const IniSection& section, std::string_view key) {
  const std::optional<std::string_view> value = section.read_name(key, kNameBuffer);
  if (!value) return std::nullopt;
  std::vector<NativeF64Bits> list;
  ini_value::Strtok pieces = ini_value::strtok(*value, ",");
  while (const std::optional<std::string_view> piece = pieces.next()) {
    // The bit_cast carries the parsed number over as its exact 64-bit pattern, so no further
    // conversion can round a fraction such as .015.
    list.push_back(NativeF64Bits::from_bits(std::bit_cast<std::uint64_t>(ini_value::parse_read_double(*piece))));
  }
  return list;
}

// Pieces as written; with `drop_none`, pieces equal to "none" in any case
// are left out.
std::vector<std::string> read_name_list(const IniSection& section, std::string_view key, bool drop_none) {
  // Unlike the numeric lists, a missing key gives an empty list here, so callers cannot tell it
  // from a key that yields no names.
  std::vector<std::string> names;
  const std::optional<std::string_view> value = section.read_name(key, kNameBuffer);
  if (!value) return names;
  ini_value::Strtok pieces = ini_value::strtok(*value, ",");
  while (const std::optional<std::string_view> piece = pieces.next()) {
    // Only the matching piece is skipped and the rest of the list is still read: "none,E1" gives
    // just E1.
    if (drop_none && util::ascii::equals_ignore_case(*piece, "none")) continue;
    names.emplace_back(*piece);
  }
  return names;
}

// Every field is assigned whether or not its key exists, so a missing key leaves nullopt and not
// an earlier value. Neither the length of a list nor the range of its numbers is checked here.
// RepairDelay is the one list read as real numbers.
void read_tilm_ai(const IniSection& s, TilmAiRules& rules) {
  rules.team_delays = read_int_list(s, "TeamDelays");
  rules.total_ai_team_cap = read_int_list(s, "TotalAITeamCap");
  rules.minimum_ai_defensive_teams = read_int_list(s, "MinimumAIDefensiveTeams");
  rules.maximum_ai_defensive_teams = read_int_list(s, "MaximumAIDefensiveTeams");
  rules.allied_base_defense_counts = read_int_list(s, "AlliedBaseDefenseCounts");
  rules.soviet_base_defense_counts = read_int_list(s, "SovietBaseDefenseCounts");
  rules.third_base_defense_counts = read_int_list(s, "ThirdBaseDefenseCounts");
  rules.repair_delay = read_real_list(s, "RepairDelay");
  rules.ai_super_defense_probability = read_int_list(s, "AISuperDefenseProbability");
  rules.disabled_disguise_detection_percent = read_int_list(s, "DisabledDisguiseDetectionPercent");
  rules.ai_auto_deploy_frame_delay = read_int_list(s, "AIAutoDeployFrameDelay");
  rules.extra_factory_credits = read_int_list(s, "ExtraFactoryCredits");
  rules.war_factory_counts = read_int_list(s, "WarFactoryCounts");
  rules.brain = read_int_list(s, "Brain");
}

// The two name lists are replaced outright, becoming empty when their key is missing, while the
// numbers and flags pass their current value as the default. Negative or zero numbers are stored
// as read; apply_floors must run afterwards to correct them.
void read_brain(const IniSection& s, BrainTuning& t) {
  t.prior_enemy = read_name_list(s, "PriorEnemy", false);
  t.favor_units = read_name_list(s, "FavorUnits", true);
  // Each row ties an INI key to the address of its field in t, so a new integer setting needs a
  // row here, and one in apply_floors if it has a lower limit.
  const std::pair<std::string_view, std::int32_t*> integers[] = {
      {"ThinkFrames", &t.think_frames},
      {"RallyDistance", &t.rally_distance},
      {"RallyRadius", &t.rally_radius},
      {"BaseRadius", &t.base_radius},
      {"AttackPercent", &t.attack_percent},
      {"MinAttackValue", &t.min_attack_value},
      {"FullAttackValue", &t.full_attack_value},
      {"FullAttackPercent", &t.full_attack_percent},
      {"RetreatPercent", &t.retreat_percent},
      {"DefendPercent", &t.defend_percent},
      {"GuardRadius", &t.guard_radius},
      {"Leash", &t.leash},
      {"StepPercent", &t.step_percent},
      {"StepCells", &t.step_cells},
      {"AirPercent", &t.air_percent},
      {"InfantryCredits", &t.infantry_credits},
      {"MemoryFrames", &t.memory_frames},
      {"GatherFrames", &t.gather_frames},
      {"ScoutFrames", &t.scout_frames},
      {"EnemySpendPercent", &t.enemy_spend_percent},
      {"RichInfantryCredits", &t.rich_infantry_credits},
      {"FerryTransports", &t.ferry_transports},
      {"GuardPercent", &t.guard_percent},
      {"RadarFrames", &t.radar_frames},
      {"LabFrames", &t.lab_frames},
      {"DronePercent", &t.drone_percent},
  };
  // The field's present value goes in as the default, which makes the initializers in BrainTuning
  // the fallback: without ThinkFrames, think_frames stays 30.
  for (const auto& [key, field] : integers) *field = s.read_int(key, *field);
  const std::pair<std::string_view, bool*> flags[] = {
      {"FocusFire", &t.focus_fire},
      {"PowerTargets", &t.power_targets},
      {"MendBridges", &t.mend_bridges},
      {"DeployInfantry", &t.deploy_infantry},
      {"SearchMap", &t.search_map},
      {"Garrison", &t.garrison},
      {"Routes", &t.routes},
      {"KeepScouting", &t.keep_scouting},
      {"Guard", &t.guard},
      {"FerryOdds", &t.ferry_odds},
      {"FillCarriers", &t.fill_carriers},
      {"AirDrops", &t.air_drops},
      {"DropLessons", &t.drop_lessons},
      {"HiddenArmy", &t.hidden_army},
      {"RateGarrisons", &t.rate_garrisons},
      {"AirFront", &t.air_front},
      {"BalanceFronts", &t.balance_fronts},
      {"HoldDrones", &t.hold_drones},
      {"TrustOdds", &t.trust_odds},
      {"Repulses", &t.repulses},
      {"ShunArmy", &t.shun_army},
      {"BlowBridges", &t.blow_bridges},
      {"MendWays", &t.mend_ways},
      {"ReadGroups", &t.read_groups},
      {"StrikeAway", &t.strike_away},
      {"HuntExposed", &t.hunt_exposed},
      {"CheapScout", &t.cheap_scout},
      {"CommanderControl", &t.commander_control},
      {"GroupForces", &t.group_forces},
      {"SmartMacro", &t.smart_macro},
      {"ExpandBases", &t.expand_bases},
      {"MultiTactics", &t.multi_tactics},
      {"Turtle", &t.turtle},
  };
  for (const auto& [key, field] : flags) *field = s.read_bool(key, *field);
}

// Raises values that are too low and leaves the others alone: StepCells=0 becomes 2,
// MemoryFrames=-5 becomes 0, and StepCells=14 stays 14. Integers not in the table keep whatever
// was read; drone_percent has to stay out of it because a negative value there means no limit.
void apply_floors(BrainTuning& t) {
  const std::pair<std::int32_t*, std::int32_t> floors[] = {
      {&t.think_frames, 1},     {&t.rally_radius, 1},        {&t.leash, 1},
      {&t.step_cells, 2},       {&t.memory_frames, 0},       {&t.gather_frames, 0},
      {&t.scout_frames, 1},     {&t.enemy_spend_percent, 0}, {&t.rich_infantry_credits, 0},
      {&t.ferry_transports, 1}, {&t.guard_percent, 0},       {&t.radar_frames, 0},
      {&t.lab_frames, 0},
  };
  for (const auto& [field, floor] : floors) *field = std::max(*field, floor);
}

}  // namespace

TilmAiRules TilmAiRules::from_text(std::string_view text) {
  TilmAiRules rules;
  auto parsed = ini_parser::IniFile::from_str(text);
  // Text that does not parse gives the defaults: all lists absent and the tuning at its
  // initializers. Leaving before apply_floors is harmless, since those initializers already meet
  // every floor.
  if (!parsed) return rules;
  if (const IniSection* section = parsed->section("TilmAI")) read_tilm_ai(*section, rules);
  if (const IniSection* section = parsed->section("TilmAIBrain")) read_brain(*section, rules.brain_tuning);
  apply_floors(rules.brain_tuning);
  return rules;
}

// The member pointer names which list of the built-in rules to try, and match is the same key's
// list from the match, so the two arguments must always be a matching pair.
std::span<const std::int32_t> AiRules::either(const std::optional<IntList> TilmAiRules::*list,
                                              const IntList& match) const {
  // The null test has to come first because a view built from the match alone has no tilm_. The
  // second test asks whether the list is present, not whether it has entries, so a present but
  // empty list still replaces the match's.
  if (tilm_ != nullptr && tilm_->*list) return *(tilm_->*list);
  return match;
}

// Gives none both for a view without built-in rules and for a key that was absent from them;
// callers cannot tell the two apart.
std::optional<std::span<const std::int32_t>> AiRules::tilm_only(const std::optional<IntList> TilmAiRules::*list) const {
  if (tilm_ == nullptr || !(tilm_->*list)) return std::nullopt;
  return std::span<const std::int32_t>(*(tilm_->*list));
}

std::span<const std::int32_t> AiRules::team_delays() const {
  return either(&TilmAiRules::team_delays, match_->team_delays);
}
std::span<const std::int32_t> AiRules::total_ai_team_cap() const {
  return either(&TilmAiRules::total_ai_team_cap, match_->total_ai_team_cap);
}
// The built-in document sets neither this key nor MaximumAIDefensiveTeams, so with rules read from
// it both accessors give the match's lists.
std::span<const std::int32_t> AiRules::minimum_ai_defensive_teams() const {
  return either(&TilmAiRules::minimum_ai_defensive_teams, match_->minimum_ai_defensive_teams);
}
std::span<const std::int32_t> AiRules::maximum_ai_defensive_teams() const {
  return either(&TilmAiRules::maximum_ai_defensive_teams, match_->maximum_ai_defensive_teams);
}
std::span<const std::int32_t> AiRules::ai_auto_deploy_frame_delay() const {
  return either(&TilmAiRules::ai_auto_deploy_frame_delay, match_->ai_auto_deploy_frame_delay);
}
std::span<const std::int32_t> AiRules::disabled_disguise_detection_percent() const {
  return either(&TilmAiRules::disabled_disguise_detection_percent, match_->disabled_disguise_detection_percent);
}
std::span<const std::int32_t> AiRules::ai_super_defense_probability() const {
  // Tested before either, so in this mode a built-in list such as 100,80,25 is ignored even for a
  // house that plays the commander.
  if (match_->du2_mode) return match_->ai_super_defense_probability;
  return either(&TilmAiRules::ai_super_defense_probability, match_->ai_super_defense_probability);
}

std::optional<std::span<const std::int32_t>> AiRules::tilm_brain() const { return tilm_only(&TilmAiRules::brain); }
// Repeats the steps of tilm_only because that helper takes only integer lists, and this one holds
// 64-bit real patterns.
std::optional<std::span<const NativeF64Bits>> AiRules::tilm_repair_delay() const {
  if (tilm_ == nullptr || !tilm_->repair_delay) return std::nullopt;
  return std::span<const NativeF64Bits>(*tilm_->repair_delay);
}
std::optional<std::span<const std::int32_t>> AiRules::tilm_war_factory_counts() const {
  return tilm_only(&TilmAiRules::war_factory_counts);
}
std::optional<std::span<const std::int32_t>> AiRules::tilm_extra_factory_credits() const {
  return tilm_only(&TilmAiRules::extra_factory_credits);
}
// For sides 0 to 2 the result is still none when the view has no built-in rules or the key was
// absent. With the built-in document, side 1 gives 30,24,6.
std::optional<std::span<const std::int32_t>> AiRules::tilm_base_defense_counts(std::int32_t side) const {
  switch (side) {
    case 0:
      return tilm_only(&TilmAiRules::allied_base_defense_counts);
    case 1:
      return tilm_only(&TilmAiRules::soviet_base_defense_counts);
    case 2:
      return tilm_only(&TilmAiRules::third_base_defense_counts);
    default:
      return std::nullopt;
  }
}

const TilmAiRules* seat_override(std::uint8_t) { return nullptr; }

// Takes the root by value and hands back either the same root or an owned copy with the switch
// merged in.
ini_cow::IniCow mod_scenario_root(ini_cow::IniCow root) {
  const ini_parser::IniSection* general = root->section("General");
  // Only the presence of the key counts, so a mod that writes TilmAI=yes keeps it. The section
  // pointer refers into root and must not be used once root is moved from below.
  if (general != nullptr && general->value("TilmAI")) return root;
  static constexpr std::string_view kSwitchOff = "[General]\nTilmAI=no\n";
  auto overlay = ini_parser::IniFile::from_str(kSwitchOff);
  // The merge changes the file, so the root is first turned into an owned one.
  ini_parser::IniFile file = std::move(root).into_owned();
  if (overlay) file.merge_source_sections(*overlay, true);
  return ini_cow::IniCow::owned(std::move(file));
}

}  // namespace rules::tilm_ai
