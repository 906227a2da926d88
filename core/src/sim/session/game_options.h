#pragma once

// The match-wide options chosen before a match and the bans of a room, with
// the rules that read them and their JSON form.

#include <cstdint>
#include <string_view>

#include "util/error.h"
#include "util/save_codec/forms.h"

namespace rules::ruleset {
class RuleSet;
}
namespace rules::ini_parser {
class IniFile;
}

namespace sim::session {

struct RoomBans {
  static constexpr std::string_view kSavedName = "RoomBans";
  bool zudo = false;
  bool france = false;
  bool spy = false;
  bool stolen_tech = false;

  bool is_empty() const { return !zudo && !france && !spy && !stolen_tech; }
  template <class V>
  void fields(V& v) {
    v.field("zudo", zudo);
    v.field("france", france);
    v.field("spy", spy);
    v.field("stolen_tech", stolen_tech);
  }
  friend bool operator==(const RoomBans&, const RoomBans&) = default;
};

// Speeds 0 to 6 run from fastest to slowest, 8 is faster than 0, 7 may be
// stored but is never selectable.
inline constexpr std::int32_t kFastestGameSpeed = 8;

struct GameOptions {
  static constexpr std::string_view kSavedName = "GameOptions";
  static constexpr bool kJsonSkipUnknownKeys = true;
  bool short_game = true;
  bool bases = true;
  bool bridges_destroyable = true;
  bool super_weapons = true;
  bool build_off_ally = true;
  bool crates = true;
  bool mcv_redeploy = true;
  bool fog_of_war = false;
  bool shroud = true;
  bool tiberium_grows = true;
  bool multi_engineer = false;
  bool harvester_truce = false;
  bool no_harvester_auto_attack = false;
  std::uint16_t upgrade_crate_limit = 0;
  bool extra_upgrade_crates = false;
  bool ally_change_allowed = true;
  RoomBans bans{};
  std::int32_t starting_credits = 10000;
  std::int32_t unit_count = 10;
  std::int32_t tech_level = 10;
  std::int32_t game_speed = 1;
  std::int32_t ai_difficulty = 0;
  std::int32_t ai_players = 0;

  // The [MultiplayerDialogSettings] section over the defaults; never fails
  // (an unreadable value keeps its default, nothing is clamped).
  static GameOptions from_multiplayer_dialog_settings(const rules::ini_parser::IniFile& ini);

  // The ticks an animation step of the rate lasts at the stored speed. Total:
  // a stored speed outside 0..8 is taken as clamp_game_speed gives it.
  std::int32_t speed_normalize(std::uint32_t rate) const;

  template <class V>
  void fields(V& v);

  friend bool operator==(const GameOptions&, const GameOptions&) = default;
};

// 8 unchanged, a negative speed 0, 0 to 5 unchanged, any other 6.
constexpr std::int32_t clamp_game_speed(std::int32_t speed) {
  if (speed == kFastestGameSpeed) return speed;
  if (speed < 0) return 0;
  return speed <= 5 ? speed : 6;
}

constexpr bool is_selectable_game_speed(std::uint8_t speed) { return speed <= 6 || speed == kFastestGameSpeed; }

// 0 (off) or 2 to 1024.
constexpr std::uint16_t admitted_upgrade_crate_limit(std::int32_t limit) {
  if (limit < 2) return 0;
  return static_cast<std::uint16_t>(limit > 1024 ? 1024 : limit);
}

// Whether the bans remove the country of the registry index.
bool bans_country(const RoomBans& bans, const rules::ruleset::RuleSet& rules, std::uint32_t country);

// A game speed a loaded record may hold: 0 to 8. Readers of saved and JSON
// forms refuse any other, so that no stored speed leaves the range.
util::Result<void> check_loaded_game_speed(std::int32_t speed);

// Reads the JSON form (object or array), refusing a game speed outside 0..8.
util::Result<GameOptions> game_options_from_json(std::string_view text);

template <class V>
void GameOptions::fields(V& v) {
  constexpr auto kOptional = util::save_codec::kJsonDefault;
  v.field("short_game", short_game);
  v.field("bases", bases);
  v.field("bridges_destroyable", bridges_destroyable);
  v.field("super_weapons", super_weapons);
  v.field("build_off_ally", build_off_ally);
  v.field("crates", crates);
  v.field("mcv_redeploy", mcv_redeploy);
  v.field("fog_of_war", fog_of_war);
  v.field("shroud", shroud);
  v.field("tiberium_grows", tiberium_grows);
  v.field("multi_engineer", multi_engineer);
  v.field("harvester_truce", harvester_truce);
  v.field("no_harvester_auto_attack", no_harvester_auto_attack, kOptional);
  v.field("upgrade_crate_limit", upgrade_crate_limit, kOptional);
  v.field("extra_upgrade_crates", extra_upgrade_crates, kOptional);
  v.field("ally_change_allowed", ally_change_allowed);
  v.field("bans", bans, kOptional);
  v.field("starting_credits", starting_credits);
  v.field("unit_count", unit_count);
  v.field("tech_level", tech_level);
  v.field("game_speed", game_speed);
  v.field("ai_difficulty", ai_difficulty);
  v.field("ai_players", ai_players);
}

}  // namespace sim::session
