/*
 * Tells from the session's records whether campaign world rules apply, and moves a watching player
 * to the observer's view.
 */
#include "sim/session/session_records.h"

#include "sim/session/scenario_session.h"

namespace sim::session {

bool uses_campaign_world(const scenario_session::ScenarioSession& session) {
  if (session.campaign) return true;
  return !session.multiplayer_mode_class &&
         !rules::rule_policy::uses_multiplayer_rules(session.rule_policy.bootstrap());
}

bool observe(scenario_session::ScenarioSession& session, bool inside_frame) {
  LocalViewIdentity& view = session.view;
  if (!view.watching || session.victory_requested || session.defeat_requested || inside_frame ||
      view.observer_sidebar) {
    return false;
  }
  // This flag is also part of the test above, so a second call changes nothing and returns false.
  view.observer_sidebar = true;
  return true;
}

}  // namespace sim::session
