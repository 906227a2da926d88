#pragma once

// When a house is defeated, wins or loses, and when a match is decided. The
// flags move from playing to flagged (won, lost or due to die, with the
// allow-win timer running) to accepted in the late region; the local
// player's accepted outcome becomes the match's victory or defeat request.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "sim/intern.h"

namespace rules::ruleset {
class RuleSet;
}
namespace sim::world {
class Simulation;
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
// viewpoint to win or lose.
void mplayer_defeated(world::Simulation& world, const rules::ruleset::RuleSet& rules, intern::InternedId house);

// The flagging operations; a missing house is ignored.
bool flag_house_to_die(world::Simulation& world, intern::InternedId house, std::int32_t frame);
bool flag_house_to_win(world::Simulation& world, const rules::ruleset::RuleSet& rules, intern::InternedId house,
                       bool keep_timer);
bool flag_house_to_lose(world::Simulation& world, const rules::ruleset::RuleSet& rules, intern::InternedId house,
                        bool keep_timer);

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
