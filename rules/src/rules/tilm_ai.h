#pragma once

// The system's own computer player's rules: the built-in document's
// [TilmAI] values, read in place of the match's by a house that plays the
// commander, and its [TilmAIBrain] tuning; the view through which AI values
// are asked for.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "rules/ini_cow.h"
#include "util/native_x87.h"
#include "util/save_codec/forms.h"

namespace rules::tilm_ai {

// Which computer-player logic a house uses.
enum class AiProfile : std::uint32_t {
  Original,  // the retail AI
  Tilm,      // the system's own commander
};

// The commander's tuning; integers below their floors are raised to them.
struct BrainTuning {
  std::vector<std::string> prior_enemy;
  std::vector<std::string> favor_units;
  std::int32_t think_frames = 30;  // at least 1
  std::int32_t rally_distance = 14;
  std::int32_t rally_radius = 9;  // at least 1
  std::int32_t base_radius = 13;
  std::int32_t attack_percent = 140;
  std::int32_t min_attack_value = 6000;
  std::int32_t full_attack_value = 24000;
  std::int32_t full_attack_percent = 85;
  std::int32_t retreat_percent = 170;
  std::int32_t defend_percent = 150;
  std::int32_t guard_radius = 10;
  std::int32_t leash = 9;  // at least 1
  std::int32_t step_percent = 65;
  std::int32_t step_cells = 14;  // at least 2
  std::int32_t air_percent = 35;
  std::int32_t infantry_credits = 1200;
  std::int32_t memory_frames = 5400;          // at least 0
  std::int32_t gather_frames = 2700;          // at least 0
  std::int32_t scout_frames = 900;            // at least 1
  std::int32_t enemy_spend_percent = 60;      // at least 0
  std::int32_t rich_infantry_credits = 5000;  // at least 0
  std::int32_t ferry_transports = 6;          // at least 1
  std::int32_t guard_percent = 100;           // at least 0
  std::int32_t radar_frames = 4500;           // at least 0
  std::int32_t lab_frames = 9000;             // at least 0
  std::int32_t drone_percent = 50;            // negative: no limit
  bool focus_fire = true;
  bool power_targets = true;
  bool mend_bridges = true;
  bool deploy_infantry = true;
  bool search_map = true;
  bool garrison = false;
  bool routes = true;
  bool keep_scouting = true;
  bool guard = true;
  bool ferry_odds = true;
  bool fill_carriers = true;
  bool air_drops = false;
  bool drop_lessons = true;
  bool hidden_army = false;
  bool rate_garrisons = true;
  bool air_front = true;
  bool balance_fronts = true;
  bool hold_drones = true;
  bool trust_odds = true;
  bool repulses = false;
  bool shun_army = true;
  bool blow_bridges = false;
  bool mend_ways = true;
  bool read_groups = true;
  bool strike_away = true;
  bool hunt_exposed = true;
  bool cheap_scout = true;
  bool commander_control = true;
  bool group_forces = true;
  bool smart_macro = true;
  bool expand_bases = true;
  bool multi_tactics = false;
  bool turtle = false;

  friend bool operator==(const BrainTuning&, const BrainTuning&) = default;
};

using IntList = std::vector<std::int32_t>;

// Each list is hardest difficulty first, absent when its key is.
struct TilmAiRules {
  BrainTuning brain_tuning;
  std::optional<IntList> team_delays;
  std::optional<IntList> total_ai_team_cap;
  std::optional<IntList> minimum_ai_defensive_teams;
  std::optional<IntList> maximum_ai_defensive_teams;
  std::optional<IntList> allied_base_defense_counts;
  std::optional<IntList> soviet_base_defense_counts;
  std::optional<IntList> third_base_defense_counts;
  std::optional<std::vector<util::native_x87::NativeF64Bits>> repair_delay;
  std::optional<IntList> ai_super_defense_probability;
  std::optional<IntList> disabled_disguise_detection_percent;
  std::optional<IntList> ai_auto_deploy_frame_delay;
  std::optional<IntList> extra_factory_credits;
  std::optional<IntList> war_factory_counts;
  std::optional<IntList> brain;

  // Reads [TilmAI] and [TilmAIBrain] of an INI text; never fails.
  static TilmAiRules from_text(std::string_view text);

  friend bool operator==(const TilmAiRules&, const TilmAiRules&) = default;
};

// The document built into the program that every rule set reads.
std::string_view builtin_document();

// The match's own values of the keys that the commander may replace, from
// its general rules, and whether the rules were built for the base game.
struct MatchAiLists {
  IntList team_delays;
  IntList total_ai_team_cap;
  IntList minimum_ai_defensive_teams;
  IntList maximum_ai_defensive_teams;
  IntList ai_auto_deploy_frame_delay;
  IntList disabled_disguise_detection_percent;
  IntList ai_super_defense_probability;
  bool du2_mode = false;
};

// A view of the match's values and, for a house that plays the commander,
// the built-in ones; owns nothing.
class AiRules {
 public:
  explicit AiRules(const MatchAiLists& match) : match_(&match) {}
  static AiRules with_tilm(const MatchAiLists& match, const TilmAiRules& tilm) { return AiRules(match, &tilm); }

  // The built-in list of the key where there is one, else the match's.
  std::span<const std::int32_t> team_delays() const;
  std::span<const std::int32_t> total_ai_team_cap() const;
  std::span<const std::int32_t> minimum_ai_defensive_teams() const;
  std::span<const std::int32_t> maximum_ai_defensive_teams() const;
  std::span<const std::int32_t> ai_auto_deploy_frame_delay() const;
  std::span<const std::int32_t> disabled_disguise_detection_percent() const;
  // Always the match's in the base game.
  std::span<const std::int32_t> ai_super_defense_probability() const;

  // Built-in values only; none without them.
  std::optional<std::span<const std::int32_t>> tilm_brain() const;
  std::optional<std::span<const util::native_x87::NativeF64Bits>> tilm_repair_delay() const;
  std::optional<std::span<const std::int32_t>> tilm_war_factory_counts() const;
  std::optional<std::span<const std::int32_t>> tilm_extra_factory_credits() const;
  // Side 0 allied, 1 soviet, 2 the third side; none for any other side.
  std::optional<std::span<const std::int32_t>> tilm_base_defense_counts(std::int32_t side) const;
  const BrainTuning* tilm_brain_tuning() const { return tilm_ != nullptr ? &tilm_->brain_tuning : nullptr; }

 private:
  AiRules(const MatchAiLists& match, const TilmAiRules* tilm) : match_(&match), tilm_(tilm) {}
  std::span<const std::int32_t> either(const std::optional<IntList> TilmAiRules::*list, const IntList& match) const;
  std::optional<std::span<const std::int32_t>> tilm_only(const std::optional<IntList> TilmAiRules::*list) const;

  const MatchAiLists* match_;
  const TilmAiRules* tilm_ = nullptr;
};

// A per-seat replacement of the rules; none is kept for any seat.
const TilmAiRules* seat_override(std::uint8_t seat);

// A mod's scenario root: unchanged when its [General] has a "TilmAI" key,
// otherwise with "TilmAI=no" merged into [General].
ini_cow::IniCow mod_scenario_root(ini_cow::IniCow root);

}  // namespace rules::tilm_ai

template <>
struct util::save_codec::EnumForm<rules::tilm_ai::AiProfile> {
  static constexpr std::string_view kName = "AiProfile";
  static constexpr std::array<std::string_view, 2> kVariants = {"Original", "Tilm"};
};
