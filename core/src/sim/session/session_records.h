#pragma once

// The scenario session's records that the world's session does not hold in
// itself: the multiplayer mode class, the observing houses, the admitted
// control grants, the local view and a campaign mission's state. The match
// keeps them beside the world's session; both forms of the session carry
// them in their places among its fields.

#include <cstdint>
#include <optional>
#include <vector>

#include "sim/session/control_authority.h"
#include "sim/session/local_view.h"
#include "skirmish_modes/mp_mode_class.h"

namespace sim::scenario_session {
struct ScenarioSession;
}

namespace sim::session {

struct SessionRecords {
  std::optional<skirmish_modes::mp_mode_class::MpModeClass> multiplayer_mode_class{};
  // The interned ids of the observing houses.
  std::vector<std::uint32_t> observers{};
  ControlAuthority control_authority{};
  LocalViewIdentity view{};
  // Present in a campaign mission only.
  std::optional<CampaignScenarioState> campaign{};

  // Back at the main menu a campaign mission counts from 1 again.
  void reset_campaign_mission_counter_on_shell_exit() {
    if (campaign) campaign->mission_counter = 1;
  }
  friend bool operator==(const SessionRecords&, const SessionRecords&) = default;
};

// With a campaign state; without one, when no multiplayer mode class is
// held and the session's policy does not bootstrap with the multiplayer
// rules.
bool uses_campaign_world(const scenario_session::ScenarioSession& session, const SessionRecords& records);

// A watching player switches to the observer's view: only while watching,
// before victory or defeat is requested, outside a frame and once.
bool observe(SessionRecords& records, const scenario_session::ScenarioSession& session, bool inside_frame);

}  // namespace sim::session
