#pragma once

// The two forms in which a scenario session leaves the program: its saved
// form inside a saved game (the save codec's bytes, fields in order without
// names) and its replay form, the compact JSON object a replay writes under
// "admitted". Both carry the same fields in the same order under the same
// names. The world's session is saved as this one record (its proxy).
// Neither form holds `started` or the view's replay-observer flag: a
// session read back has both false.

#include <array>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "map/preview.h"
#include "sim/intern.h"
#include "sim/scenario_session.h"
#include "util/error.h"
#include "util/save_codec/forms.h"
#include "util/save_codec/instances.h"
#include "util/save_codec/native_float_forms.h"
#include "util/save_codec/previous_layout.h"

namespace sim::session {

struct NetworkCommandTimingForm {
  static constexpr std::string_view kSavedName = "NetworkCommandTiming";
  static constexpr bool kJsonSkipUnknownKeys = true;
  std::int8_t host_house = 0;
  std::uint8_t frame_send_rate = 1;
  std::uint16_t frames_per_second = 30;
  std::uint16_t max_max_ahead = 0;
  std::map<std::int8_t, std::optional<std::uint16_t>> processing_millis;
  template <class V>
  void fields(V& v) {
    v.field("host_house", host_house);
    v.field("frame_send_rate", frame_send_rate);
    v.field("frames_per_second", frames_per_second);
    v.field("max_max_ahead", max_max_ahead);
    v.field("processing_millis", processing_millis);
  }
};

struct LocalViewIdentityForm {
  static constexpr std::string_view kSavedName = "LocalViewIdentity";
  static constexpr bool kJsonSkipUnknownKeys = true;
  std::optional<intern::InternedId> current_house;
  std::optional<std::int8_t> shared_house_source;
  bool watching = false;
  bool observer_sidebar = false;
  template <class V>
  void fields(V& v) {
    v.field("current_house", current_house);
    v.field("shared_house_source", shared_house_source);
    v.field("watching", watching);
    v.field("observer_sidebar", observer_sidebar);
  }
};

// The session as both forms carry it.
struct ScenarioSessionForm {
  static constexpr std::string_view kSavedName = "ScenarioSession";
  static constexpr bool kJsonSkipUnknownKeys = true;
  using Cell = std::pair<std::uint16_t, std::uint16_t>;
  using SignedCell = std::pair<std::int16_t, std::int16_t>;

  std::uint64_t seed = 0;
  std::string map_name;
  std::string theater;
  scenario_session::ScenarioGameMode game_mode = scenario_session::ScenarioGameMode::Campaign;
  std::optional<skirmish_modes::mp_mode_class::MpModeClass> multiplayer_mode_class;
  rules::rule_policy::RulePolicy rule_policy;
  std::vector<intern::InternedId> observers;
  std::optional<std::int32_t> network_max_ahead_frames;
  std::optional<NetworkCommandTimingForm> network_command_timing;
  std::vector<std::uint8_t> shared_house_sources;
  ControlAuthority control_authority;
  LocalViewIdentityForm view;
  ::map::preview::ScenarioStartHeader start_header;
  std::optional<CampaignScenarioState> campaign;
  std::uint16_t campaign_map_stage = 0;
  bool input_locked = false;
  ChronoScreenState chrono_screen;
  ScenarioPause scenario_pause;
  ScenarioCountdown scenario_countdown;
  std::optional<util::native_x87::NativeF64Bits> carry_over_money;
  std::int32_t carry_over_cap = 0;
  bool no_damage = false;
  bool free_radar = false;
  bool ignore_global_ai_triggers = false;
  bool train_crate = false;
  bool truck_crate = false;
  bool tiberium_death_to_visceroid = true;
  std::uint8_t ice_growth = 1;
  std::uint8_t vein_growth = 1;
  bool tiberium_grows_flag = false;
  bool tiberium_spreads_flag = false;
  bool harvester_immune = false;
  bool computer_slot_has_team = false;
  std::int32_t ruv_tournament = 0;
  std::array<std::vector<std::string>, 2> ruv_squad_lists;
  bool fixed_alliance = false;
  ScenarioLightingState lighting;
  util::pixel_conversion::PixelConversionBounds pixel_conversion_bounds;
  std::uint16_t map_width = 0;
  std::uint16_t map_height = 0;
  std::map<std::uint32_t, Cell> mp_start_waypoints;
  std::map<std::uint32_t, SignedCell> waypoints;
  std::map<std::uint32_t, intern::InternedId> start_slot_houses;
  bool victory_requested = false;
  bool defeat_requested = false;
  std::int32_t scenario_side = 0;
  GameOptions game_options;
  timer::CdTimer shroud_growth_timer;
  timer::CdTimer fog_regrow_timer;
  std::optional<timer::CdTimer> ice_growth_timer;
  std::uint64_t tick = 0;
  std::uint64_t total_sim_ms = 0;
  std::uint32_t binary_frame = 0;

  template <class V>
  void fields(V& v) {
    v.field("seed", seed);
    v.field("map_name", map_name);
    v.field("theater", theater);
    v.field("game_mode", game_mode);
    v.field("multiplayer_mode_class", multiplayer_mode_class);
    v.field("rule_policy", rule_policy);
    v.field("observers", observers);
    v.field("network_max_ahead_frames", network_max_ahead_frames);
    v.field("network_command_timing", network_command_timing);
    v.field("shared_house_sources", shared_house_sources);
    v.field("control_authority", control_authority);
    v.field("view", view);
    v.field("start_header", start_header);
    v.field("campaign", campaign);
    v.field("campaign_map_stage", campaign_map_stage);
    v.field("input_locked", input_locked);
    v.field("chrono_screen", chrono_screen);
    v.field("scenario_pause", scenario_pause);
    v.field("scenario_countdown", scenario_countdown);
    v.field("carry_over_money", carry_over_money);
    v.field("carry_over_cap", carry_over_cap);
    v.field("no_damage", no_damage);
    v.field("free_radar", free_radar);
    v.field("ignore_global_ai_triggers", ignore_global_ai_triggers);
    v.field("train_crate", train_crate);
    v.field("truck_crate", truck_crate);
    v.field("tiberium_death_to_visceroid", tiberium_death_to_visceroid);
    v.field("ice_growth", ice_growth);
    v.field("vein_growth", vein_growth);
    v.field("tiberium_grows_flag", tiberium_grows_flag);
    v.field("tiberium_spreads_flag", tiberium_spreads_flag);
    v.field("harvester_immune", harvester_immune);
    v.field("computer_slot_has_team", computer_slot_has_team);
    v.field("ruv_tournament", ruv_tournament);
    v.field("ruv_squad_lists", ruv_squad_lists);
    v.field("fixed_alliance", fixed_alliance);
    v.field("lighting", lighting);
    v.field("pixel_conversion_bounds", pixel_conversion_bounds);
    v.field("map_width", map_width);
    v.field("map_height", map_height);
    v.field("mp_start_waypoints", mp_start_waypoints);
    v.field("waypoints", waypoints);
    v.field("start_slot_houses", start_slot_houses);
    v.field("victory_requested", victory_requested);
    v.field("defeat_requested", defeat_requested);
    v.field("scenario_side", scenario_side);
    v.field("game_options", game_options);
    v.field("shroud_growth_timer", shroud_growth_timer);
    v.field("fog_regrow_timer", fog_regrow_timer);
    v.field("ice_growth_timer", ice_growth_timer);
    v.field("tick", tick);
    v.field("total_sim_ms", total_sim_ms);
    v.field("binary_frame", binary_frame);
  }
};

// What a form may hold that the session refuses: a negative max-ahead, a
// network timing that sends every 0 frames.
struct ScenarioSessionFormRefusal {
  std::string text;
  const std::string& message() const { return text; }
};

ScenarioSessionForm to_form(const scenario_session::ScenarioSession& saved);
std::expected<void, ScenarioSessionFormRefusal> from_form(scenario_session::ScenarioSession& saved,
                                                          ScenarioSessionForm&& form);

// The saved form; reading refuses bytes past the session's end.
util::Result<std::vector<std::uint8_t>> scenario_session_to_bytes(const scenario_session::ScenarioSession& saved);
util::Result<scenario_session::ScenarioSession> scenario_session_from_bytes(std::span<const std::uint8_t> bytes);

// Saves made before the session held its ice growth timer lack that one
// field; the snapshot's older layouts name it so.
inline constexpr std::array<std::string_view, 1> kFieldsBeforeIceGrowthTimer = {"ice_growth_timer"};
// The saved form of a save written under an older layout: fields the
// layout lacks read as their zero bytes (the ice growth timer as absent).
util::Result<scenario_session::ScenarioSession> scenario_session_from_older_bytes(
    std::span<const std::uint8_t> bytes, const util::save_codec::PreviousLayout& previous);

// The replay form: compact JSON text, every key present, absent optionals
// null.
util::Result<std::string> scenario_session_to_json(const scenario_session::ScenarioSession& saved);
// The object form (keys in any order, unknown keys skipped, the six optional
// keys may be absent) or the array form of the values in order.
util::Result<scenario_session::ScenarioSession> scenario_session_from_json(std::string_view text);

// Every interned id the session holds is below the save's name count.
util::Result<void> check_scenario_session_ids(const scenario_session::ScenarioSession& saved, std::size_t name_count);

}  // namespace sim::session

template <>
struct util::save_codec::EnumForm<sim::scenario_session::ScenarioGameMode> {
  static constexpr std::string_view kName = "ScenarioGameMode";
  static constexpr std::array<std::string_view, 5> kVariants = {"Campaign", "Lan", "Ruv", "Skirmish", "Other"};
};

template <>
struct util::save_codec::ProxyForm<sim::scenario_session::ScenarioSession> {
  using Proxy = sim::session::ScenarioSessionForm;
  static Proxy to_proxy(const sim::scenario_session::ScenarioSession& saved) { return sim::session::to_form(saved); }
  static std::expected<void, sim::session::ScenarioSessionFormRefusal> from_proxy(
      sim::scenario_session::ScenarioSession& saved, Proxy&& form) {
    return sim::session::from_form(saved, std::move(form));
  }
};

// The form's codec, compiled once per family (scenario_session_saved_<family>.cpp).
TILMARK_SAVE_CODEC_EXTERN(sim::session::ScenarioSessionForm);
