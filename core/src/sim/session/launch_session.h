#pragma once

// The launch description of one match: its mode, map, human participants,
// computer players and options, with the queries the bootstrap and the
// setup rooms ask of it.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sim/session/game_options.h"
#include "sim/session/host_rules.h"
#include "sim/session/house_roster.h"
#include "sim/session/launch_slots.h"
#include "skirmish_modes/mp_mode_class.h"

namespace skirmish_modes::game_mode {
struct SkirmishGameMode;
}
#include "util/save_codec/forms.h"

namespace sim::session {

using skirmish_modes::mp_mode_class::MpModeClass;

struct SkirmishLaunchMode {
  static constexpr std::string_view kSavedName = "SkirmishLaunchMode";
  // The expansion's stock mode of `id` (1 to 9), or none.
  static std::optional<SkirmishLaunchMode> stock(std::int32_t id);
  // The base game's stock mode of `id` (1 to 8), or none.
  static std::optional<SkirmishLaunchMode> stock_du2(std::int32_t id);
  // The launch mode of a row of the loaded mode roster.
  static SkirmishLaunchMode from_game_mode(const skirmish_modes::game_mode::SkirmishGameMode& mode);

  MpModeClass mode_class = MpModeClass::Battle;
  std::int32_t id = 1;
  std::string ui_name_key = "GUI:Battle";
  std::string tooltip_key = "STT:ModeBattle";
  std::string override_file = "MPBattleMD.ini";
  std::string map_filter = "standard";
  bool random_maps_allowed = true;
  bool allies_allowed = true;
  bool must_ally = false;

  template <class V>
  void fields(V& v) {
    v.field("class", mode_class);
    v.field("id", id);
    v.field("ui_name_key", ui_name_key);
    v.field("tooltip_key", tooltip_key);
    v.field("override_file", override_file);
    v.field("map_filter", map_filter);
    v.field("random_maps_allowed", random_maps_allowed);
    v.field("allies_allowed", allies_allowed);
    v.field("must_ally", must_ally);
  }
  friend bool operator==(const SkirmishLaunchMode&, const SkirmishLaunchMode&) = default;
};

// Join-queue names a launch carries at most.
inline constexpr std::size_t kMaxQueuedNames = 128;

struct SkirmishLaunchOptions {
  static constexpr std::string_view kSavedName = "SkirmishLaunchOptions";
  // The game options the match gets; their `ai_players` is not the
  // launch's (it counts its computer players itself) and stays 0.
  GameOptions game{};
  std::optional<std::uint8_t> teams{};
  bool auto_balance = false;
  std::vector<std::string> queue{};
  HostRules host_rules{};

  template <class V>
  void fields(V& v) {
    using util::save_codec::json_skip_if;
    constexpr auto kOptional = util::save_codec::kJsonDefault;
    v.field("starting_credits", game.starting_credits);
    v.field("unit_count", game.unit_count);
    v.field("tech_level", game.tech_level);
    v.field("game_speed", game.game_speed);
    v.field("default_ai_difficulty", game.ai_difficulty);
    v.field("short_game", game.short_game);
    v.field("bases", game.bases);
    v.field("bridges_destroyable", game.bridges_destroyable);
    v.field("super_weapons", game.super_weapons);
    v.field("build_off_ally", game.build_off_ally);
    v.field("crates", game.crates);
    v.field("mcv_redeploy", game.mcv_redeploy);
    v.field("fog_of_war", game.fog_of_war);
    v.field("shroud", game.shroud);
    v.field("tiberium_grows", game.tiberium_grows);
    v.field("multi_engineer", game.multi_engineer);
    v.field("harvester_truce", game.harvester_truce);
    v.field("no_harvester_auto_attack", game.no_harvester_auto_attack, kOptional,
            json_skip_if([](bool on) { return !on; }));
    v.field("upgrade_crate_limit", game.upgrade_crate_limit, kOptional,
            json_skip_if([](std::uint16_t limit) { return limit == 0; }));
    v.field("extra_upgrade_crates", game.extra_upgrade_crates, kOptional, json_skip_if([](bool on) { return !on; }));
    v.field("ally_change_allowed", game.ally_change_allowed);
    v.field("bans", game.bans, kOptional, json_skip_if([](const RoomBans& b) { return b.is_empty(); }));
    v.field("teams", teams, kOptional, json_skip_if([](const std::optional<std::uint8_t>& t) { return !t; }));
    // Written, unlike the record it mirrors, so that a session read back
    // equals the one written.
    v.field("auto_balance", auto_balance, kOptional);
    v.field("queue", queue, kOptional, json_skip_if([](const std::vector<std::string>& q) { return q.empty(); }));
    // Left out when empty and naming no retired rules file.
    v.field("host_rules", host_rules, kOptional,
            json_skip_if([](const HostRules& h) { return h.is_empty() && !h.personal_rules; }));
  }

  // The game options with the launch's count of computer players.
  GameOptions game_options(std::int32_t ai_players) const;

  friend bool operator==(const SkirmishLaunchOptions&, const SkirmishLaunchOptions&) = default;
};

// Humans a launch seats at most: the nodes of a match are signed bytes
// below 96.
inline constexpr std::size_t kMaxLaunchHumans = 96;
// Raw setup rows are 0 to 119.
inline constexpr std::uint8_t kMaxRawSlot = 119;
inline constexpr std::size_t kMaxLaunchOpponents = kMaxRawSlot + 1;

struct SkirmishLaunchSession {
  static constexpr std::string_view kSavedName = "SkirmishLaunchSession";
  SkirmishLaunchMode mode{};
  std::optional<std::string> selected_map_file{};
  std::vector<SkirmishHumanSlot> humans{};
  std::uint64_t local_player_index = 0;
  std::int32_t ai_player_count = 0;
  std::vector<SkirmishAiSlot> opponents{};
  // A roster taken in from outside, with the rows' roster of that moment.
  // Not in the field list: the JSON form carries the roster in effect, the
  // saved form the recorded roster beside the fields.
  std::optional<RecordedHouseRoster> recorded_house_roster{};
  SkirmishLaunchOptions options{};
  std::vector<std::uint8_t> mod_ai_slots{};
  std::vector<std::uint8_t> original_ai_slots{};
  std::vector<std::uint8_t> previous_tilm_slots{};

  // Packs setup rows; checks nothing.
  static SkirmishLaunchSession from_rows(SkirmishLaunchMode mode, std::optional<std::string> map_file,
                                         std::vector<SkirmishHumanSlot> humans, std::uint64_t local_player_index,
                                         std::vector<SkirmishAiSlot> opponents, SkirmishLaunchOptions options);

  // The local human; an index past the humans is a broken invariant.
  const SkirmishHumanSlot& local_player() const;
  bool seats_computers() const;
  bool shares_bases() const;
  // The start the human shares with others on its start index.
  std::optional<std::uint8_t> shared_start(const SkirmishHumanSlot& human) const;
  // Each human's house leader, by index: among the humans sharing one start
  // the one of the smallest (row, index); every other human leads itself.
  std::vector<std::size_t> house_leaders() const;
  // Whether every seated player stands in one and the same explicit team;
  // never in a cooperative mode.
  bool all_allied() const;
  // For each playing human, by position, a group of its own: its position.
  std::vector<std::pair<std::size_t, LaunchHumanRole>> free_for_all_source_roles() const;
  std::vector<std::string> mod_ai_house_names() const;
  // Drops the recorded roster: the rows' own is in effect.
  void use_live_house_rows() { recorded_house_roster.reset(); }

  template <class V>
  void fields(V& v) {
    using util::save_codec::json_skip_if;
    constexpr auto kOptional = util::save_codec::kJsonDefault;
    const auto no_seats = json_skip_if([](const std::vector<std::uint8_t>& seats) { return seats.empty(); });
    v.field("mode", mode);
    v.field("selected_map_file", selected_map_file, kOptional);
    v.field("humans", humans);
    v.field("local_player_index", local_player_index, kOptional);
    v.field("ai_player_count", ai_player_count, kOptional);
    v.field("opponents", opponents);
    v.field("options", options);
    v.field("mod_ai_slots", mod_ai_slots, kOptional, no_seats);
    v.field("original_ai_slots", original_ai_slots, kOptional, no_seats);
    v.field("previous_tilm_slots", previous_tilm_slots, kOptional, no_seats);
  }
  // Every field but the recorded roster, and the rosters in effect.
  friend bool operator==(const SkirmishLaunchSession& a, const SkirmishLaunchSession& b);
};

// A map named from outside is one file name under the game data: no
// separator, no "..", no drive, no control character.
util::Result<void> check_map_name(std::string_view name);

// Checks a session read from outside and resolves its legacy forms: a map
// name as check_map_name admits it, at most 96 humans, the local index
// among them, a human row of 255 replaced by the human's position, no
// Player group -1, computer rows of 255 replaced by the computer's 1-based
// position, then sorted by row and distinct and at most 119, a count of at
// most 120, a game speed of 0 to 8, a join queue of at most 128 names.
util::Result<SkirmishLaunchSession> validate_launch_session(SkirmishLaunchSession session);

// Compact JSON text of the session, the roster in effect under
// "pre_fill_house_roster" after the computer players.
util::Result<std::string> launch_session_to_json(const SkirmishLaunchSession& session);
// Reads JSON text of at most 1 MiB, validates it and retains its roster
// (at most 256 entries a list) as recorded. A count of computer players
// that is left out or null is the number of computer players.
util::Result<SkirmishLaunchSession> launch_session_from_json(std::string_view text);
// The saved form and its reading (validated as JSON is).
util::Result<std::vector<std::uint8_t>> launch_session_to_bytes(const SkirmishLaunchSession& session);
util::Result<SkirmishLaunchSession> launch_session_from_bytes(std::span<const std::uint8_t> bytes);

}  // namespace sim::session
