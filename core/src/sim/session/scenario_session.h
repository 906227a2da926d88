#pragma once

// The scenario session: the record of one match that the world owns in its
// field `session`. Fields follow the record's declaration order, which is
// the order of its saved forms; `scenario_started` is not saved. The
// scripted services (input lock, chrono screen, pause, countdown, shroud and
// fog regrowth timers) are held together in `services`, which carries their
// operations.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "rules/rule_policy.h"
#include "sim/command_queue/timing.h"
#include "sim/components/timer.h"
#include "sim/session/control_authority.h"
#include "sim/session/game_options.h"
#include "sim/session/local_view.h"
#include "sim/session/scenario_lighting.h"
#include "sim/session/scenario_services.h"
#include "skirmish_modes/mp_mode_class.h"
#include "util/native_x87.h"
#include "util/pixel_conversion.h"

namespace util::state_hasher {
class StateHasher;
}

namespace sim::scenario_session {

// Lan and Ruv are the network modes.
enum class ScenarioGameMode : std::uint8_t { Campaign, Lan, Ruv, Skirmish, Other };

constexpr bool is_network_mode(ScenarioGameMode mode) {
  return mode == ScenarioGameMode::Lan || mode == ScenarioGameMode::Ruv;
}
constexpr bool is_single_player(ScenarioGameMode mode) {
  return mode == ScenarioGameMode::Campaign || mode == ScenarioGameMode::Skirmish;
}
constexpr rules::rule_policy::BootstrapRuleProfile bootstrap_rule_profile(ScenarioGameMode mode) {
  return mode == ScenarioGameMode::Campaign ? rules::rule_policy::BootstrapRuleProfile::Campaign
                                            : rules::rule_policy::BootstrapRuleProfile::Multiplayer;
}

// The stock policy of a mode under a bootstrap profile, with the switches
// of a multiplayer mode class when one is given.
rules::rule_policy::RulePolicy stock_rule_policy_for_bootstrap(
    ScenarioGameMode mode, rules::rule_policy::BootstrapRuleProfile profile,
    std::optional<skirmish_modes::mp_mode_class::MpModeClass> mode_class = std::nullopt);

// Waypoint numbers below this are the one- to three-letter slots.
inline constexpr std::uint32_t kWaypointSlots = 18278;

struct ScenarioSession {
  // Holds a 32-bit seed.
  std::uint64_t seed = 0;
  std::string map_name{};
  std::string theater{};
  ScenarioGameMode game_mode = ScenarioGameMode::Campaign;
  std::optional<skirmish_modes::mp_mode_class::MpModeClass> multiplayer_mode_class{};
  rules::rule_policy::RulePolicy rule_policy{};
  // The interned ids of the observing houses.
  std::vector<std::uint32_t> observers{};
  // Set for network modes at start-up.
  std::optional<std::uint32_t> network_max_ahead_frames{};
  std::optional<command_queue::timing::NetworkCommandTiming> network_command_timing{};
  // The house index of each network source; empty: each source plays the
  // house of its own index.
  std::vector<std::uint8_t> shared_house_sources{};
  session::ControlAuthority control_authority{};
  session::LocalViewIdentity view{};
  // The map header's human start spots of a co-operative game.
  std::int32_t coop_human_start_spots = 4;
  // Present in a campaign mission only.
  std::optional<session::CampaignScenarioState> campaign{};
  std::uint16_t campaign_map_stage = 0;
  session::ScenarioServices services{};
  std::optional<timer::CdTimer> ice_growth_timer{};
  std::optional<util::native_x87::NativeF64Bits> carry_over_money{};
  std::int32_t carry_over_cap = 0;
  bool no_damage = false;
  bool free_radar = false;
  bool ignore_global_ai_triggers = false;
  bool train_crate = false;
  bool truck_crate = false;
  bool tiberium_death_to_visceroid = true;
  // Scenario switches, 0 or 1.
  std::uint8_t ice_growth = 1;
  std::uint8_t vein_growth = 1;
  bool tiberium_grows_flag = false;
  bool tiberium_spreads_flag = false;
  bool harvester_immune = false;
  bool computer_slot_has_team = false;
  std::int32_t ruv_tournament = 0;
  std::array<std::vector<std::string>, 2> ruv_squad_lists{};
  bool fixed_alliance = false;
  session::ScenarioLightingState lighting{};
  util::pixel_conversion::PixelConversionBounds pixel_conversion_bounds{};
  std::uint16_t map_width = 0;
  std::uint16_t map_height = 0;
  std::map<std::uint32_t, std::pair<std::uint16_t, std::uint16_t>> mp_start_waypoints{};
  // Waypoint number to cell (x, y); (0, 0) is no waypoint.
  std::map<std::uint32_t, std::pair<std::int16_t, std::int16_t>> waypoints{};
  // The interned house id given to each start slot.
  std::map<std::uint32_t, std::uint32_t> start_slot_houses{};
  bool victory_requested = false;
  bool defeat_requested = false;
  std::int32_t scenario_side = 0;
  session::GameOptions game_options{};
  // The logic frame the session has committed.
  std::uint64_t tick = 0;
  // binary_frame * 1000 / 15.
  std::uint64_t total_sim_ms = 0;
  // The retail engine's frame number.
  std::uint32_t binary_frame = 0;
  // Set once a map load or a saved game is committed; not saved.
  bool scenario_started = false;

  // Back at the main menu a campaign mission counts from 1 again.
  void reset_campaign_mission_counter_on_shell_exit() {
    if (campaign) campaign->mission_counter = 1;
  }

  // Keeps the numbers below kWaypointSlots.
  void install_waypoints(const std::map<std::uint32_t, std::pair<std::int16_t, std::int16_t>>& given);

  // The identity and scenario state, in tagged sections; a field at its
  // initial value writes no optional section. `house_order` is the houses'
  // ids in creation order.
  void fold_identity(std::span<const std::uint32_t> house_order, util::state_hasher::StateHasher& hasher) const;
  void fold_game_options(util::state_hasher::StateHasher& hasher) const;

  friend bool operator==(const ScenarioSession&, const ScenarioSession&) = default;
};

}  // namespace sim::scenario_session
