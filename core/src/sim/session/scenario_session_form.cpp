#include "sim/session/scenario_session_form.h"

#include <limits>

#include "sim/snapshot/saved_ids.h"
#include "util/save_codec/entry_points.h"
#include "util/save_codec/json.h"
#include "util/save_codec/layout.h"

namespace sim::session {

namespace {

using scenario_session::ScenarioSession;

std::optional<intern::InternedId> id_of(const std::optional<std::uint32_t>& value) {
  if (!value) return std::nullopt;
  return intern::InternedId{*value};
}

}  // namespace

ScenarioSessionForm to_form(const ScenarioSession& s) {
  ScenarioSessionForm f;
  f.seed = s.seed;
  f.map_name = s.map_name;
  f.theater = s.theater;
  f.game_mode = s.game_mode;
  f.multiplayer_mode_class = s.multiplayer_mode_class;
  f.rule_policy = s.rule_policy;
  f.observers.reserve(s.observers.size());
  for (const std::uint32_t id : s.observers) f.observers.push_back(intern::InternedId{id});
  // The installer refuses a max-ahead past the signed range.
  if (s.network_max_ahead_frames) {
    f.network_max_ahead_frames = static_cast<std::int32_t>(
        std::min<std::uint32_t>(*s.network_max_ahead_frames, std::numeric_limits<std::int32_t>::max()));
  }
  if (const auto& t = s.network_command_timing) {
    f.network_command_timing = NetworkCommandTimingForm{t->host_house, t->frame_send_rate, t->frames_per_second,
                                                        t->max_max_ahead, t->processing_millis};
  }
  f.shared_house_sources = s.shared_house_sources;
  f.control_authority = s.control_authority;
  f.view = {id_of(s.view.current_house), s.view.shared_house_source, s.view.watching, s.view.observer_sidebar};
  f.start_header.apply(::map::preview::ScenarioStartHeaderInput{s.coop_human_start_spots});
  f.campaign = s.campaign;
  f.campaign_map_stage = s.campaign_map_stage;
  f.input_locked = s.services.input_locked;
  f.chrono_screen = s.services.chrono_screen;
  f.scenario_pause = s.services.scenario_pause;
  f.scenario_countdown = s.services.scenario_countdown;
  f.carry_over_money = s.carry_over_money;
  f.carry_over_cap = s.carry_over_cap;
  f.no_damage = s.no_damage;
  f.free_radar = s.free_radar;
  f.ignore_global_ai_triggers = s.ignore_global_ai_triggers;
  f.train_crate = s.train_crate;
  f.truck_crate = s.truck_crate;
  f.tiberium_death_to_visceroid = s.tiberium_death_to_visceroid;
  f.ice_growth = s.ice_growth;
  f.vein_growth = s.vein_growth;
  f.tiberium_grows_flag = s.tiberium_grows_flag;
  f.tiberium_spreads_flag = s.tiberium_spreads_flag;
  f.harvester_immune = s.harvester_immune;
  f.computer_slot_has_team = s.computer_slot_has_team;
  f.ruv_tournament = s.ruv_tournament;
  f.ruv_squad_lists = s.ruv_squad_lists;
  f.fixed_alliance = s.fixed_alliance;
  f.lighting = s.lighting;
  f.pixel_conversion_bounds = s.pixel_conversion_bounds;
  f.map_width = s.map_width;
  f.map_height = s.map_height;
  f.mp_start_waypoints = s.mp_start_waypoints;
  f.waypoints = s.waypoints;
  for (const auto& [slot, house] : s.start_slot_houses) f.start_slot_houses.emplace(slot, intern::InternedId{house});
  f.victory_requested = s.victory_requested;
  f.defeat_requested = s.defeat_requested;
  f.scenario_side = s.scenario_side;
  f.game_options = s.game_options;
  f.shroud_growth_timer = s.services.shroud_growth_timer;
  f.fog_regrow_timer = s.services.fog_regrow_timer;
  f.ice_growth_timer = s.ice_growth_timer;
  f.tick = s.tick;
  f.total_sim_ms = s.total_sim_ms;
  f.binary_frame = s.binary_frame;
  return f;
}

std::expected<void, ScenarioSessionFormRefusal> from_form(ScenarioSession& saved, ScenarioSessionForm&& f) {
  // The layout tracer reads placeholders, which the checks would refuse.
  const bool checked = !util::save_codec::layout::describing();
  if (checked && f.network_max_ahead_frames && *f.network_max_ahead_frames < 0) {
    return std::unexpected(ScenarioSessionFormRefusal{"network max-ahead " +
                                                      std::to_string(*f.network_max_ahead_frames) + " is negative"});
  }
  if (checked && f.network_command_timing && f.network_command_timing->frame_send_rate == 0) {
    return std::unexpected(ScenarioSessionFormRefusal{"network command timing sends every 0 frames"});
  }
  ScenarioSession out;
  out.seed = f.seed;
  out.map_name = std::move(f.map_name);
  out.theater = std::move(f.theater);
  out.game_mode = f.game_mode;
  out.multiplayer_mode_class = f.multiplayer_mode_class;
  out.rule_policy = f.rule_policy;
  out.observers.reserve(f.observers.size());
  for (const intern::InternedId id : f.observers) out.observers.push_back(id.value);
  if (f.network_max_ahead_frames)
    out.network_max_ahead_frames = static_cast<std::uint32_t>(*f.network_max_ahead_frames);
  if (auto& t = f.network_command_timing) {
    out.network_command_timing = command_queue::timing::NetworkCommandTiming{
        t->host_house, t->frame_send_rate, t->frames_per_second, t->max_max_ahead, std::move(t->processing_millis)};
  }
  out.shared_house_sources = std::move(f.shared_house_sources);
  out.control_authority = std::move(f.control_authority);
  out.view.current_house =
      f.view.current_house ? std::optional<std::uint32_t>(f.view.current_house->value) : std::nullopt;
  out.view.shared_house_source = f.view.shared_house_source;
  out.view.watching = f.view.watching;
  out.view.observer_sidebar = f.view.observer_sidebar;
  out.coop_human_start_spots = f.start_header.coop_human_start_spots();
  out.campaign = std::move(f.campaign);
  out.campaign_map_stage = f.campaign_map_stage;
  out.services.input_locked = f.input_locked;
  out.services.chrono_screen = f.chrono_screen;
  out.services.scenario_pause = f.scenario_pause;
  out.services.scenario_countdown = std::move(f.scenario_countdown);
  out.carry_over_money = f.carry_over_money;
  out.carry_over_cap = f.carry_over_cap;
  out.no_damage = f.no_damage;
  out.free_radar = f.free_radar;
  out.ignore_global_ai_triggers = f.ignore_global_ai_triggers;
  out.train_crate = f.train_crate;
  out.truck_crate = f.truck_crate;
  out.tiberium_death_to_visceroid = f.tiberium_death_to_visceroid;
  out.ice_growth = f.ice_growth;
  out.vein_growth = f.vein_growth;
  out.tiberium_grows_flag = f.tiberium_grows_flag;
  out.tiberium_spreads_flag = f.tiberium_spreads_flag;
  out.harvester_immune = f.harvester_immune;
  out.computer_slot_has_team = f.computer_slot_has_team;
  out.ruv_tournament = f.ruv_tournament;
  out.ruv_squad_lists = std::move(f.ruv_squad_lists);
  out.fixed_alliance = f.fixed_alliance;
  out.lighting = std::move(f.lighting);
  out.pixel_conversion_bounds = f.pixel_conversion_bounds;
  out.map_width = f.map_width;
  out.map_height = f.map_height;
  out.mp_start_waypoints = std::move(f.mp_start_waypoints);
  out.waypoints = std::move(f.waypoints);
  for (const auto& [slot, house] : f.start_slot_houses) out.start_slot_houses.emplace(slot, house.value);
  out.victory_requested = f.victory_requested;
  out.defeat_requested = f.defeat_requested;
  out.scenario_side = f.scenario_side;
  out.game_options = f.game_options;
  out.services.shroud_growth_timer = f.shroud_growth_timer;
  out.services.fog_regrow_timer = f.fog_regrow_timer;
  out.ice_growth_timer = f.ice_growth_timer;
  out.tick = f.tick;
  out.total_sim_ms = f.total_sim_ms;
  out.binary_frame = f.binary_frame;
  saved = std::move(out);
  return {};
}

util::Result<std::vector<std::uint8_t>> scenario_session_to_bytes(const ScenarioSession& saved) {
  auto bytes = util::save_codec::serialize(saved);
  if (!bytes) return std::unexpected(util::Error(bytes.error()).context("cannot save the scenario session"));
  return std::move(*bytes);
}

util::Result<ScenarioSession> scenario_session_from_bytes(std::span<const std::uint8_t> bytes) {
  constexpr std::string_view kContext = "cannot restore the scenario session";
  auto read = util::save_codec::deserialize<ScenarioSession>(bytes);
  if (!read) return std::unexpected(util::Error(read.error()).context(std::string(kContext)));
  if (!read->rest.empty()) {
    return std::unexpected(util::Error(std::to_string(read->rest.size()) + " bytes follow the scenario session")
                               .context(std::string(kContext)));
  }
  return std::move(read->value);
}

util::Result<ScenarioSession> scenario_session_from_older_bytes(std::span<const std::uint8_t> bytes,
                                                                const util::save_codec::PreviousLayout& previous) {
  constexpr std::string_view kContext = "cannot restore the scenario session of an older save";
  std::vector<util::save_codec::Insertion> insertions;
  std::vector<util::save_codec::Removal> removals;
  auto read =
      util::save_codec::deserialize_previous_with_removals<ScenarioSession>(bytes, previous, insertions, removals);
  if (!read) return std::unexpected(util::Error(read.error()).context(std::string(kContext)));
  if (!read->rest.empty()) {
    return std::unexpected(util::Error(std::to_string(read->rest.size()) + " bytes follow the scenario session")
                               .context(std::string(kContext)));
  }
  return std::move(read->value);
}

util::Result<std::string> scenario_session_to_json(const ScenarioSession& saved) {
  auto text = util::save_codec::to_json_text(saved);
  if (!text) return std::unexpected(util::Error(text.error()).context("cannot write the scenario session"));
  return std::move(*text);
}

util::Result<ScenarioSession> scenario_session_from_json(std::string_view text) {
  auto read = util::save_codec::from_json_text<ScenarioSession>(text);
  if (!read) return std::unexpected(util::Error(read.error().message()).context("cannot read the scenario session"));
  return std::move(*read);
}

util::Result<void> check_scenario_session_ids(const ScenarioSession& saved, std::size_t name_count) {
  auto walked = snapshot::saved_ids::walk(saved, name_count);
  if (!walked) return std::unexpected(util::Error(walked.error().message()));
  return {};
}

}  // namespace sim::session
