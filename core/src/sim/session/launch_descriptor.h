#pragma once

// A launch as the bootstrap takes it, and its launch slots: one recipe per
// house to create, human leaders first (by colour and setup row), then the
// computer players.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "sim/session/launch_session.h"
#include "util/error.h"

namespace rules::ruleset {
class RuleSet;
}

namespace sim::scenario_session {
struct ScenarioSession;
}

namespace sim::session {

// The start values of a LAN or online game.
struct MatchNetworkStart {
  std::array<std::vector<std::string>, 2> ruv_squad_lists{};
  std::optional<std::int32_t> network_max_ahead_frames{};
  std::int32_t ruv_tournament = 0;

  // Writes the max-ahead into the session. A max-ahead outside a network
  // mode, or a negative one (a peer's value), is refused and changes nothing.
  util::Result<void> install(scenario_session::ScenarioSession& session) const;
  friend bool operator==(const MatchNetworkStart&, const MatchNetworkStart&) = default;
};

// A random choice the launch still holds.
struct UnresolvedShellChoice {
  std::optional<std::size_t> ai_slot;
  std::string_view choice;  // "country" or "color"
  std::string message() const;
  friend bool operator==(const UnresolvedShellChoice&, const UnresolvedShellChoice&) = default;
};

// The human index in the session and its node number.
struct SlotSource {
  std::size_t human = 0;
  std::int8_t node = 0;
  friend bool operator==(const SlotSource&, const SlotSource&) = default;
};

struct NormalizedSkirmishSlot {
  std::string house_name;
  std::vector<SlotSource> sources;
  std::optional<std::string> display_name;
  std::uint32_t difficulty = 1;
  LaunchStartPosition start_position{};
  LaunchTeam team{};
  LaunchCountry country{};
  bool is_human = false;
  bool is_observer = false;
  bool original_ai_slot = false;
  bool previous_tilm_slot = false;
  std::uint8_t color_index = 0;

  bool is_controlled_by(std::size_t human) const;
  std::optional<std::size_t> source_human_index() const;
  friend bool operator==(const NormalizedSkirmishSlot&, const NormalizedSkirmishSlot&) = default;
};

// Trimmed, ASCII upper case: the form in which house names are compared.
std::string normalize_house_name(std::string_view name);

// The launch slots of the session. A session of more than 96 humans is a
// broken invariant: validated sessions hold at most 96.
std::vector<NormalizedSkirmishSlot> normalized_launch_slots(const SkirmishLaunchSession& session);

struct MatchLaunchDescriptor {
  SkirmishLaunchSession session;
  std::optional<MatchNetworkStart> network_start{};
  bool quick_coop_starts = false;

  // The descriptor of a session that holds no random choice.
  static std::expected<MatchLaunchDescriptor, UnresolvedShellChoice> from_resolved(SkirmishLaunchSession session);

  // Every slot's country is in the rule set's registry (observers carry 0).
  util::Result<void> validate_countries(const rules::ruleset::RuleSet& rules) const;
  // The first slot country, in slot order, that the registry lacks.
  std::optional<std::uint16_t> first_missing_country(const rules::ruleset::RuleSet& rules) const;

  friend bool operator==(const MatchLaunchDescriptor&, const MatchLaunchDescriptor&) = default;
};

}  // namespace sim::session
