#pragma once

// The computer players' personalities ([AIPersonalities] and the sections it
// names) and the commander feedback switches ([CommanderFeedback]).

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "rules/ini_parser.h"

namespace rules::personality {

// Upper-cased names, searched by any text without a copy.
using NameSet = std::set<std::string, std::less<>>;

enum class FeedbackEvent : std::uint8_t {
  StartGame = 0,
  InTrouble = 1,
  FirstSeen = 2,
  DefeatedLocalPlayer = 3,
  DefeatedByLocalPlayer = 4,
  Lost = 5,
};
std::string_view debug_name(FeedbackEvent event);

// A set of allies 1, enemies 2, neutral 4.
struct FeedbackAudience {
  static constexpr std::uint8_t kAllies = 1;
  static constexpr std::uint8_t kEnemies = 2;
  static constexpr std::uint8_t kNeutral = 4;
  static constexpr std::uint8_t kEveryone = 7;

  std::uint8_t bits = kEveryone;

  // True when the two share a member.
  bool contains(FeedbackAudience other) const { return (bits & other.bits) != 0; }
  friend bool operator==(const FeedbackAudience&, const FeedbackAudience&) = default;
};

// Pieces split at commas and spaces; an empty result is everyone.
FeedbackAudience parse_audience(std::string_view text);

struct FeedbackEntry {
  std::optional<std::string> video;
  std::optional<std::uint32_t> timeout;
  FeedbackEvent event = FeedbackEvent::StartGame;
  FeedbackAudience audience;
  friend bool operator==(const FeedbackEntry&, const FeedbackEntry&) = default;
};

struct PersonalityDef {
  std::string name;
  std::optional<NameSet> countries;     // upper-cased; none admits any
  std::vector<FeedbackEntry> feedback;  // ascending entry number
  std::optional<std::string> display_name;
  std::optional<std::string> display_desc;
  NameSet trigger_deny;                                               // upper-cased
  std::map<std::string, std::uint16_t, std::less<>> trigger_weights;  // upper-cased name to percent
  std::int32_t trigger_ratio = 100;                                   // 0 to 100
  std::uint16_t team_delay_percent = 100;                             // 1 to 1000
  bool implicit = false;

  bool admits(std::string_view country) const;
  std::vector<const FeedbackEntry*> feedback_for(FeedbackEvent event) const;
  // None when the trigger is denied; the exempt weight is never scaled.
  std::optional<std::int32_t> effective_weight(std::string_view trigger, std::int32_t weight,
                                               std::int32_t exempt_weight) const;

  friend bool operator==(const PersonalityDef&, const PersonalityDef&) = default;
};

// The listed personalities, then at most one implicit "Standard".
class PersonalityCatalog {
 public:
  PersonalityCatalog() = default;
  explicit PersonalityCatalog(std::vector<PersonalityDef> personalities) : list_(std::move(personalities)) {}

  const PersonalityDef* get(std::uint16_t index) const;
  // The personalities that are not implicit.
  std::size_t len() const;
  bool is_empty() const { return len() == 0; }
  std::vector<std::uint16_t> candidates_for(std::string_view country) const;
  std::span<const PersonalityDef> all() const { return list_; }

 private:
  std::vector<PersonalityDef> list_;
};

struct CommanderFeedbackRules {
  std::map<std::string, std::string> assignments;  // upper-cased house to commander as written
  std::int32_t trouble_buildings_lost = 1;         // at least 1
  std::int32_t trouble_quiet = 180;                // at least 0
  bool enabled = true;
  bool personalities = true;

  std::optional<std::string_view> assigned(std::string_view house) const;
  friend bool operator==(const CommanderFeedbackRules&, const CommanderFeedbackRules&) = default;
};

// `names` are the values of [AIPersonalities] in order.
PersonalityCatalog parse_personalities(const ini_parser::IniFile& ini, std::span<const std::string> names);
CommanderFeedbackRules parse_commander_feedback(const ini_parser::IniFile& ini);

// The personality a computer house gets for its commander, if any.
std::optional<std::uint16_t> personality_for_house(const PersonalityCatalog& catalog, std::string_view country,
                                                   std::optional<std::string_view> commander, std::uint64_t seed);

// The delay at that percentage: 100 keeps it, other results are at least 1
// and a result past the 32-bit range is the largest value.
std::int32_t scale_team_delay(std::int32_t delay, std::uint16_t percent);

}  // namespace rules::personality
