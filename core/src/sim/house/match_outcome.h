#pragma once

// What the house outcomes read of the match and tell the application: the
// local view's house, the short-game option, and the victory and defeat the
// local player has reached (the rule policy is the session's). Held by the world beside
// its houses until the scenario session holds them. Runtime: not saved, not
// hashed.

#include <optional>

#include "sim/intern/intern.h"

namespace sim::house {

struct MatchOutcome {
  std::optional<intern::InternedId> current_house;
  bool short_game = false;
  bool victory_requested = false;
  bool defeat_requested = false;
  friend bool operator==(const MatchOutcome&, const MatchOutcome&) = default;
};

}  // namespace sim::house
