#include "sim/house/score_completion.h"

#include "sim/world/simulation.h"

namespace sim::house::score {

bool ScoreCompletion::take_terminal_score(world::Simulation& world, const rules::ruleset::RuleSet&) {
  const auto& outcome = world.match_outcome;
  const TerminalScoreDue due{
      .multiplayer = world.session.multiplayer_mode_class.has_value() ||
                     rules::rule_policy::uses_multiplayer_rules(world.session.rule_policy.bootstrap()),
      .outcome_requested = outcome.victory_requested || outcome.defeat_requested,
      .network_mode = scenario_session::is_network_mode(world.session.game_mode),
      .skips_network_score_dialog = world.session.rule_policy.skips_network_score_dialog(),
  };
  if (!terminal_score_due(due, snapshot_)) return false;
  snapshot_ = live_score_snapshot(world.session.observers, world.houses);
  return true;
}

}  // namespace sim::house::score
