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
#include "sim/intern/intern.h"
#include "sim/session/scenario_session.h"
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

// The session as both forms carry it: the session's own fields as it holds
// them, and those the forms hold in a form of their own (interned ids, a
// signed max-ahead, the timing and view forms, the start header).
struct ScenarioSessionForm {
  static constexpr std::string_view kSavedName = "ScenarioSession";
  static constexpr bool kJsonSkipUnknownKeys = true;

  // Where a read leaves a field out (an older layout) the form keeps its
  // initial value: the session's, but stopped service timers.
  static scenario_session::ScenarioSession initial_session() {
    scenario_session::ScenarioSession initial;
    initial.services.shroud_growth_timer = timer::CdTimer{};
    initial.services.fog_regrow_timer = timer::CdTimer{};
    return initial;
  }

  // The session; those of its fields the form holds below in a form of
  // their own are neither written nor read from it.
  scenario_session::ScenarioSession session = initial_session();
  std::vector<intern::InternedId> observers;
  std::optional<std::int32_t> network_max_ahead_frames;
  std::optional<NetworkCommandTimingForm> network_command_timing;
  LocalViewIdentityForm view;
  ::map::preview::ScenarioStartHeader start_header;
  std::map<std::uint32_t, intern::InternedId> start_slot_houses;

  template <class V>
  void fields(V& v) {
    v.field("seed", session.seed);
    v.field("map_name", session.map_name);
    v.field("theater", session.theater);
    v.field("game_mode", session.game_mode);
    v.field("multiplayer_mode_class", session.multiplayer_mode_class);
    v.field("rule_policy", session.rule_policy);
    v.field("observers", observers);
    v.field("network_max_ahead_frames", network_max_ahead_frames);
    v.field("network_command_timing", network_command_timing);
    v.field("shared_house_sources", session.shared_house_sources);
    v.field("control_authority", session.control_authority);
    v.field("view", view);
    v.field("start_header", start_header);
    v.field("campaign", session.campaign);
    v.field("campaign_map_stage", session.campaign_map_stage);
    v.field("input_locked", session.services.input_locked);
    v.field("chrono_screen", session.services.chrono_screen);
    v.field("scenario_pause", session.services.scenario_pause);
    v.field("scenario_countdown", session.services.scenario_countdown);
    v.field("carry_over_money", session.carry_over_money);
    v.field("carry_over_cap", session.carry_over_cap);
    v.field("no_damage", session.no_damage);
    v.field("free_radar", session.free_radar);
    v.field("ignore_global_ai_triggers", session.ignore_global_ai_triggers);
    v.field("train_crate", session.train_crate);
    v.field("truck_crate", session.truck_crate);
    v.field("tiberium_death_to_visceroid", session.tiberium_death_to_visceroid);
    v.field("ice_growth", session.ice_growth);
    v.field("vein_growth", session.vein_growth);
    v.field("tiberium_grows_flag", session.tiberium_grows_flag);
    v.field("tiberium_spreads_flag", session.tiberium_spreads_flag);
    v.field("harvester_immune", session.harvester_immune);
    v.field("computer_slot_has_team", session.computer_slot_has_team);
    v.field("ruv_tournament", session.ruv_tournament);
    v.field("ruv_squad_lists", session.ruv_squad_lists);
    v.field("fixed_alliance", session.fixed_alliance);
    v.field("lighting", session.lighting);
    v.field("pixel_conversion_bounds", session.pixel_conversion_bounds);
    v.field("map_width", session.map_width);
    v.field("map_height", session.map_height);
    v.field("mp_start_waypoints", session.mp_start_waypoints);
    v.field("waypoints", session.waypoints);
    v.field("start_slot_houses", start_slot_houses);
    v.field("victory_requested", session.victory_requested);
    v.field("defeat_requested", session.defeat_requested);
    v.field("scenario_side", session.scenario_side);
    v.field("game_options", session.game_options);
    v.field("shroud_growth_timer", session.services.shroud_growth_timer);
    v.field("fog_regrow_timer", session.services.fog_regrow_timer);
    v.field("ice_growth_timer", session.ice_growth_timer);
    v.field("tick", session.tick);
    v.field("total_sim_ms", session.total_sim_ms);
    v.field("binary_frame", session.binary_frame);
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
