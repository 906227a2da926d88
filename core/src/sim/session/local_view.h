#pragma once

// Who the local player is in a match (its house, the network source of a
// shared house, whether it only watches), and the campaign state of a
// campaign mission. Both travel with the scenario session; the view differs
// from peer to peer and so takes no part in the state hash.

#include <cstdint>
#include <optional>
#include <string_view>

#include "sim/session/campaign_carry_over.h"
#include "util/save_codec/forms.h"

namespace sim::session {

struct LocalViewIdentity {
  // The interned id of the house the local player plays.
  std::optional<std::uint32_t> current_house{};
  std::optional<std::int8_t> shared_house_source{};
  bool watching = false;
  bool observer_sidebar = false;
  // Set while a replay is watched; in neither saved form.
  bool replay_observer = false;
  friend bool operator==(const LocalViewIdentity&, const LocalViewIdentity&) = default;
};

struct CampaignScenarioState {
  static constexpr std::string_view kSavedName = "CampaignScenarioState";
  static constexpr bool kJsonSkipUnknownKeys = true;
  std::int32_t campaign_index = 0;
  // What the mission started with; a restart uses it again.
  CampaignCarryOver restart_carry_over{};
  std::int32_t mission_counter = 0;
  HouseDifficulty player_difficulty = HouseDifficulty::Normal;
  HouseDifficulty computer_difficulty = HouseDifficulty::Normal;
  template <class V>
  void fields(V& v) {
    v.field("campaign_index", campaign_index);
    v.field("restart_carry_over", restart_carry_over);
    v.field("mission_counter", mission_counter);
    v.field("player_difficulty", player_difficulty);
    v.field("computer_difficulty", computer_difficulty);
  }
  friend bool operator==(const CampaignScenarioState&, const CampaignScenarioState&) = default;
};

}  // namespace sim::session
