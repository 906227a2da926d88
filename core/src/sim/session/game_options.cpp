/*
 * Fills the match options from an INI section or from JSON, turns an animation rate into ticks at
 * the chosen game speed, and decides which countries a room's bans remove. The JSON path refuses a
 * speed outside 0..8, while the INI path stores whatever it reads. The tick rule therefore brings
 * the speed into range itself before using it as an index or divisor.
 */
#include "sim/session/game_options.h"

#include <array>
#include <string>

#include "rules/ini_parser.h"
#include "rules/ruleset/rule_set.h"
#include "util/ascii.h"
#include "util/save_codec/json.h"

namespace sim::session {

namespace {

// Ticks of the rates 1 to 4 by speed index 0 to 7.
constexpr std::array<std::array<std::int32_t, 8>, 4> kShortRates = {{
    {2, 2, 1, 1, 1, 1, 1, 1},
    {3, 3, 3, 2, 2, 2, 1, 1},
    {5, 4, 4, 3, 3, 2, 2, 1},
    {7, 6, 5, 4, 4, 4, 3, 2},
}};

}  // namespace

// Each read passes the field's current value as the fallback, so a missing key keeps the default.
// The bans, the harvester auto-attack switch and the two upgrade crate options are not read here
// and stay at their defaults.
GameOptions GameOptions::from_multiplayer_dialog_settings(const rules::ini_parser::IniFile& ini) {
  GameOptions o;
  const rules::ini_parser::IniSection& s = ini.section_or_empty("MultiplayerDialogSettings");
  o.starting_credits = s.read_int("Money", o.starting_credits);
  o.unit_count = s.read_int("UnitCount", o.unit_count);
  o.tech_level = s.read_int("TechLevel", o.tech_level);
  o.game_speed = s.read_int("GameSpeed", o.game_speed);
  o.ai_difficulty = s.read_int("AIDifficulty", o.ai_difficulty);
  o.ai_players = s.read_int("AIPlayers", o.ai_players);
  o.bridges_destroyable = s.read_bool("BridgeDestruction", o.bridges_destroyable);
  o.shroud = s.read_bool("Shroud", o.shroud);
  o.bases = s.read_bool("Bases", o.bases);
  o.tiberium_grows = s.read_bool("TiberiumGrows", o.tiberium_grows);
  o.crates = s.read_bool("Crates", o.crates);
  o.harvester_truce = s.read_bool("HarvesterTruce", o.harvester_truce);
  o.multi_engineer = s.read_bool("MultiEngineer", o.multi_engineer);
  o.ally_change_allowed = s.read_bool("AllyChangeAllowed", o.ally_change_allowed);
  o.short_game = s.read_bool("ShortGame", o.short_game);
  o.super_weapons = s.read_bool("SuperWeaponsAllowed", o.super_weapons);
  o.build_off_ally = s.read_bool("BuildOffAlly", o.build_off_ally);
  o.fog_of_war = s.read_bool("FogOfWar", o.fog_of_war);
  o.mcv_redeploy = s.read_bool("MCVRedeploys", o.mcv_redeploy);
  return o;
}

std::int32_t GameOptions::speed_normalize(std::uint32_t rate) const {
  if (rate == 0) return 0;
  // Loaded records hold 0..8; anything else is taken as the clamp gives it,
  // so the rule answers every stored value.
  std::int32_t speed = game_speed >= 0 && game_speed <= kFastestGameSpeed ? game_speed : clamp_game_speed(game_speed);
  // Speed 8 shares the ticks of speed 1, which also keeps the index inside the eight columns: rate
  // 3 at speed 8 gives 4 ticks.
  if (speed == kFastestGameSpeed) speed = 1;
  const auto index = static_cast<std::size_t>(speed);
  if (rate <= 4) return kShortRates[rate - 1][index];
  // 32-bit signed arithmetic: the product wraps as the rate's low bits do.
  const auto product = static_cast<std::int32_t>(rate * 8u);
  // The divisor lies between 1 and 7, and the division drops the remainder: rate 10 gives 80 / 2 =
  // 40 ticks at speed 1 and 80 / 7 = 11 at speed 6.
  return product / (speed + 1);
}

bool bans_country(const RoomBans& bans, const rules::ruleset::RuleSet& rules, std::uint32_t country) {
  // Without this test the narrowing below would wrap, and 0x10000 would be taken for country 0.
  if (country > 0xFFFF) return false;
  const auto name = rules.country_name(static_cast<std::uint16_t>(country));
  if (!name) return false;
  // This ban goes by side, the next by country name. A country that passes here still has to pass
  // the other; the spy and stolen_tech bans remove no country.
  if (bans.zudo) {
    const auto side = rules.country_side_index_raw(*name);
    if (side && *side == 2) return true;
  }
  if (bans.france) return util::ascii::equals_ignore_case(*name, "French");
  return false;
}

util::Result<void> check_loaded_game_speed(std::int32_t speed) {
  if (speed >= 0 && speed <= kFastestGameSpeed) return {};
  return std::unexpected(util::Error("game speed " + std::to_string(speed) + " is outside 0..8"));
}

util::Result<GameOptions> game_options_from_json(std::string_view text) {
  auto read = util::save_codec::from_json_text<GameOptions>(text);
  if (!read) return std::unexpected(util::Error(read.error()).context("cannot read the game options"));
  // Parsing alone does not limit the speed to its range, so it is checked before the options are
  // handed out.
  if (auto speed = check_loaded_game_speed(read->game_speed); !speed) {
    return std::unexpected(std::move(speed.error()).context("cannot read the game options"));
  }
  return std::move(*read);
}

}  // namespace sim::session
