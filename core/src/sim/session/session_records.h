#pragma once

// Questions and changes of the session's records beside its scenario
// state: the multiplayer mode class, the observers, the local view and a
// campaign mission's state, all held in the world's session.

namespace sim::scenario_session {
struct ScenarioSession;
}

namespace sim::session {

// With a campaign state; without one, when no multiplayer mode class is
// held and the session's policy does not bootstrap with the multiplayer
// rules.
bool uses_campaign_world(const scenario_session::ScenarioSession& session);

// A watching player switches to the observer's view: only while watching,
// before victory or defeat is requested, outside a frame and once.
bool observe(scenario_session::ScenarioSession& session, bool inside_frame);

}  // namespace sim::session
