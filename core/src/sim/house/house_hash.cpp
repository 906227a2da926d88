#include "sim/house/house_hash.h"

#include <span>
#include <string_view>

#include "sim/house/houses.h"
#include "sim/session/scenario_session.h"
#include "util/state_hasher.h"

namespace sim::house {

using util::state_hasher::StateHasher;
using util::state_hasher::write_tag;

namespace {

void text(StateHasher& h, std::string_view s) {
  h.write(std::span(reinterpret_cast<const std::uint8_t*>(s.data()), s.size()));
  h.write_u8(0xFF);
}

void flag_tag(StateHasher& h, std::string_view tag, bool set) {
  if (set) write_tag(h, tag);
}

void i32_tag(StateHasher& h, std::string_view tag, std::int32_t value) {
  if (value == 0) return;
  write_tag(h, tag);
  h.write_i32(value);
}

void timer_tag(StateHasher& h, std::string_view tag, const timer::CdTimer& t) {
  if (t.start_frame == 0 && t.duration == 0) return;
  write_tag(h, tag);
  h.write_i32(t.start_frame);
  h.write_i32(t.duration);
}

void hash_initial_records(StateHasher& h, const HouseState& house) {
  if (house.initial_techno_records.empty()) return;
  write_tag(h, "house-initial-techno-records-v1");
  h.write_u64(house.initial_techno_records.size());
  for (const auto& [type, cell] : house.initial_techno_records) {
    h.write_u32(type.value);
    h.write_i16(cell.first);
    h.write_i16(cell.second);
  }
}

void hash_scouted_houses(StateHasher& h, const HouseState& house) {
  if (house.scouted_houses.empty()) return;
  write_tag(h, "house-scout-marks-v1");
  h.write_u64(house.scouted_houses.size());
  for (const auto id : house.scouted_houses) h.write_u32(id.value);
}

void hash_event_notifications(StateHasher& h, const HouseState& house) {
  if (house.building_capture_notified) {
    write_tag(h, "house-building-capture-notification-v1");
    h.write_u8(1);
  }
  bool any = false;
  for (const std::int32_t slot : house.last_built_types) any = any || slot != -1;
  if (!any) return;
  write_tag(h, "house-last-built-types-v1");
  h.write_u64(4);
  std::array<std::uint8_t, 16> block{};
  for (std::size_t i = 0; i < 4; ++i) {
    const auto bits = static_cast<std::uint32_t>(house.last_built_types[i]);
    for (std::size_t b = 0; b < 4; ++b) block[i * 4 + b] = static_cast<std::uint8_t>(bits >> (8 * b));
  }
  h.write(block);
}

void hash_native_and_scenario(StateHasher& h, const HouseState& house) {
  if (house.native_scenario_name) {
    write_tag(h, "house-native-scenario-name-v1");
    text(h, *house.native_scenario_name);
  }
  // The difficulty biases and scenario parameters are not held yet: at
  // their defaults they fold nothing.
  i32_tag(h, "house-scenario-credits-v1", house.economy.scenario_credits());
}

void hash_one(StateHasher& h, const scenario_session::ScenarioSession& session, const HouseState& house) {
  h.write_u32(house.name.value);
  // Not held yet: permanent factory plans.
  hash_initial_records(h, house);
  bool threat = false;
  for (const std::int32_t value : house.spatial_threat) threat = threat || value != 0;
  if (threat) {
    write_tag(h, "house-spatial-threat-v1");
    h.write_u64(house.spatial_threat.size());
    h.write(std::span(reinterpret_cast<const std::uint8_t*>(house.spatial_threat.data()),
                      house.spatial_threat.size() * sizeof(std::int32_t)));
  }
  h.write_i32(house.economy.credits());
  h.write_i32(house.economy.spent_credits());
  h.write_i32(house.economy.score());
  // Not held yet: the retained tiberium storage's fold.
  const MatchStatistics& stats = house.stats;
  if (stats != MatchStatistics{}) {
    write_tag(h, "house-match-statistics-v1");
    h.write_u32(stats.units_killed);
    h.write_u32(stats.buildings_killed);
    h.write_u32(stats.units_lost);
    h.write_u32(stats.buildings_lost);
    h.write_u32(stats.built);
  }
  // The identity values, in declaration order: the side, the human flag,
  // the player-control flag in network games (else the left-game flag), the
  // tech level.
  h.write_i32(house.side_index);
  h.write_u8(house.is_human);
  h.write_u8(scenario_session::is_network_mode(session.game_mode) ? house.player_control : house.left_game);
  h.write_i32(house.tech_level);
  // Not held yet: the commander and the bench handicap, which fold nothing
  // while absent and at zero, and the double and the byte that follow them,
  // which fold as 0.
  h.write_u64(0);
  h.write_u8(0);
  flag_tag(h, "house-flag-to-die-v1", house.to_die);
  flag_tag(h, "house-civilians-evacuated-v1", house.civilians_evacuated);
  h.write_u8(house.has_won);
  h.write_u8(house.has_lost);
  if (house.has_won || house.has_lost) {
    h.write_u64(1);
    h.write_u64(house.has_won ? 0 : 2 - static_cast<std::uint64_t>(house.has_lost));
  } else {
    h.write_u64(0);
  }
  h.write_u8(house.map_is_clear);
  h.write_u8(house.spy_sat_active);
  flag_tag(h, "house-initial-sight-refresh-v1", house.initial_sight_refresh_pending);
  house.tracking.hash_defeat_counters(h);
  flag_tag(h, "house-tech-recheck-v1", house.tech_recheck);
  if (house.self_heal_infantry != 0 || house.self_heal_units != 0) {
    write_tag(h, "house-self-heal-v1");
    h.write_i32(house.self_heal_infantry);
    h.write_i32(house.self_heal_units);
  }
  h.write_i32(house.current_iq);
  h.write_u8(static_cast<std::uint8_t>(house.difficulty));
  h.write_u8(house.multiplay_passive);
  h.write_u8(house.is_defeated);
  h.write_i32(house.authored_iq);
  // The strategy's emergency state is not held yet: its defaults (mode,
  // all-to-hunt bias, last building attack frame, last attacker house), no
  // fire-sale delay.
  h.write_i32(0);
  h.write_u8(0);
  h.write_i32(0);
  h.write_i32(-1);
  h.write_u64(house.grudge_scores.size());
  for (const auto& [id, score] : house.grudge_scores) {
    h.write_u32(id.value);
    h.write_i32(score);
  }
  h.write_u64(house.enemy_house.has_value());
  if (house.enemy_house) h.write_u32(house.enemy_house->value);
  hash_scouted_houses(h, house);
  h.write_u8(house.base_center.has_value());
  if (house.base_center) {
    h.write_u16(house.base_center->first);
    h.write_u16(house.base_center->second);
  }
  h.write_u16(house.alternate_base_center.first);
  h.write_u16(house.alternate_base_center.second);
  // Not held yet: the naval construction yards, the buildings and the
  // factory plants, which fold nothing while empty; the base projection,
  // plan and reservation, which fold their empty forms.
  h.write_i32(0);
  h.write_u64(0);
  h.write_u16(0);
  h.write_u16(0);
  for (int i = 0; i < 4; ++i) h.write_i32(0);
  h.write_u64(0);
  h.write(std::span<const std::uint8_t>{});
  h.write_u8(0);
  h.write_u8(0);
  h.write_u64(0);
  h.write_i32(0);
  h.write_u8(0);
  hash_event_notifications(h, house);
  bool produced = false;
  for (const auto& counts : house.produced_type_counts) produced = produced || !counts.empty();
  if (produced) {
    write_tag(h, "house-produced-type-counts-v1");
    h.write_u64(4);
    for (const auto& counts : house.produced_type_counts) {
      h.write_u64(counts.size());
      for (const auto& [index, count] : counts) {
        h.write_i32(index);
        h.write_i32(count);
      }
    }
  }
  if (house.lost_building) {
    write_tag(h, "house-lost-building-v1");
    h.write_u64(*house.lost_building);
  }
  i32_tag(h, "house-powered-unit-centers-v1", house.powered_unit_centers);
  hash_native_and_scenario(h, house);
  if (house.allow_win_tags != 0 || house.allow_win_timer.start_frame != -1 || house.allow_win_timer.duration != 0) {
    write_tag(h, "house-allow-win-tags-v1");
    h.write_i32(house.allow_win_tags);
    h.write_i32(house.allow_win_timer.start_frame);
    h.write_i32(house.allow_win_timer.duration);
  }
  // Not held yet: the superweapon targets, which fold nothing at their
  // defaults, and the double, byte, variant and i32 after them, which fold
  // as 0.
  h.write_u64(0);
  h.write_u8(0);
  h.write_u64(0);
  h.write_i32(0);
  const auto& force = house.tracking.force_values;
  if (force.infantry != 0 || force.vehicles != 0 || force.air != 0) {
    write_tag(h, "house-force-values-v1");
    h.write_i32(force.infantry);
    h.write_i32(force.vehicles);
    h.write_i32(force.air);
  }
  i32_tag(h, "house-airport-docks-v1", house.tracking.airport_docks);
  bool factories = false;
  for (const std::int32_t count : house.tracking.factories) factories = factories || count != 0;
  if (factories) {
    write_tag(h, "house-factory-counters-v1");
    h.write_u64(5);
    h.write(std::span(reinterpret_cast<const std::uint8_t*>(house.tracking.factories.data()), 20));
  }
  i32_tag(h, "house-war-factories-v1", house.tracking.war_factories);
  timer_tag(h, "house-strategy-timer-v1", house.strategy_timer);
  timer_tag(h, "house-enemy-search-timer-v1", house.enemy_search_timer);
  house.tracking.hash_ai_team_counters(h);
}

}  // namespace

void hash_houses(StateHasher& h, const scenario_session::ScenarioSession& session, const Houses& houses) {
  for (const auto& [id, house] : houses.states()) hash_one(h, session, house);
}

}  // namespace sim::house
