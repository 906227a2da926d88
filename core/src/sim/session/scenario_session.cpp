/*
 * Builds the stock rule policy of a game mode, replaces a session's waypoints, and feeds session
 * state into a StateHasher in a fixed order. Part of the state is written unconditionally. The
 * rest goes into optional sections, opened by a tag or number and written only when a value is
 * present or departs from its resting value. Values go in without field names, so the order of the
 * writes and the text of the tags are part of the result. fold_identity rebuilds the stock policy
 * to decide whether the session's own needs writing, and folds the lighting last; game options are
 * folded by a separate call.
 */
#include "sim/session/scenario_session.h"

#include <string_view>

#include "util/state_hasher.h"

namespace sim::scenario_session {

namespace {

using rules::rule_policy::BootstrapRuleProfile;
using rules::rule_policy::RulePolicy;
using util::state_hasher::StateHasher;
using util::state_hasher::write_tag;

// No length is written, so the closing 255 marks where the text ends. That byte cannot occur in
// valid UTF-8, so "ab" followed by "c" stays distinct from "a" followed by "bc".
void write_text(StateHasher& h, std::string_view text) {
  h.write(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  h.write_u8(255);
}

// Goes in front of an optional value, so that an absent value and a present zero fold differently:
// 0 alone against 1 and then 0.
void write_presence(StateHasher& h, bool present) { h.write_i64(present ? 1 : 0); }

void write_timer(StateHasher& h, const timer::CdTimer& timer) {
  h.write_i32(timer.start_frame);
  h.write_i32(timer.duration);
}

void write_units(StateHasher& h, const session::ScenarioLightProfileUnits& units) {
  h.write_i32(units.ambient_percent);
  h.write_i32(units.red_percent);
  h.write_i32(units.green_percent);
  h.write_i32(units.blue_percent);
  h.write_i32(units.ground_units);
  h.write_i32(units.level_units);
}

// Both unit profiles, the ambient levels, the selected profile and the timer are written
// unconditionally. The blocks after them each need a reason to be written, so lighting that uses
// none of them folds as the plain part alone.
void fold_lighting(StateHasher& h, const session::ScenarioLightingState& light) {
  write_units(h, light.normal);
  write_units(h, light.ion);
  h.write_i32(light.current_ambient);
  h.write_i32(light.target_ambient);
  h.write_u8(static_cast<std::uint8_t>(light.selected_profile));
  write_timer(h, light.transition_timer);
  // The comparison is with a freshly built lighting state, so a changed initial value of dominator
  // also moves the point at which this section appears. A change rate other than 1 opens it even
  // when the units are untouched.
  if (light.dominator != session::ScenarioLightingState{}.dominator || light.dominator_change_rate != 1) {
    h.write_u16(13692);
    write_units(h, light.dominator);
    h.write_i32(light.dominator_change_rate);
  }
  const auto& flash = light.nuke_flash;
  // The resting flash is start -1, duration -1, status Off, with a change rate of 1. One departure
  // is enough to write all four values.
  if (light.nuke_change_rate != 1 || flash.start != -1 || flash.duration != -1 ||
      flash.status != session::NukeFlashStatus::Off) {
    h.write_u16(13688);
    h.write_i32(light.nuke_change_rate);
    h.write_i64(static_cast<std::int64_t>(flash.status));
    h.write_i32(flash.start);
    h.write_i32(flash.duration);
  }
  const auto& overrides = light.ambient_change_overrides;
  // One set entry writes both, each behind its presence mark, so the position is kept: an empty
  // first and a set second entry give 0, then 1 and the bits. The count 2 is a literal and has to
  // stay in step with the array.
  if (overrides[0] || overrides[1]) {
    h.write_u16(5736);
    h.write_u64(2);
    for (const auto& entry : overrides) {
      write_presence(h, entry.has_value());
      if (entry) h.write_u64(entry->bits());
    }
  }
  // Presence of the outer optional is enough: four empty entries still write the tag, the count
  // and their absence marks.
  if (light.onyx_light) {
    write_tag(h, "onyx-sw-light-v1");
    h.write_u64(4);
    for (const auto& entry : *light.onyx_light) {
      write_presence(h, entry.has_value());
      if (entry) h.write_i32(*entry);
    }
  }
}

// Called only for a session that has campaign state, so the tag itself records that presence. The
// player difficulty goes in twice, once from the restart carry-over and once from the running
// campaign, because the two are separate fields and may differ.
void fold_campaign_startup(StateHasher& h, const session::CampaignScenarioState& campaign) {
  write_tag(h, "scenario-campaign-startup-v1");
  h.write_i32(campaign.campaign_index);
  const session::CampaignCarryOver& carry = campaign.restart_carry_over;
  // The count goes ahead of the flags, which keeps the flags apart from the values that follow
  // them.
  h.write_u64(carry.globals.size());
  for (const bool flag : carry.globals) h.write_u8(flag ? 1 : 0);
  h.write_i32(static_cast<std::int32_t>(carry.player_difficulty));
  h.write_i32(carry.countdown_frames);
  h.write_i32(carry.money);
  h.write_u16(carry.map_stage);
  h.write_i32(campaign.mission_counter);
  h.write_i32(static_cast<std::int32_t>(campaign.player_difficulty));
  h.write_i32(static_cast<std::int32_t>(campaign.computer_difficulty));
}

}  // namespace

// The profile picks the base policy, while the mode still decides the ownerless terrain switch: on
// for Campaign and Skirmish, off for the others. Profile and mode are independent arguments;
// fold_identity derives the first from the second through bootstrap_rule_profile.
RulePolicy stock_rule_policy_for_bootstrap(ScenarioGameMode mode, BootstrapRuleProfile profile,
                                           std::optional<skirmish_modes::mp_mode_class::MpModeClass> mode_class) {
  const bool single = is_single_player(mode);
  // The campaign profile starts from a default RulePolicy and returns before mode_class is looked
  // at. With mode Campaign both switches come out true; with Lan both would be false.
  if (profile == BootstrapRuleProfile::Campaign) {
    return RulePolicy{}.with_allows_ownerless_terrain_logic(single).with_counts_player_control_as_human(
        !is_network_mode(mode));
  }
  RulePolicy policy = RulePolicy::stock_multiplayer().with_allows_ownerless_terrain_logic(single);
  if (!mode_class) {
    // Without a mode class, network modes lose the psychic reveal exclusions, while Skirmish and
    // Other keep what the stock multiplayer policy says.
    if (is_network_mode(mode)) policy = policy.with_onyx_psychic_reveal_exclusions(false);
    return policy;
  }
  const auto flags = skirmish_modes::mp_mode_class::policy(*mode_class);
  // Map additions and the reveal exclusions are combined with the base by "and", so a mode class
  // can turn them off but not on. The other switches are simply replaced by the class's values.
  // With a class given, a network mode does not by itself drop the exclusions.
  return policy.with_mod_map_additions(policy.mod_map_additions() && flags.mod_map_additions)
      .with_shared_allied_victory(flags.shared_allied_victory)
      .with_skips_network_score_dialog(flags.skips_network_score_dialog)
      .with_paranoid_ignores_allies_allowed(flags.paranoid_ignores_allies_allowed)
      .with_network_diplomacy_briefing(flags.network_diplomacy_briefing)
      .with_starting_house_role_alliances(flags.starting_house_role_alliances)
      .with_onyx_psychic_reveal_exclusions(policy.onyx_psychic_reveal_exclusions() &&
                                           !flags.paranoid_ignores_allies_allowed);
}

// Replaces the whole set instead of merging. The argument must not be the session's own waypoints
// map, since that is emptied before the loop reads it.
void ScenarioSession::install_waypoints(const std::map<std::uint32_t, std::pair<std::int16_t, std::int16_t>>& given) {
  waypoints.clear();
  for (const auto& [number, cell] : given) {
    // Number 18277 is kept and 18278 is dropped without notice. The source map runs in ascending
    // order, so each kept entry belongs at the end and the hint is exact.
    if (number < kWaypointSlots) waypoints.emplace_hint(waypoints.end(), number, cell);
  }
}

// Observers, the local view, the tick counters and the victory and defeat requests take no part in
// this fold. A new field should follow the optional pattern, silent at its initial value, if
// sessions that do not use it are to keep their present result.
void ScenarioSession::fold_identity(std::span<const std::uint32_t> house_order, StateHasher& h) const {
  h.write_u64(seed);
  write_text(h, map_name);
  write_text(h, theater);
  h.write_i64(static_cast<std::int64_t>(game_mode));
  write_presence(h, multiplayer_mode_class.has_value());
  if (multiplayer_mode_class) h.write_i64(static_cast<std::int64_t>(*multiplayer_mode_class));
  // The commander rules switch is copied from the session's policy into the stock one, so that
  // switch alone does not open the section. Once another flag differs, the whole flags word is
  // written.
  const RulePolicy stock =
      stock_rule_policy_for_bootstrap(game_mode, bootstrap_rule_profile(game_mode), multiplayer_mode_class)
          .with_tilm_commander_player_rules(rule_policy.tilm_commander_player_rules());
  if (rule_policy.flags != stock.flags) {
    write_tag(h, "scenario-rule-policy-v1");
    h.write_u64(rule_policy.flags);
  }
  // The source-to-house list is folded only inside this section, with its own count. Grants are
  // written in stored order, so the same grants in another order fold differently.
  if (const auto& table = control_authority.delegated) {
    write_tag(h, "scenario-control-grants-v2");
    h.write_u64(table->source_count);
    h.write_u64(shared_house_sources.size());
    h.write(std::span(shared_house_sources.data(), shared_house_sources.size()));
    h.write_u64(table->entries.size());
    for (const session::ControlGrant& grant : table->entries) {
      h.write_i8(grant.source);
      h.write_u8(grant.house);
      h.write_i64(static_cast<std::int64_t>(grant.level));
    }
  }
  write_presence(h, network_max_ahead_frames.has_value());
  if (network_max_ahead_frames) h.write_i32(static_cast<std::int32_t>(*network_max_ahead_frames));
  if (network_command_timing) {
    const auto& timing = *network_command_timing;
    write_tag(h, "network-command-timing-v1");
    h.write_i8(timing.host_house);
    h.write_u8(timing.frame_send_rate);
    h.write_u16(timing.frames_per_second);
    h.write_u16(timing.max_max_ahead);
    h.write_u64(timing.processing_millis.size());
    // The map yields sources in ascending order whatever the order of insertion. A source without
    // a measured time still writes its index and an absence mark.
    for (const auto& [source, millis] : timing.processing_millis) {
      h.write_i8(source);
      write_presence(h, millis.has_value());
      if (millis) h.write_u16(*millis);
    }
  }
  h.write_i32(coop_human_start_spots);
  if (campaign) fold_campaign_startup(h, *campaign);
  if (campaign_map_stage != 0) {
    write_tag(h, "scenario-map-stage-v1");
    h.write_u16(campaign_map_stage);
  }
  const auto& pause = services.scenario_pause;
  // The saved input lock counts only while a pause is held or timed; with depth 0 and no timing
  // its value is ignored.
  if (pause.depth != 0 || pause.timed) {
    write_tag(h, "scenario-pause-v1");
    h.write_u32(pause.depth);
    h.write_u8(pause.timed);
    h.write_u8(pause.prior_input_locked);
  }
  // The tag alone carries the value: written means locked. The plain switches further down work in
  // the same way.
  if (services.input_locked) write_tag(h, "scenario-input-lock-v1");
  const auto& chrono = services.chrono_screen;
  // In phase 0 the remaining and total durations are ignored, so leftovers there do not affect the
  // result.
  if (chrono.phase != 0) {
    write_tag(h, "scenario-chrono-screen-v1");
    h.write_u8(chrono.phase);
    h.write_i32(chrono.remaining);
    h.write_i32(chrono.duration);
    h.write_u8(chrono.prior_input_locked);
  }
  const auto& countdown = services.scenario_countdown;
  // The resting countdown has start frame -1, unlike the shroud and fog timers below, which are
  // silent only at start 0 and duration 0.
  if (countdown.inherit || countdown.timer.start_frame != -1 || countdown.timer.duration != 0 ||
      !countdown.caption.empty()) {
    write_tag(h, "scenario-countdown-v1");
    write_timer(h, countdown.timer);
    write_text(h, countdown.caption);
    h.write_u8(countdown.inherit);
  }
  if (services.shroud_growth_timer != timer::CdTimer{0, 0}) {
    write_tag(h, "scenario-shroud-growth-timer-v1");
    write_timer(h, services.shroud_growth_timer);
  }
  if (services.fog_regrow_timer != timer::CdTimer{0, 0}) {
    write_tag(h, "scenario-fog-regrow-timer-v1");
    write_timer(h, services.fog_regrow_timer);
  }
  // Presence decides here, not the value: a timer of 0 and 0 that is present still writes its
  // section.
  if (ice_growth_timer) {
    write_tag(h, "scenario-ice-growth-timer-v1");
    write_timer(h, *ice_growth_timer);
  }
  // Absent money and a positive zero both give 0 and fold alike. A cap on its own opens the
  // section too, with 0 written for the money.
  const std::uint64_t money = carry_over_money ? carry_over_money->bits() : 0;
  if (money != 0 || carry_over_cap != 0) {
    write_tag(h, "scenario-campaign-money-policy-v1");
    h.write_u64(money);
    h.write_i32(carry_over_cap);
  }
  if (!waypoints.empty()) {
    write_tag(h, "scenario-waypoints-v1");
    h.write_u64(waypoints.size());
    for (const auto& [number, cell] : waypoints) {
      h.write_u32(number);
      h.write_i16(cell.first);
      h.write_i16(cell.second);
    }
  }
  if (no_damage) write_tag(h, "scenario-no-damage-v1");
  if (free_radar) write_tag(h, "scenario-free-radar-v1");
  if (ignore_global_ai_triggers) write_tag(h, "scenario-ignore-global-ai-triggers-v1");
  if (train_crate) write_tag(h, "scenario-train-crate-v1");
  if (truck_crate) write_tag(h, "scenario-truck-crate-v1");
  // Tested the other way round because this switch starts as true; the tag records that it has
  // been turned off.
  if (!tiberium_death_to_visceroid) write_tag(h, "scenario-no-tiberium-death-to-visceroid-v1");
  if (vein_growth != 1) {
    // This tag carries no version suffix.
    write_tag(h, "scenario-vein-growth");
    h.write_u8(vein_growth);
  }
  if (ice_growth != 1) {
    write_tag(h, "scenario-ice-growth-v1");
    h.write_u8(ice_growth);
  }
  if (tiberium_grows_flag) write_tag(h, "scenario-tiberium-grows-v1");
  if (tiberium_spreads_flag) write_tag(h, "scenario-tiberium-spreads-v1");
  if (harvester_immune) write_tag(h, "scenario-harvester-immune-v1");
  if (computer_slot_has_team) write_tag(h, "scenario-computer-slot-team-v1");
  if (ruv_tournament != 0) {
    write_tag(h, "scenario-ruv-tournament-v1");
    h.write_i32(ruv_tournament);
  }
  if (fixed_alliance) write_tag(h, "scenario-fixed-alliance-v1");
  h.write_u16(map_width);
  h.write_u16(map_height);
  h.write_u64(mp_start_waypoints.size());
  for (const auto& [number, value] : mp_start_waypoints) {
    h.write_u32(number);
    h.write_u16(value.first);
    h.write_u16(value.second);
  }
  h.write_u64(start_slot_houses.size());
  for (const auto& [slot, house] : start_slot_houses) {
    h.write_u32(slot);
    h.write_u32(house);
  }
  // The caller supplies the ids in creation order and they are not sorted here, so the same houses
  // in another order give another result.
  h.write_u64(house_order.size());
  for (const std::uint32_t id : house_order) h.write_u32(id);
  fold_lighting(h, lighting);
}

// The plain options are written by position alone, so moving an entry within a list or between the
// lists changes the result. The last three options write nothing at their resting values.
void ScenarioSession::fold_game_options(StateHasher& h) const {
  const auto& o = game_options;
  for (const bool flag :
       {o.short_game, o.bases, o.bridges_destroyable, o.super_weapons, o.build_off_ally, o.crates, o.mcv_redeploy,
        o.fog_of_war, o.shroud, o.tiberium_grows, o.multi_engineer, o.harvester_truce}) {
    h.write_u8(flag);
  }
  h.write_u8(o.ally_change_allowed);
  for (const bool ban : {o.bans.zudo, o.bans.france, o.bans.spy, o.bans.stolen_tech}) h.write_u8(ban);
  for (const std::int32_t value :
       {o.starting_credits, o.unit_count, o.tech_level, o.game_speed, o.ai_difficulty, o.ai_players}) {
    h.write_i32(value);
  }
  if (o.no_harvester_auto_attack) write_tag(h, "no-harvester-auto-attack-v1");
  if (o.upgrade_crate_limit != 0) {
    write_tag(h, "upgrade-crate-limit-v1");
    h.write_u16(o.upgrade_crate_limit);
  }
  if (o.extra_upgrade_crates) write_tag(h, "extra-upgrade-crates-v1");
}

}  // namespace sim::scenario_session
