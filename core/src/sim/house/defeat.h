#pragma once

// When a house is defeated, wins or loses, and when a match is decided. The
// flags move from playing to flagged (won, lost or due to die, with the
// allow-win timer running) to accepted in the late region; the local
// player's accepted outcome becomes the match's victory or defeat request.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "sim/intern/intern.h"

namespace rules::ruleset {
class RuleSet;
}
namespace sim::world {
class Simulation;
}
namespace sim::world::frame_effects {
class TacticalRadarBoundary;
}

namespace sim::house {

class Houses;
struct HouseState;

// The rules the elimination reads: the Onyx form, the interned base-unit
// types and the third refinery type.
struct DefeatRules {
  bool onyx_form = false;
  std::vector<intern::InternedId> base_units;
  std::optional<intern::InternedId> refinery;
};
DefeatRules defeat_rules(const world::Simulation& world, const rules::ruleset::RuleSet& rules);

using MatchDecision = std::vector<std::pair<intern::InternedId, bool>>;

// Whether the house has nothing left that keeps it in the match: false for
// a missing, defeated or passive house.
bool house_holds_nothing(const world::Simulation& world, const DefeatRules& rules, intern::InternedId house);
// Network modes: every human house in array order; otherwise the current
// house alone, when there is one.
std::vector<intern::InternedId> outcome_viewpoints(const world::Simulation& world);
// Who has won once the contenders are all allied or no human remains; none
// while the match goes on.
std::optional<MatchDecision> multiplayer_decision(const world::Simulation& world);
// Eliminates the house and, when the match is decided, flags every
// viewpoint to win or lose. The house that is shown the map gets its radar;
// when that is the local player's, the radar boundary (if any) is told.
void mplayer_defeated(world::Simulation& world, const rules::ruleset::RuleSet& rules, intern::InternedId house,
                      world::frame_effects::TacticalRadarBoundary* radar = nullptr);

// The flagging operations; a missing house is ignored.
bool flag_house_to_die(world::Simulation& world, intern::InternedId house, std::int32_t frame);
bool flag_house_to_win(world::Simulation& world, const rules::ruleset::RuleSet& rules, intern::InternedId house,
                       bool keep_timer);
bool flag_house_to_lose(world::Simulation& world, const rules::ruleset::RuleSet& rules, intern::InternedId house,
                        bool keep_timer);

// An accepted flag of a house: outside eliminations and network modes a
// human or player-controlled house's outcome locks the player's input.
void publish_accepted_house_outcome(world::Simulation& world, intern::InternedId house, bool lost);

// What trigger actions, team scripts and the development command ask for.
struct OutcomeByCountry {
  // The named country wins when true, loses when false.
  bool winner = false;
  std::uint16_t country = 0;
};
struct OutcomeDirect {
  bool lose = false;
  // Leaves the allow-win timer untouched.
  bool keep_timer = false;
};
struct OutcomeWinUnlessDecided {};
using PlayerOutcomeRequest = std::variant<OutcomeByCountry, OutcomeDirect, OutcomeWinUnlessDecided>;

// Flags each outcome viewpoint as the request says; true when at least one
// house was flagged or had its timer started.
bool request_player_outcome(world::Simulation& world, const rules::ruleset::RuleSet& rules,
                            const PlayerOutcomeRequest& request);
// The local player's outcome, straight: lost or won, the timer kept.
bool dev_trigger_current_house_outcome(world::Simulation& world, const rules::ruleset::RuleSet& rules, bool lose);

// Whether the house's flagged outcome is due: lost (true) or won (false).
std::optional<bool> ready_outcome(const world::Simulation& world, const HouseState& house);
// An accepted outcome of a house, as the local player's victory or defeat.
void admit_house_outcome(world::Simulation& world, intern::InternedId house, bool lost);

std::size_t other_undefeated_humans(const Houses& houses, intern::InternedId house);
bool local_player_defeated(const world::Simulation& world);
bool cooperative_humans_won(const world::Simulation& world);
// Network modes only: the winners of the match decision, in its order.
std::optional<std::vector<intern::InternedId>> network_match_winners(const world::Simulation& world);

}  // namespace sim::house
