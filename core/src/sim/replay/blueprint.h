#pragma once

// How a match was admitted and launched, from which a replay restarts it:
// the scenario session as the match admitted it, and the launch that seated
// its houses. Captured once at frame zero, checked whenever a replay header
// is, and turned back into a launch descriptor when the replay is played.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "rules/personal_rules.h"
#include "sim/session/campaign_carry_over.h"
#include "sim/session/launch_descriptor.h"
#include "sim/session/launch_session.h"
#include "sim/session/scenario_session_form.h"
#include "util/error.h"
#include "util/save_codec/json_value.h"

namespace sim::replay::blueprint {

// The part of a launch mode that a replay needs.
struct MatchMode {
  static constexpr std::string_view kSavedName = "MatchMode";
  session::MpModeClass mode_class = session::MpModeClass::Battle;
  std::int32_t id = 1;
  std::string override_file;
  bool allies_allowed = true;
  bool must_ally = false;

  template <class V>
  void fields(V& v) {
    v.field("class", mode_class);
    v.field("id", id);
    v.field("override_file", override_file);
    v.field("allies_allowed", allies_allowed);
    v.field("must_ally", must_ally);
  }
  friend bool operator==(const MatchMode&, const MatchMode&) = default;
};

// A launch played from player slots.
struct AuthoredMatchStart {
  static constexpr std::string_view kSavedName = "AuthoredMatchStart";
  MatchMode mode;
  std::vector<session::SkirmishHumanSlot> humans;
  std::uint64_t local_player_index = 0;
  std::vector<session::SkirmishAiSlot> opponents;
  session::PreFillHouseRoster constructor_roster;
  std::optional<session::CampaignCarryOver> campaign_carry_over;
  session::GameOptions options;
  rules::personal_rules::PersonalRules personal_rules;
  std::optional<std::uint8_t> teams;
  bool quick_coop_starts = false;

  // The JSON key order: "teams" is always written (null when absent), the
  // carry-over only when present.
  template <class V>
  void fields(V& v) {
    using util::save_codec::json_skip_if;
    constexpr auto kOptional = util::save_codec::kJsonDefault;
    v.field("mode", mode);
    v.field("humans", humans);
    v.field("local_player_index", local_player_index);
    v.field("opponents", opponents);
    v.field("constructor_roster", constructor_roster);
    v.field("options", options);
    v.field("teams", teams, kOptional);
    v.field("quick_coop_starts", quick_coop_starts);
    v.field("personal_rules", personal_rules);
    v.field("campaign_carry_over", campaign_carry_over, kOptional,
            json_skip_if([](const std::optional<session::CampaignCarryOver>& c) { return !c; }));
  }
  friend bool operator==(const AuthoredMatchStart&, const AuthoredMatchStart&) = default;
};

struct SkirmishLaunch {
  AuthoredMatchStart start;
  friend bool operator==(const SkirmishLaunch&, const SkirmishLaunch&) = default;
};
struct CooperativeLaunch {
  AuthoredMatchStart start;
  friend bool operator==(const CooperativeLaunch&, const CooperativeLaunch&) = default;
};
// A campaign launch played from player slots. The map-house form (a
// campaign whose houses come from the map's own roster) is not built: its
// authored campaign start does not exist here, so such a blueprint is
// refused when read.
struct CampaignLaunch {
  AuthoredMatchStart start;
  friend bool operator==(const CampaignLaunch&, const CampaignLaunch&) = default;
};
using ReplayLaunch = std::variant<SkirmishLaunch, CooperativeLaunch, CampaignLaunch>;

// What recording adds to the launch: the application fills it when the
// recording starts.
struct ReplayStartupExtras {
  std::optional<session::CampaignCarryOver> campaign_carry_over;
  rules::personal_rules::PersonalRules personal_rules;
  bool every_frame_network = false;
  bool quick_coop_starts = false;
};

using AdmittedSession = scenario_session::ScenarioSession;

struct MatchStartBlueprint {
  AdmittedSession admitted;
  // None for a match started on its map alone (no launch record): such a
  // replay rebuilds the map-only match.
  std::optional<ReplayLaunch> launch;
  friend bool operator==(const MatchStartBlueprint&, const MatchStartBlueprint&) = default;

  // The blueprint of a skirmish launch session over the world's session.
  static util::Result<MatchStartBlueprint> capture(const session::SkirmishLaunchSession& source,
                                                   const AdmittedSession& session, const ReplayStartupExtras& extras);
  // The seat and choice checks; the first failing one decides the error.
  util::Result<void> validate() const;
  // The launch descriptor that rebuilds the match on the map file; the
  // commander slots are the raw slots whose houses the commander drove.
  util::Result<session::MatchLaunchDescriptor> launch_descriptor(std::string_view map_file,
                                                                 std::span<const std::uint8_t> commander_slots) const;
};

// The launch options of stored game options: the game options but their
// count of computer players, the launch-only fields at their defaults.
session::SkirmishLaunchOptions from_game_options(const session::GameOptions& options);

// The JSON form: "admitted", then "kind" and the launch record's keys in
// the same object. Without a launch only "admitted" is written.
util::Result<util::save_codec::Json> to_json(const MatchStartBlueprint& blueprint);
// Reads the JSON form; unknown and repeated keys are refused. Does not run
// validate.
util::Result<MatchStartBlueprint> from_json(const util::save_codec::Json& json);

}  // namespace sim::replay::blueprint
