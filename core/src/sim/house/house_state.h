#pragma once

// One house of a match: a human or computer player, or a neutral or special
// house of the map. A plain record: the modules that own a behaviour set and
// read its fields; here are its construction, its small operations and the
// lookups by owner name. Saved fields in saved order.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sim/components/economy.h"
#include "sim/components/timer.h"
#include "sim/house/tracking.h"
#include "sim/intern/intern.h"
#include "util/error.h"
#include "util/save_codec/forms.h"

namespace util::state_hasher {
class StateHasher;
}

namespace sim::house {

enum class HouseDifficulty : std::uint8_t { Hard = 0, Normal = 1, Easy = 2 };

struct MatchStatistics {
  std::uint32_t units_killed = 0;
  std::uint32_t buildings_killed = 0;
  std::uint32_t units_lost = 0;
  std::uint32_t buildings_lost = 0;
  std::uint32_t built = 0;
  friend bool operator==(const MatchStatistics&, const MatchStatistics&) = default;

  // Sums wrap.
  std::uint32_t kills() const { return units_killed + buildings_killed; }
  std::uint32_t losses() const { return units_lost + buildings_lost; }

  static constexpr std::string_view kSavedName = "MatchStatistics";
  template <class V>
  void fields(V& v) {
    v.field("units_killed", units_killed);
    v.field("buildings_killed", buildings_killed);
    v.field("units_lost", units_lost);
    v.field("buildings_lost", buildings_lost);
    v.field("built", built);
  }
};

using Cell = std::pair<std::uint16_t, std::uint16_t>;

// The region grid of a house's spatial threat: (side / 4 + 2) squared
// values, 16900 for the 512-wide cell grid and 66564 for the 1024-wide one.
std::size_t spatial_threat_len(bool large_grid);

struct HouseState {
  intern::InternedId name;
  std::optional<std::string> native_scenario_name;
  bool left_game = false;
  std::vector<std::pair<intern::InternedId, std::pair<std::int16_t, std::int16_t>>> initial_techno_records;
  std::int32_t allow_win_tags = 0;
  timer::CdTimer allow_win_timer{};
  std::int32_t side_index = 0;
  std::optional<intern::InternedId> country;
  bool is_human = false;
  bool player_control = false;
  HouseDifficulty difficulty = HouseDifficulty::Normal;
  bool multiplay_passive = false;
  bool is_defeated = false;
  bool to_die = false;
  bool civilians_evacuated = false;
  bool has_won = false;
  bool has_lost = false;
  bool map_is_clear = false;
  bool spy_sat_active = false;
  bool initial_sight_refresh_pending = true;
  tracking::HouseTracking tracking;
  bool tech_recheck = true;
  std::int32_t self_heal_infantry = 0;
  std::int32_t self_heal_units = 0;
  std::optional<Cell> base_center;
  Cell alternate_base_center{0, 0};
  std::vector<std::uint64_t> build_const_order;
  std::int32_t tech_level = 0;
  std::int32_t current_iq = 0;
  std::int32_t authored_iq = 0;
  std::map<intern::InternedId, std::int32_t> grudge_scores;
  std::set<intern::InternedId> scouted_houses;
  std::optional<intern::InternedId> enemy_house;
  std::uint8_t waypoint_edge = 0;
  MatchStatistics stats;
  bool building_capture_notified = false;
  std::array<std::int32_t, 4> last_built_types{-1, -1, -1, -1};
  std::array<std::map<std::int32_t, std::int32_t>, 4> produced_type_counts{};
  std::optional<std::uint64_t> lost_building;
  std::int32_t powered_unit_centers = 0;
  bool discovered_by_current_house = false;
  economy::Economy economy;
  timer::CdTimer strategy_timer{0, 0};
  timer::CdTimer enemy_search_timer{0, 0};
  timer::CdTimer eva_funds_timer{0, 1};
  bool eva_low_power_guard = false;
  // One value per region of the threat grid; never below 0.
  std::vector<std::int32_t> spatial_threat = std::vector<std::int32_t>(spatial_threat_len(false));

  // Not saved, not hashed: raised by every change of the threat grid's
  // shape or values; 0 when made and when read back.
  std::uint64_t spatial_threat_revision = 0;

  friend bool operator==(const HouseState&, const HouseState&) = default;

  // A house with every default; `player_control` follows `is_human`.
  static HouseState fresh(intern::InternedId name, std::int32_t side_index, std::optional<intern::InternedId> country,
                          bool is_human, std::int32_t credits, std::int32_t tech_level);

  // The country when the house has one, else its name.
  intern::InternedId house_type_id() const { return country.value_or(name); }
  // Victory when it has won, else Defeat when it has lost.
  std::optional<bool> outcome_lost() const;

  // Appends unless already listed; whether it appended.
  bool append_build_const(std::uint64_t id);
  // Anger toward a house, wrapping; an amount of 0 makes no entry.
  void add_anger(intern::InternedId house, std::int32_t amount);
  // Counts one produced object of the type array index; the built total
  // follows. A negative index is a broken invariant.
  void record_scored_production(std::uint8_t category, std::int32_t type_index);

  // The checks a restored record must pass.
  util::Result<void> validate_production_history() const;
  util::Result<void> validate_scenario_name() const;

  static constexpr std::string_view kSavedName = "HouseState";
  template <class V>
  void fields(V& v) {
    v.field("name", name);
    v.field("native_scenario_name", native_scenario_name);
    v.field("left_game", left_game);
    v.field("initial_techno_records", initial_techno_records);
    v.field("allow_win_tags", allow_win_tags);
    v.field("allow_win_timer", allow_win_timer);
    v.field("side_index", side_index);
    v.field("country", country);
    v.field("is_human", is_human);
    v.field("player_control", player_control);
    v.field("difficulty", difficulty);
    v.field("multiplay_passive", multiplay_passive);
    v.field("is_defeated", is_defeated);
    v.field("to_die", to_die);
    v.field("civilians_evacuated", civilians_evacuated);
    v.field("has_won", has_won);
    v.field("has_lost", has_lost);
    v.field("map_is_clear", map_is_clear);
    v.field("spy_sat_active", spy_sat_active);
    v.field("initial_sight_refresh_pending", initial_sight_refresh_pending);
    v.field("tracking", tracking);
    v.field("tech_recheck", tech_recheck);
    v.field("self_heal_infantry", self_heal_infantry);
    v.field("self_heal_units", self_heal_units);
    v.field("base_center", base_center);
    v.field("alternate_base_center", alternate_base_center);
    v.field("build_const_order", build_const_order);
    v.field("tech_level", tech_level);
    v.field("current_iq", current_iq);
    v.field("authored_iq", authored_iq);
    v.field("grudge_scores", grudge_scores);
    v.field("scouted_houses", scouted_houses);
    v.field("enemy_house", enemy_house);
    v.field("waypoint_edge", waypoint_edge);
    v.field("stats", stats);
    v.field("building_capture_notified", building_capture_notified);
    v.field("last_built_types", last_built_types);
    v.field("produced_type_counts", produced_type_counts);
    v.field("lost_building", lost_building);
    v.field("powered_unit_centers", powered_unit_centers);
    v.field("discovered_by_current_house", discovered_by_current_house);
    v.field("economy", economy);
    v.field("strategy_timer", strategy_timer);
    v.field("enemy_search_timer", enemy_search_timer);
    v.field("eva_funds_timer", eva_funds_timer);
    v.field("eva_low_power_guard", eva_low_power_guard);
    v.field("spatial_threat", spatial_threat);
  }
};

// The side index of a side or country alias ("ash", "allied", "allies" 0;
// "elm", "soviet", "russia" 1; "zudo", "thirdside", "zudocountry" 2),
// compared ignoring ASCII case; none for anything else.
std::optional<std::int32_t> side_index_alias(std::optional<std::string_view> text);

}  // namespace sim::house

template <>
struct util::save_codec::EnumForm<sim::house::HouseDifficulty> {
  static constexpr std::string_view kName = "HouseDifficulty";
  static constexpr std::array<std::string_view, 3> kVariants = {"Hard", "Normal", "Easy"};
};
