/*
 * Builds, queries and transports the launch description of one match. A mode comes from a fixed
 * table by id or from a loaded mode record, and from_rows packs it with the seats without checking
 * them. The queries derive shared-start leaders, common teams and computer house names from those
 * seats. The JSON and byte readers both decode, bound the roster lists and then pass through
 * validate_launch_session, which rewrites legacy rows and sorts the computers. The house roster
 * travels beside the session's own fields, so each writer adds it and each reader puts it back.
 */
#include "sim/session/launch_session.h"

#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <string>
#include <utility>

#include "skirmish_modes/game_mode.h"
#include "util/panic.h"
#include "util/safe_path.h"
#include "util/save_codec/save_codec.h"

namespace sim::session {

namespace {

// The views point at string literals in the tables below; stock_mode copies them into owned
// strings, so a mode never depends on a row.
struct StockRow {
  std::string_view name;
  MpModeClass mode_class;
  std::string_view override_file;
  std::string_view map_filter;
  bool random_maps;
  bool allies;
  bool must_ally;
};

// Position is identity here: the row at index n answers to id n + 1, so inserting or reordering
// rows changes what an existing id selects. TeamGame, id 9, is the one row that sets must_ally.
constexpr std::array<StockRow, 9> kStock = {{
    {"Battle", MpModeClass::Battle, "MPBattleMD.ini", "standard", true, true, false},
    {"FreeForAll", MpModeClass::FreeForAll, "MPFreeForAllMD.ini", "standard", true, false, false},
    {"Cooperative", MpModeClass::Cooperative, "MPCoopMD.ini", "cooperative", false, false, false},
    {"UnholyAlliance", MpModeClass::Unholy, "MPUnholyMD.ini", "standard", false, true, false},
    {"Megawealth", MpModeClass::ManBattle, "MPMWMD.ini", "megawealth", false, true, false},
    {"Duel", MpModeClass::ManBattle, "MPDuelMD.ini", "duel", false, true, false},
    {"MeatGrind", MpModeClass::ManBattle, "MPMeatMD.ini", "meatgrind", false, true, false},
    {"NavalWar", MpModeClass::ManBattle, "MPNavalMD.ini", "navalwar", false, true, false},
    {"TeamGame", MpModeClass::Battle, "MPTeamMD.ini", "teamgame", false, true, true},
}};

// Ids 1 to 8 name the same modes as in kStock, but with other override files, and FreeForAll
// allows allies here. There is no ninth row, so id 9 yields nothing from this table.
constexpr std::array<StockRow, 8> kStockDu2 = {{
    {"Battle", MpModeClass::Battle, "MPBattle.ini", "standard", true, true, false},
    {"FreeForAll", MpModeClass::FreeForAll, "MPFreeForAll.ini", "standard", true, true, false},
    {"Cooperative", MpModeClass::Cooperative, "MPCoop.ini", "cooperative", false, false, false},
    {"UnholyAlliance", MpModeClass::Unholy, "MPUnholy.ini", "standard", false, true, false},
    {"Megawealth", MpModeClass::ManBattle, "MPMW.ini", "megawealth", false, true, false},
    {"Duel", MpModeClass::ManBattle, "MPDuel.ini", "duel", false, true, false},
    {"MeatGrind", MpModeClass::ManBattle, "MPMeat.ini", "meatgrind", false, true, false},
    {"NavalWar", MpModeClass::ManBattle, "MPNaval.ini", "navalwar", false, true, false},
}};

// Looks a mode up by its 1-based id. With nine rows, id 9 reads index 8 and id 10 gives index 9,
// which is refused; id 0 becomes 4294967295 and fails the same single bounds test.
template <std::size_t N>
std::optional<SkirmishLaunchMode> stock_mode(const std::array<StockRow, N>& rows, std::int32_t id) {
  // 0 and negative ids wrap past the table.
  const auto row = static_cast<std::uint32_t>(id) - 1u;
  if (row >= rows.size()) return std::nullopt;
  const StockRow& r = rows[row];
  SkirmishLaunchMode mode;
  mode.mode_class = r.mode_class;
  mode.id = id;
  // Both text keys derive from the row's name: id 6 gives "GUI:Duel" and "STT:ModeDuel". Renaming
  // a row therefore changes which texts are looked up.
  mode.ui_name_key = "GUI:" + std::string(r.name);
  mode.tooltip_key = "STT:Mode" + std::string(r.name);
  mode.override_file = r.override_file;
  mode.map_filter = r.map_filter;
  mode.random_maps_allowed = r.random_maps;
  mode.allies_allowed = r.allies;
  mode.must_ally = r.must_ally;
  return mode;
}

}  // namespace

std::optional<SkirmishLaunchMode> SkirmishLaunchMode::stock(std::int32_t id) { return stock_mode(kStock, id); }

std::optional<SkirmishLaunchMode> SkirmishLaunchMode::stock_du2(std::int32_t id) { return stock_mode(kStockDu2, id); }

SkirmishLaunchMode SkirmishLaunchMode::from_game_mode(const skirmish_modes::game_mode::SkirmishGameMode& mode) {
  SkirmishLaunchMode out;
  out.ui_name_key = mode.ui_name_key;
  out.tooltip_key = mode.tooltip_key;
  out.override_file = mode.override_file;
  out.map_filter = mode.map_filter;
  out.id = mode.id;
  out.random_maps_allowed = mode.random_maps_allowed;
  out.allies_allowed = mode.allies_allowed;
  out.must_ally = mode.must_ally;
  out.mode_class = mode.mode_class;
  return out;
}

// Works on a copy, so the session's stored options keep their own ai_players and only the returned
// set carries the launch's count.
GameOptions SkirmishLaunchOptions::game_options(std::int32_t ai_players) const {
  GameOptions g = game;
  g.ai_players = ai_players;
  return g;
}

SkirmishLaunchSession SkirmishLaunchSession::from_rows(SkirmishLaunchMode mode, std::optional<std::string> map_file,
                                                       std::vector<SkirmishHumanSlot> humans,
                                                       std::uint64_t local_player_index,
                                                       std::vector<SkirmishAiSlot> opponents,
                                                       SkirmishLaunchOptions options) {
  SkirmishLaunchSession session;
  session.mode = std::move(mode);
  session.selected_map_file = std::move(map_file);
  session.humans = std::move(humans);
  session.local_player_index = local_player_index;
  // The count has to be read before the next line moves the list away.
  session.ai_player_count = static_cast<std::int32_t>(opponents.size());
  session.opponents = std::move(opponents);
  session.options = std::move(options);
  return session;
}

// The reference points into the humans vector, so it lasts only until that vector changes.
// validate_launch_session establishes the index rule; from_rows does not, so a session packed by
// hand must already satisfy it.
const SkirmishHumanSlot& SkirmishLaunchSession::local_player() const {
  if (local_player_index >= humans.size()) util::invariant_failed("the local player is one of the launch's humans");
  return humans[local_player_index];
}

// The count and the list are separate fields and may disagree, so either one is enough: a count of
// 2 with an empty list still seats computers. A Cooperative launch answers true even with neither.
bool SkirmishLaunchSession::seats_computers() const {
  return ai_player_count > 0 || !opponents.empty() || mode.mode_class == MpModeClass::Cooperative;
}

bool SkirmishLaunchSession::shares_bases() const { return options.teams.has_value(); }

// A human without a row, or an observer, shares no start, which makes house_leaders treat it as
// its own leader.
std::optional<std::uint8_t> SkirmishLaunchSession::shared_start(const SkirmishHumanSlot& human) const {
  // Every mode class's policy permits shared starts.
  if (!human.raw_slot_index || human.is_observer()) return std::nullopt;
  return start_index(human.slot.start_position);
}

// Takes two passes, because a later human may have a smaller row than an earlier one. With humans
// 0 and 1 on start 2 in rows 3 and 1, the first pass replaces (3, 0) by (1, 1), and the second
// returns {1, 1}.
std::vector<std::size_t> SkirmishLaunchSession::house_leaders() const {
  // One entry for each value an 8-bit start can take, so indexing by the start needs no bounds
  // check.
  std::array<std::optional<std::pair<std::uint8_t, std::size_t>>, 256> leaders{};
  for (std::size_t i = 0; i < humans.size(); ++i) {
    const auto start = shared_start(humans[i]);
    if (!start) continue;
    const std::pair<std::uint8_t, std::size_t> key{*humans[i].raw_slot_index, i};
    auto& leader = leaders[*start];
    // Pairs compare by row first and by index second, so two humans with equal rows still resolve
    // to one leader, the earlier.
    if (!leader || key < *leader) leader = key;
  }
  std::vector<std::size_t> led(humans.size());
  for (std::size_t i = 0; i < humans.size(); ++i) {
    const auto start = shared_start(humans[i]);
    // The first pass filled the entry of every start seen here, so the dereference always finds a
    // leader.
    led[i] = start ? leaders[*start]->second : i;
  }
  return led;
}

// Picks one reference team, then requires every computer and every seated human to match it.
// Humans in rows 0 and 2 and a computer, all in team 1, give true; moving the computer to another
// team gives false.
bool SkirmishLaunchSession::all_allied() const {
  const std::vector<std::size_t> leaders = house_leaders();
  // Each playing human with a row: its row and its house leader's team.
  std::vector<std::pair<std::uint8_t, LaunchTeam>> seated;
  for (std::size_t i = 0; i < humans.size(); ++i) {
    const SkirmishHumanSlot& h = humans[i];
    if (!h.raw_slot_index || h.is_observer()) continue;
    // The leader's team counts, not the human's own: a human sharing a start belongs to its
    // leader's house, so its own team choice has no effect here.
    seated.emplace_back(*h.raw_slot_index, humans[leaders[i]].slot.team);
  }
  std::optional<std::uint8_t> team;
  if (!seated.empty()) {
    // The human in row 0 sets the reference team. When humans are seated but none holds row 0, the
    // answer is false even if their teams agree.
    const auto first = std::ranges::find(seated, std::uint8_t{0}, &std::pair<std::uint8_t, LaunchTeam>::first);
    if (first == seated.end()) return false;
    team = team_number(first->second);
  } else {
    // With no seated human the first computer sets the team; with no computer either there is
    // nobody to be allied.
    if (opponents.empty()) return false;
    team = team_number(opponents.front().team);
  }
  // Players without a numbered team are not allied, even when all of them share that same unset
  // choice.
  if (!team) return false;
  const LaunchTeam t{*team};
  // An empty list passes this test, so a launch of humans alone is decided by the seated teams.
  if (!std::ranges::all_of(opponents, [&](const SkirmishAiSlot& ai) { return ai.team == t; })) return false;
  if (!std::ranges::all_of(seated, [&](const auto& entry) { return entry.second == t; })) return false;
  return mode.mode_class != MpModeClass::Cooperative;
}

// Groups keep the position in the full list, so skipping an observer leaves a gap: with an
// observer at index 1 of three humans, the result pairs 0 with group 0 and 2 with group 2.
std::vector<std::pair<std::size_t, LaunchHumanRole>> SkirmishLaunchSession::free_for_all_source_roles() const {
  std::vector<std::pair<std::size_t, LaunchHumanRole>> roles;
  for (std::size_t i = 0; i < humans.size(); ++i) {
    if (humans[i].is_observer()) continue;
    roles.emplace_back(i, PlayerRole{static_cast<std::int32_t>(i)});
  }
  return roles;
}

// The number in a name is the computer's 1-based place among all opponents, not its row or its
// place among the matches. Opponents in rows 1, 4 and 6 with mod_ai_slots {4, 6} give "Computer2"
// and "Computer3". Reordering opponents thus changes the names.
std::vector<std::string> SkirmishLaunchSession::mod_ai_house_names() const {
  std::vector<std::string> names;
  for (std::size_t j = 0; j < opponents.size(); ++j) {
    if (std::ranges::find(mod_ai_slots, opponents[j].raw_slot_index) != mod_ai_slots.end()) {
      names.push_back("Computer" + std::to_string(j + 1));
    }
  }
  return names;
}

// The message quotes at most the first 64 bytes, so an overlong name cannot swell the error text.
util::Result<void> check_map_name(std::string_view name) {
  if (util::safe_path::is_safe_component(name)) return {};
  return std::unexpected(
      util::Error("the map name \"" + std::string(name.substr(0, 64)) + "\" is not one file name under the game data"));
}

// Takes the session by value, because it repairs legacy rows as well as checking. Callers must go
// on with the returned session, whose computers may have new rows and a new order.
util::Result<SkirmishLaunchSession> validate_launch_session(SkirmishLaunchSession session) {
  const auto refuse = [](std::string text) { return std::unexpected(util::Error(std::move(text))); };
  if (session.selected_map_file) {
    if (auto named = check_map_name(*session.selected_map_file); !named) return std::unexpected(named.error());
  }
  // This limit comes before the rows are resolved, so each human's position fits the 8-bit row it
  // may be given below.
  if (session.humans.size() > kMaxLaunchHumans) {
    return refuse("a launch session seats at most 96 humans, not " + std::to_string(session.humans.size()));
  }
  // An empty roster has no local player either.
  if (session.local_player_index >= session.humans.size()) {
    return refuse("launch local_player_index is outside the human roster");
  }
  for (std::size_t i = 0; i < session.humans.size(); ++i) {
    SkirmishHumanSlot& human = session.humans[i];
    // Only the legacy marker is replaced. A human without any row stays without one, which keeps
    // it out of shared starts and of the seated players.
    if (human.raw_slot_index == kLegacyRawSlot) human.raw_slot_index = static_cast<std::uint8_t>(i);
    if (const auto* player = std::get_if<PlayerRole>(&human.role); player != nullptr && player->group == -1) {
      return refuse("native role-1 must use Observer");
    }
  }
  // A computer's legacy row is its 1-based position, whatever the humans;
  // a position past the rows fails the row check below.
  for (std::size_t j = 0; j < session.opponents.size(); ++j) {
    SkirmishAiSlot& ai = session.opponents[j];
    if (ai.raw_slot_index == kLegacyRawSlot) {
      // Clamping before the narrowing cast stops a wrap: position 256 would otherwise become row 0
      // and pass, whereas 255 is refused by the row check.
      ai.raw_slot_index = static_cast<std::uint8_t>(std::min<std::size_t>(j + 1, kLegacyRawSlot));
    }
  }
  // Must follow the legacy replacement and precede the duplicate test, which compares neighbours
  // only. Rows 255, 5, 255 first become 1, 5, 3 and then sort to 1, 3, 5.
  std::ranges::stable_sort(session.opponents, {}, &SkirmishAiSlot::raw_slot_index);
  // Distinct rows of at most 119 also bound the computers to 120.
  for (std::size_t j = 0; j < session.opponents.size(); ++j) {
    const std::uint8_t row = session.opponents[j].raw_slot_index;
    if (row > kMaxRawSlot || (j > 0 && row == session.opponents[j - 1].raw_slot_index)) {
      return refuse("launch AI raw slot indices must be distinct and inside the Skirmish rows");
    }
  }
  // The count seats no more computers than the setup has rows.
  if (session.ai_player_count > static_cast<std::int32_t>(kMaxLaunchOpponents)) {
    return refuse("a launch session seats at most 120 computer players, not " +
                  std::to_string(session.ai_player_count));
  }
  if (auto speed = check_loaded_game_speed(session.options.game.game_speed); !speed)
    return std::unexpected(speed.error());
  if (session.options.queue.size() > kMaxQueuedNames) {
    return refuse("a launch session queues at most 128 names, not " + std::to_string(session.options.queue.size()));
  }
  return session;
}

namespace {

// Larger launch texts are refused before they are parsed.
constexpr std::size_t kMaxLaunchJsonBytes = std::size_t{1} << 20;

}  // namespace

// Compares the roster in effect instead of the recorded one, so a session whose recorded roster
// gives the same result as its live rows equals one that records nothing.
bool operator==(const SkirmishLaunchSession& a, const SkirmishLaunchSession& b) {
  return a.mode == b.mode && a.selected_map_file == b.selected_map_file && a.humans == b.humans &&
         a.local_player_index == b.local_player_index && a.ai_player_count == b.ai_player_count &&
         a.opponents == b.opponents && a.options == b.options && a.mod_ai_slots == b.mod_ai_slots &&
         a.original_ai_slots == b.original_ai_slots && a.previous_tilm_slots == b.previous_tilm_slots &&
         pre_fill_house_roster(a) == pre_fill_house_roster(b);
}

namespace {
// Must match the key launch_session_to_json writes; in the object form a text without it is
// refused.
constexpr std::string_view kRosterKey = "pre_fill_house_roster";
// The roster's place in the array form: after the computer players.
constexpr std::size_t kRosterPosition = 6;
constexpr std::string_view kCountKey = "ai_player_count";
// Both positions follow the order of SkirmishLaunchSession::fields: mode 0, map 1, humans 2, local
// index 3, count 4, opponents 5, then the roster at 6 ahead of the options. A field added before
// these moves them. The count stands before the roster, so removing the roster leaves its position
// valid.
constexpr std::size_t kCountPosition = 4;

// The saved form: the session's fields, then its recorded roster.
struct SavedLaunchSession {
  // Wraps the session because its own field list leaves the recorded roster out; without the
  // second field a byte round trip would lose it.
  static constexpr std::string_view kSavedName = "SavedLaunchSession";
  SkirmishLaunchSession session;
  std::optional<RecordedHouseRoster> recorded_house_roster;
  template <class V>
  void fields(V& v) {
    v.field("session", session);
    v.field("recorded_house_roster", recorded_house_roster);
  }
};
}  // namespace

// Encodes the fields and the roster separately, then rebuilds the object so that the roster
// follows the opponents. It writes the roster in effect, so a session without a recorded one still
// produces the key that the reader demands.
util::Result<std::string> launch_session_to_json(const SkirmishLaunchSession& session) {
  constexpr std::string_view kContext = "cannot write the launch session";
  auto fields = util::save_codec::to_json(session);
  auto roster = util::save_codec::to_json(pre_fill_house_roster(session));
  if (!fields || !roster) {
    return std::unexpected(util::Error(fields ? roster.error() : fields.error()).context(std::string(kContext)));
  }
  util::save_codec::Json written = util::save_codec::Json::object();
  for (auto& [key, value] : fields->items()) {
    written.emplace(key, std::move(value));
    // The opponents field is written even when empty, so this branch runs, and it runs once
    // because object keys are unique; the roster can therefore be moved out.
    if (key == "opponents") written.emplace(std::string(kRosterKey), std::move(*roster));
  }
  auto text = util::save_codec::dump_json(written);
  if (!text) return std::unexpected(util::Error(text.error()).context(std::string(kContext)));
  return std::move(*text);
}

// Splits off the roster, settles a missing count, decodes and validates the session, and attaches
// the roster last. An error at any stage returns no session.
util::Result<SkirmishLaunchSession> launch_session_from_json(std::string_view text) {
  constexpr std::string_view kContext = "cannot read the launch session";
  if (text.size() > kMaxLaunchJsonBytes) {
    return std::unexpected(util::Error("the text holds " + std::to_string(text.size()) +
                                       " bytes, more than the 1048576 a launch session may")
                               .context(std::string(kContext)));
  }
  const auto fail = [&](std::string text) {
    return std::unexpected(util::Error(std::move(text)).context(std::string(kContext)));
  };
  auto json = util::save_codec::parse_json(text);
  if (!json) return fail(json.error().message());
  // The roster in effect travels beside the session's own fields.
  util::save_codec::Json roster_json;
  if (json->is_object()) {
    const auto found = json->find(std::string(kRosterKey));
    if (found == json->end()) return fail("missing field `pre_fill_house_roster`");
    // The value is moved out before the erase, which destroys the entry it lives in.
    roster_json = std::move(found.value());
    json->erase(found);
  } else if (json->is_array() && json->size() > kRosterPosition) {
    roster_json = std::move((*json)[kRosterPosition]);
    // Removing the element moves the options from index 7 back to 6, where the session's own field
    // list expects them.
    json->erase(json->begin() + static_cast<std::ptrdiff_t>(kRosterPosition));
  }
  auto roster = util::save_codec::from_json<PreFillHouseRoster>(roster_json);
  if (!roster) return fail(roster.error().message());
  if (roster->human_nodes.size() > kMaxRosterEntries || roster->ai_slots.size() > kMaxRosterEntries) {
    return fail("a house roster lists at most 256 entries in each list");
  }
  // A count that is not given (left out or null) is the number of
  // computer players.
  bool count_given = true;
  if (json->is_object()) {
    const auto found = json->find(std::string(kCountKey));
    if (found == json->end() || found->is_null()) {
      count_given = false;
      // Removing a null entry makes it the same case as one left out, so the field's default
      // stands until the real count is known.
      if (found != json->end()) json->erase(found);
    }
  } else if (json->is_array() && json->size() > kCountPosition && (*json)[kCountPosition].is_null()) {
    // An array element cannot be dropped without shifting the later ones, so a 0 holds the place
    // until the count is filled in below.
    count_given = false;
    (*json)[kCountPosition] = 0;
  }
  auto read = util::save_codec::from_json<SkirmishLaunchSession>(*json);
  if (!read) return fail(read.error().message());
  if (!count_given) {
    // Set before validation, so a derived count meets the same limit of 120 as a given one. Three
    // opponents and no count give 3, while an explicit 0 stays 0.
    read->ai_player_count = static_cast<std::int32_t>(
        std::min<std::size_t>(read->opponents.size(), std::numeric_limits<std::int32_t>::max()));
  }
  auto valid = validate_launch_session(std::move(*read));
  if (!valid) return std::unexpected(std::move(valid.error()).context(std::string(kContext)));
  // Comes after validation because the roster is retained together with the rows of this moment,
  // which must already be resolved and sorted.
  retain_recorded_house_roster(*valid, std::move(*roster));
  return valid;
}

// Stores the recorded roster as it is, present or absent, where the JSON form stores the roster in
// effect.
util::Result<std::vector<std::uint8_t>> launch_session_to_bytes(const SkirmishLaunchSession& session) {
  auto bytes = util::save_codec::serialize(SavedLaunchSession{session, session.recorded_house_roster});
  if (!bytes) return std::unexpected(util::Error(bytes.error()).context("cannot save the launch session"));
  return std::move(*bytes);
}

util::Result<SkirmishLaunchSession> launch_session_from_bytes(std::span<const std::uint8_t> bytes) {
  constexpr std::string_view kContext = "cannot restore the launch session";
  auto read = util::save_codec::deserialize<SavedLaunchSession>(bytes);
  if (!read) return std::unexpected(util::Error(read.error()).context(std::string(kContext)));
  // Decoding can succeed on a prefix of the input, so leftover bytes are refused and not silently
  // dropped.
  if (!read->rest.empty()) {
    return std::unexpected(util::Error(std::to_string(read->rest.size()) + " bytes follow the launch session")
                               .context(std::string(kContext)));
  }
  // The roster must be back inside the session before the session is moved into validation, or the
  // result would lack it.
  read->value.session.recorded_house_roster = std::move(read->value.recorded_house_roster);
  const std::optional<RecordedHouseRoster>& recorded = read->value.session.recorded_house_roster;
  // A recorded roster holds two rosters of two lists each, and all four are bounded. A session
  // saved without one skips the test.
  if (recorded && (recorded->constructor.human_nodes.size() > kMaxRosterEntries ||
                   recorded->constructor.ai_slots.size() > kMaxRosterEntries ||
                   recorded->rows_at_decode.human_nodes.size() > kMaxRosterEntries ||
                   recorded->rows_at_decode.ai_slots.size() > kMaxRosterEntries)) {
    return std::unexpected(
        util::Error("a house roster lists at most 256 entries in each list").context(std::string(kContext)));
  }
  auto valid = validate_launch_session(std::move(read->value.session));
  if (!valid) return std::unexpected(std::move(valid.error()).context(std::string(kContext)));
  return valid;
}

}  // namespace sim::session
